// Systems of several inlets: a network of basins and channels whose inlets
// evolve, each towards the area its own area-prism relation asks for.
//
// The hydraulics are the nonlinear model's (nonlinear/network.h): each
// basin lumped (surface Ab, river inflow Q), each channel with inertia and
// quadratic friction,
//   (L/g) du/dt = eta_from - eta_to - F u|u| / (2g),
//   Ab d eta/dt = sum A u (in) - sum A u (out) + Q,
// each inlet under the common sea tide times its factor, lagged by its phase.
// On top of it, the slow evolution of the inlets' areas, the single inlet's
// law (study/evolution/inlet_law.h, after van de Kreeke 2004) for each
// inlet j with its own channel:
//   L_j dA_j/dt = M_j ((uhat_j / ueq_j)^p - 1) = M_j ((1 + r_j)^p - 1),
//   r_j = (uhat_j - ueq_j) / ueq_j,
// with L_j the channel's length, M_j its littoral drift (the channel's
// littoralDrift, else the system's), p the transport exponent (the
// system's, 3 by default), uhat_j the peak velocity of inlet j by the
// criterion (flood, ebb or the larger of the two; flood is the single-inlet
// sweep's) and ueq_j its equilibrium velocity of its own area-prism
// relation (model/area_prism.h). Time is in years, dA/dt in L^2 per year.
// A system given no drift at all takes 1 L^3/year at every inlet: its rates
// and eigenvalues are then per unit of drift (they scale with a drift common
// to all inlets; where its equilibria lie and which way the areas go do not
// depend on it). A system of one inlet is the single inlet's law exactly.
// An inlet scours when it runs faster than its equilibrium velocity and
// silts when slower. Connections between basins keep their areas.
//
// While an inlet's area changes its perimeter stays as given (R = A /
// perimeter, as in the single-inlet sweep) or, for shape Similar, the
// channel keeps its shape: perimeter = P0 sqrt(A / A0) with A0, P0 the
// given area and perimeter.
//
// A closed inlet (area 0) is left out of the network, and with it every
// basin that no channel joins to the sea any more (and the channels that
// touch only such basins). A basin with river inflow cannot be cut off
// (its level would rise without end): such sets of open inlets are not
// states of the system. The rate of a closed inlet is the limit of r_i as
// its area vanishes with the rest of the system as it is (ClosedRate); the
// law's rate there is M_j / L_j ((1 + r)^p - 1): -M_j / L_j where the inlet
// stays closed.
//
// Units: the case's unit system (lengths m or ft, areas their squares,
// seconds; the law's rates per year). Accuracy: every figure is the nonlinear model's
// (converged to a relative 1e-8); rates therefore to about 1e-8.
//
// No mutable state: one SystemModel may be evaluated from several threads.
#ifndef ZEFCALC_STUDY_SYSTEM_H
#define ZEFCALC_STUDY_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nonlinear/network_solve.h"
#include "study/models/criterion.h"
#include "nonlinear/solver_options.h"

namespace zef::study {

// Which peak velocity of an inlet is compared with its equilibrium velocity:
// the single-inlet sweep's criterion (criterion.h), under a name that does
// not clash with SystemModel::Criterion().
using PeakCriterion = Criterion;

// How a channel's perimeter follows its area while the area evolves.
enum class ChannelShape {
  FixedPerimeter,  // "fixed": the perimeter as given (the sweep's rule)
  Similar,         // "similar": perimeter growing as sqrt(area)
};
const char* ShapeName(ChannelShape s);
std::optional<ChannelShape> ShapeFromName(std::string_view name);

struct SystemBasin {
  std::string name;
  nl::Basin basin;
};

struct SystemChannel {
  std::string name;
  // At the given area. `from` is nl::Sea for an inlet; an inlet carries its
  // own area-prism relation in channel.prism.
  nl::Channel channel;
  ChannelShape shape = ChannelShape::FixedPerimeter;
  // Inlets: the littoral drift M_j [L^3/year]; 0 for the system's.
  double littoralDrift = 0.0;
  // Inlets: the areas the equilibria are searched between (and the flow
  // diagram's axes span); 0 for the default, area / 100 and area * 100.
  double areaMin = 0.0;
  double areaMax = 0.0;

  bool IsInlet() const { return channel.from == nl::Sea; }
};

struct SystemCase {
  std::int32_t unitSystem = 1;  // 0: feet; 1: metres
  nl::SeaTide sea;
  // The law's ([evolution] of the system file): the drift of every inlet
  // without its own (0: none given), and p.
  double littoralDrift = 0.0;
  double transportExponent = 3.0;
  std::vector<SystemBasin> basins;
  std::vector<SystemChannel> channels;
};

// The search range of an inlet (areaMin/areaMax or their defaults).
double ScanMin(const SystemChannel& c);
double ScanMax(const SystemChannel& c);

class SystemModel {
 public:
  // The case must have passed the case file's checks (BuildSystem); the
  // network at the given areas is checked again by the nonlinear model.
  SystemModel(SystemCase c, PeakCriterion criterion,
              const nl::SolverOptions& options = {});

  const SystemCase& Case() const { return case_; }
  PeakCriterion Criterion() const { return criterion_; }
  const nl::SolverOptions& Options() const { return options_; }

  // The channel indices of the inlets, in the case's order; "inlet k"
  // below is the k-th of these.
  const std::vector<std::size_t>& Inlets() const { return inlets_; }
  std::size_t InletCount() const { return inlets_.size(); }
  // The given areas of the inlets.
  std::vector<double> GivenAreas() const;

  // Whether the inlets marked open (the others closed) leave every basin
  // with river inflow joined to the sea, and at least one inlet open.
  bool Admissible(const std::vector<bool>& open) const;

  // The network with the inlets at `areas` (one per inlet; 0 = closed),
  // each open inlet's perimeter by its shape; the closed inlets, the basins
  // cut off from the sea and their channels left out. `channelOf` and
  // `basinOf` receive, for every channel and basin of the case, its index
  // in the returned network or -1.
  nl::Network NetworkAt(const std::vector<double>& areas,
                        std::vector<int>* channelOf = nullptr,
                        std::vector<int>* basinOf = nullptr) const;

  // Whether any inlet has a littoral drift given (else every inlet takes a
  // unit drift, and the law's rates are per unit of drift).
  bool DriftGiven() const;
  // M_j of inlet k [L^3/year], 1 where none is given.
  double Drift(std::size_t inlet) const;
  // AreaRate - the law's dA/dt of inlet k [L^2/year] for its r:
  // M / L ((1 + r)^p - 1), -M / L for r = -1, +inf for +inf, NaN for NaN.
  double AreaRate(std::size_t inlet, double r) const;

  // The peak velocity of a channel's answer by the criterion.
  double Peak(const nl::ChannelResult& r) const;

  struct Evaluation {
    std::vector<double> rate;  // r_i per inlet; ClosedRate for closed ones
    std::vector<double> areaRate;  // the law's dA_i/dt (AreaRate of rate)
    nl::NetworkResult result;  // of NetworkAt(areas)
    bool found = false;        // its periodic state found (as below)
    std::vector<int> channelOf;
    std::vector<int> basinOf;
  };
  // Evaluate - the rates at `areas` (an admissible set open). `start` is
  // the periodic state of a neighbouring evaluation with the same inlets
  // open (result.state), or null; `options`, when given, replaces the
  // model's solver options for this evaluation. A periodic state not found
  // to within a hundred times the tolerance gives NaN rates (the shooting
  // of a stiff network can stall just above its tolerance; its figures are
  // then still good to about that).
  Evaluation Evaluate(const std::vector<double>& areas,
                      const std::vector<double>* start = nullptr,
                      const nl::SolverOptions* options = nullptr) const;

  // ScanOptions - solver options loosened to `tolerance` (every tolerance
  // of the periodic state and the integrator): figures to about that
  // relative accuracy, in a third of the time at 1e-7, for scans whose
  // points only need the signs of the rates or a picture.
  nl::SolverOptions ScanOptions(double tolerance) const;

  // ClosedRate - lim r_i as inlet i's area vanishes. Flow through a vanishing
  // channel is held by its friction: u ~ sqrt(2 g dh R^(4/3) / (c g n^2 L))
  // ~ R^(2/3), R ~ A (perimeter fixed) or ~ sqrt(A) (similar shape), so
  // uhat ~ A^p with p = 2/3 or 1/3, whatever the rest of the system does
  // (p = 0 without bed friction, n = 0: the losses alone hold it); the
  // equilibrium velocity of A = c P^m goes as A^(1/m - 1). When
  // 1/m - 1 < p (every built-in relation with friction; a custom m above
  // 0.6, or above 0.75 for a similar shape) uhat / ueq -> 0 and the rate is
  // -1: a closed inlet stays closed. When 1/m - 1 > p the closed inlet
  // reopens by itself: +infinity. When the two powers are equal the limit
  // depends on the rest of the system: NaN.
  double ClosedRate(std::size_t inlet) const;

 private:
  SystemCase case_;
  PeakCriterion criterion_;
  nl::SolverOptions options_;
  std::vector<std::size_t> inlets_;
};

// RetryAtFullTolerance - whether an evaluation made at loosened `options`
// (null: at the model's own) that found no periodic state came close
// enough (its last correction within a thousand times its tolerance) for
// the model's own tolerances to be worth a try: looser integration can
// leave the shooting just short of its tolerance where the model's finds
// it, while a state that is far off (a river forced out through tiny
// inlets) would only cost as much again.
bool RetryAtFullTolerance(const SystemModel::Evaluation& e,
                          const nl::SolverOptions* options);

}  // namespace zef::study

#endif
