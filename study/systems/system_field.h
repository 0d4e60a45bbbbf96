// The flow diagram of two inlets of a system: the direction of the areas'
// evolution over the plane of their areas, and paths along it.
//
// Over a grid of log-spaced areas of the two inlets (each over its search
// range, ScanMin .. ScanMax) with every other inlet at a fixed area, the
// law's velocity of the two in ln A, the diagram's axes: d ln A_i / dt =
// (dA_i/dt) / A_i per year (system.h). Where it is zero, r_i = 0: the
// curves rate1 = 0 and rate2 = 0 are the two inlets' equilibrium curves;
// where they cross with both open is an equilibrium of the pair (of the
// system, when the others are at one of its equilibria).
//
// The rates are computed at the scan tolerance (SystemModel::ScanOptions,
// about 1e-7): enough for a picture. Each grid line along the first inlet
// is solved in order from its previous point's periodic state; the lines
// are spread over the thread pool; the result is the same for any number
// of threads.
//
// Paths (FlowPaths) are integrated through the bilinear interpolant of the
// grid's rates in ln A (classical Runge-Kutta, in the time of the grid's
// median speed, each step at most 0.05 in ln A), not through new solves: they are as accurate as
// the picture, not as the equilibria.
#ifndef ZEFCALC_STUDY_SYSTEM_FIELD_H
#define ZEFCALC_STUDY_SYSTEM_FIELD_H

#include <cstddef>
#include <vector>

#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"

namespace zef::study {

struct FlowFieldOptions {
  std::size_t first = 0;   // the inlets of the diagram (indices of Inlets())
  std::size_t second = 1;
  std::size_t points = 40;  // grid points per axis
  unsigned threads = 0;
  // Every inlet's area (the pair's entries are not read); empty: the
  // areas PlaneAreas picks.
  std::vector<double> areas;
  double tolerance = 1e-7;  // the solver tolerance of the grid
};

struct FlowField {
  std::size_t first = 0;
  std::size_t second = 1;
  std::vector<double> area1;  // the axes, `points` areas each, growing
  std::vector<double> area2;
  // d ln A / dt [1/year] at (area1[i], area2[j]), entry j * points + i;
  // NaN where no periodic state was found.
  std::vector<double> rate1;
  std::vector<double> rate2;
  std::vector<double> areas;  // every inlet's area, the pair's NaN
  long long evaluations = 0;
  int unconverged = 0;
};

// PlaneAreas - the areas of the other inlets for a diagram of `first` and
// `second`: those of the stable equilibrium with every other inlet open and
// the most inlets open (the first such in the list), else of any
// equilibrium with every other inlet open, else the given areas. `which`
// receives the index of that equilibrium or -1.
std::vector<double> PlaneAreas(const SystemModel& model,
                               const std::vector<SystemEquilibrium>& equilibria,
                               std::size_t first, std::size_t second, int* which);

// ComputeFlowField - the rates over the grid. Throws std::invalid_argument
// for inlets out of range, the same inlet twice, fewer than 2 points, or
// other inlets' areas that are not given.
FlowField ComputeFlowField(const SystemModel& model, const FlowFieldOptions& options);

// A path of the evolution in the plane, as areas.
struct FlowPath {
  enum class Kind {
    Trajectory,  // forward from a starting point
    Separatrix,  // backward from a saddle along its stable direction: the
                 // border between the areas that end in different states
  };
  Kind kind = Kind::Trajectory;
  std::vector<double> area1;
  std::vector<double> area2;
};

// FlowPaths - the separatrices of every saddle among `equilibria` that lies
// in the plane (both inlets open, every other inlet at the field's area)
// with the trajectories that leave the saddle along its unstable
// direction, and trajectories from a lattice of three by three points (at
// 0.15, 0.5 and 0.85 of either axis); each followed until it leaves the
// grid, comes to rest (its speed below 1e-4 of the grid's median) or after
// 600 times the median's time.
std::vector<FlowPath> FlowPaths(const FlowField& field,
                                const std::vector<SystemEquilibrium>& equilibria);

// FlowTrajectory - the path forward from the pair's areas (area1, area2),
// followed as FlowPaths follows its trajectories; empty when the point is
// outside the grid.
FlowPath FlowTrajectory(const FlowField& field, double area1, double area2);

// InPlane - whether an equilibrium lies in the field's plane with both of
// its inlets open.
bool InPlane(const FlowField& field, const SystemEquilibrium& e);

}  // namespace zef::study

#endif
