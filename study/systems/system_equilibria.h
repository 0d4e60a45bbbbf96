// Every equilibrium of a system of inlets, with its stability.
//
// An equilibrium is a set of inlet areas where every open inlet runs at its
// equilibrium velocity (r_i = 0, system.h), the others closed (area 0); each
// set of open inlets that SystemModel::Admissible allows is searched, the
// one with every inlet closed included.
//
// Search, for the k inlets open (log areas x_j = ln A_j):
//  1. a scan: r on a grid of `points` log-spaced areas per open inlet over
//     its search range (ScanMin .. ScanMax), each line of the grid along the
//     first open inlet solved in order from its previous point's periodic
//     state (continuation), the lines spread over the study's thread pool;
//  2. candidates: the grid cells over whose corners every r_i takes both
//     signs (or a zero);
//  3. from each candidate: for one open inlet, TOMS 748 on r along the
//     cell's bracket; for more, Newton's method on r(x) = 0 from the cell's
//     centre with a forward-difference Jacobian and a backtracking line
//     search on |r|, until max |r_i| <= tolerance;
//  4. the roots found twice (within 1e-5 in every ln A) kept once, and
//     those beyond an open inlet's search range counted and left out.
// Roots closer together than the grid's spacing (the spacing is reported)
// can be missed where r keeps its sign over every corner of a cell; a finer
// grid (`points`) finds them.
//
// With dredging per year V_j (the law as evolve runs it, L_j dA_j/dt =
// M_j ((1 + r_j)^p - 1) + V_j), the same search on the dredged law itself:
// its roots are where r_j = DredgedRoot(V_j), so the scan, the candidates
// and the solves above run on r_j minus it, with the same guarantee, and a
// root the dredging creates away from every undredged one is found as any
// other. The Jacobian is the dredged law's too (V_j / L_j is constant: the
// differences are the undredged law's at the dredged root); a closed
// inlet is not dredged (it stays closed), its row as above.
//
// Stability: the Jacobian of the law's evolution dA_i/dt (system.h) at
// the equilibrium. Its block of the open inlets is d(dA_i/dt)/dA_j (central
// differences of step `jacobianStep` in ln A, over A_j); a closed inlet's
// row holds on its diagonal the law's rate at area 0 (-M_i / L_i where it
// stays closed, +inf where it reopens: its sign, not its size, is what the
// kind reads), so its eigenvalues are the block's (Eigen's EigenSolver) and
// the closed inlets' rates. Kind: stable when every real part is negative,
// unstable when every one is positive, a saddle otherwise (NaN counts as
// neither). Eigenvalues per year (per year and unit of drift where the
// system gives no drift).
//
// Accuracy with the defaults: the areas of an equilibrium to a relative
// 1e-8 (its rates vanish to 1e-8, and they are the model's to about that),
// the eigenvalues to a relative 1e-6 (the difference step's error, of order h^2 r'''
// and of the rates' own error over h); system_test.cpp checks both against
// every tolerance tightened a hundredfold, and the Jacobian against the
// integrated evolution.
//
// Reproducible: every result is the same bits for any number of threads
// (each grid line and each candidate is computed by itself from fixed
// starts; the results are merged in a fixed order).
#ifndef ZEFCALC_STUDY_SYSTEM_EQUILIBRIA_H
#define ZEFCALC_STUDY_SYSTEM_EQUILIBRIA_H

#include <complex>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "study/systems/system.h"

namespace zef::study {

enum class SystemKind { Stable, Unstable, Saddle };

// "stable" / "unstable" / "saddle".
const char* SystemKindName(SystemKind kind);

// KindOf - the kind of a set of eigenvalues, as above.
SystemKind KindOf(const std::vector<std::complex<double>>& eigenvalues);

struct SystemEquilibrium {
  std::vector<double> areas;  // per inlet; 0 for a closed inlet
  // The evolution's Jacobian dA_i/dt over A_j, all inlets (row major,
  // InletCount() squared, per year); a closed inlet's row holds the law's
  // rate at area 0 on the diagonal and zeros elsewhere; an open inlet's entries for a closed
  // one are NaN (not formed: the eigenvalues do not depend on them).
  std::vector<double> jacobian;
  // Its eigenvalues in order of real part (then imaginary part).
  std::vector<std::complex<double>> eigenvalues;
  SystemKind kind = SystemKind::Saddle;
  double residual = 0.0;      // the largest |r_i - DredgedRoot| of the open inlets
  nl::NetworkResult result;   // the system's answer at the equilibrium
  std::vector<int> channelOf;  // as SystemModel::Evaluation's
  std::vector<int> basinOf;
};

struct EquilibriumSearchOptions {
  unsigned threads = 0;      // the thread pool's (0: every core)
  // Grid points per open inlet; 0 picks 48, 24, 12, 8, 6, ... for 1, 2, 3,
  // 4, 5 or more inlets open (at most a few thousand evaluations a set).
  std::size_t points = 0;
  double tolerance = 1e-8;   // on max |r_i|
  // The solver tolerance of the scan (SystemModel::ScanOptions): its points
  // only need the rates' signs; the roots and their Jacobians are found at
  // the model's own tolerance.
  double scanTolerance = 1e-7;
  double jacobianStep = 1e-3;  // in ln A, central differences
  // V_j [L^3/year] per inlet: the roots of the dredged law, as above;
  // empty or 0: undredged.
  std::vector<double> dredgeVolumePerYear;
  // Lifts the cap on the scan's network solves (MaxSearchSolves); the bound
  // on the memory its grid holds (MaxSearchBytes) stays.
  bool noLimit = false;
  // Called as the scan's grid lines complete (most of the search's work),
  // with the lines done and the lines in all; from one thread at a time.
  // Reading only: the results do not depend on it.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

struct SystemEquilibria {
  // Most inlets open first; within a set, by the areas.
  std::vector<SystemEquilibrium> equilibria;
  long long evaluations = 0;   // network solves in all
  int unconverged = 0;         // of them, without a periodic state
  int candidatesLost = 0;      // candidates from which no root was found
  // Roots found beyond an open inlet's search range (areaMin .. areaMax),
  // left out of `equilibria`.
  int outsideRange = 0;
};

// FindSystemEquilibria - every equilibrium, as above.
SystemEquilibria FindSystemEquilibria(const SystemModel& model,
                                      const EquilibriumSearchOptions& options = {});

// DredgedRoot - the r at which inlet k's dredged law is at rest: M ((1 +
// r)^p - 1) + V = 0, r = (1 - V / M)^(1/p) - 1; 0 for V = 0, and -1 (a
// root no open inlet reaches: uhat > 0) when V >= M, the dredging taking
// out all the drift brings or more.
double DredgedRoot(const SystemModel& model, std::size_t inlet, double volumePerYear);

// DefaultPoints - the grid points per inlet that the search uses for k open
// inlets when `points` is 0.
std::size_t DefaultPoints(std::size_t k);

// The fewest grid points per inlet a search is offered (a cell's corners
// and two more along each axis).
constexpr std::size_t FewestSearchPoints = 4;

// SearchCostRefusal - why the search with these options is refused before
// it starts, or "": its scan's network solves, counted without overflow,
// above MaxSearchSolves unless options.noLimit (the option spelled
// `noLimitName`), or a grid above MaxSearchBytes (study/case/run_cost.h),
// with the points that would pass, the option spelled `pointsName`.
// FindSystemEquilibria throws std::length_error with this message for such
// a search; front ends ask first and refuse the input.
std::string SearchCostRefusal(const SystemModel& model, const EquilibriumSearchOptions& options,
                              const std::string& pointsName = "--points",
                              const std::string& noLimitName = "--no-limit");

// Linearise - the Jacobian, eigenvalues and kind of the evolution at
// `areas` (an equilibrium), the evaluations started from `state` (or null);
// adds the evaluations made to `evaluations`.
void Linearise(const SystemModel& model, const std::vector<double>& areas,
               const std::vector<double>* state, double step,
               SystemEquilibrium& out, long long& evaluations);

}  // namespace zef::study

#endif
