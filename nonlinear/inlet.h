// One inlet and its bay: the nonlinear section and the area sweep.
//
// The single inlet is the network of one inlet channel (from the sea, factor
// 1, lag 0) and one basin, solved by SolveNetwork: the same routine and the
// same numbers as that network built by hand. Equations, units, assumptions
// and accuracy: network.h and network_solve.h. Unlike the library's linear
// model, the friction constant is the unit system's (8.0 in metres, 3.6 in
// feet) for the section as well as for the sweep.
#ifndef ZEFCALC_NONLINEAR_INLET_H
#define ZEFCALC_NONLINEAR_INLET_H

#include <cstdint>
#include <vector>

#include "nonlinear/network.h"
#include "nonlinear/network_solve.h"
#include "nonlinear/solver_options.h"

namespace zef::nl {

struct InletCase {
  std::int32_t unitSystem = 1;  // 0: feet; nonzero: metres
  PrismChoice prism;
  SeaTide sea;
  double area = 0.0;            // A (the sweep replaces it by its trial areas)
  double perimeter = 0.0;       // wetted perimeter; R = A / perimeter
  double channelLength = 0.0;
  double manningN = 0.0;
  double lossEntry = 0.0;
  double lossExit = 0.0;
  double bayArea = 0.0;
  double riverFlow = 0.0;       // Q >= 0 into the bay
};

// What a section reports.
struct SectionResult {
  double area = 0.0;
  double ampRatio = 0.0;       // bay range / sea range
  double mainAmpRatio = 0.0;   // main constituent's amplitude, bay / sea
  double bayRange = 0.0;       // highest minus lowest bay level, per main period
  double seaRange = 0.0;
  double peakFloodVel = 0.0;   // magnitudes
  double peakEbbVel = 0.0;
  double tidalPrism = 0.0;     // flood volume per main period
  double lagHighWater = 0.0;   // degrees of the main constituent
  double keuleganK = 0.0;
  double kingK1 = 0.0;
  double kingK2 = 0.0;
  double hydRadius = 0.0;
  double equilVel = 0.0;
  double riverFlow = 0.0;
  double meanBayLevel = 0.0;
  double meanVelocity = 0.0;
  Series timeAxis{};           // hours 0 .. 48
  Series seaTide{};
  Series bayTide{};
  Series velocity{};
  SolveInfo info;
  std::vector<double> state;   // periodic state (u, eta_b) at t = 0
};

// InletNetwork - the case as a network of one inlet and one basin.
Network InletNetwork(const InletCase& c);

// SectionFromNetwork - the section's figures from the answer of that network.
SectionResult SectionFromNetwork(const InletCase& c, const NetworkResult& r);

// EvaluateSection - the inlet at its area. `start` (u, eta_b at t = 0) is the
// periodic state of a neighbouring case to start from. Throws
// std::invalid_argument for bad input (CheckNetwork).
SectionResult EvaluateSection(const InletCase& c, const SolverOptions& opt = {},
                              const std::vector<double>* start = nullptr);

// The sweep over the library's trial areas (factor SweepStart, + SweepStep,
// ..., while the factor is not above SweepLimit, at most MaxSweepSteps, area
// = factor * areaScale) with the library's stop rule on the flood peak: the
// sweep ends after a step whose peak is below the unit system's stop velocity
// and not above the previous step's. Each step starts from the previous
// step's periodic state.
struct SweepResult {
  int steps = 0;
  std::vector<double> sweepArea;
  std::vector<double> peakVel;   // flood peak, as the library's curve
  std::vector<double> ebbVel;    // ebb peak (magnitude)
  std::vector<double> equilVel;
  std::vector<double> ampRatio;
  bool allConverged = true;
  int periods = 0;               // main periods integrated in all
  long long rhsEvaluations = 0;
};

// RunSweep - throws std::invalid_argument for a non-positive areaScale and
// for bad input of the case (its area is not used).
SweepResult RunSweep(const InletCase& c, double areaScale,
                     const SolverOptions& opt = {});

}  // namespace zef::nl

#endif
