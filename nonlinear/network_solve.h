// The nonlinear answer of a network of basins and channels to the sea:
// the figures a section reports, per channel and per basin.
//
// A tide that repeats after one main period T (harmonic, every constituent a
// whole fraction of T) is answered by its periodic state (periodic_state.h),
// found directly from the linearised answer or from the caller's start, and
// the figures are those of one period. Any other forcing (constituents of
// unrelated periods, a record) is integrated from the linearised answer
// (harmonic) or from rest at the sea's level (record) through a spin-up of
// SeaTide::spinUpPeriods main periods, and the figures are those of the
// whole main periods that follow: of `duration` seconds for constituents, of
// the rest of the record for a record. The start from rest of a record
// leaves a transient that decays only as fast as the inlet damps it: give a
// weakly damped inlet more spin-up.
//
// Figures, all from the continuous solution (trajectory.h):
//  - peakFloodVel, peakEbbVel: the largest u and -u (magnitudes, 0 when the
//    flow never runs that way);
//  - tidalPrism: flood volume per main period, A * integral of max(u, 0) dt
//    over the window / the window's number of main periods;
//  - meanVelocity, meanLevel: means over the window;
//  - a basin's range: per main period of the window the highest minus the
//    lowest level, averaged; ampRatio: that over the same of the common sea
//    tide (factor 1, lag 0); mainAmpRatio: the amplitude of the basin
//    level's main constituent over the sea's, each the first Fourier
//    coefficient over the window (whole main periods) by the trapezoid rule
//    on FourierSamplesPerPeriod equal steps of the dense output, exact for a
//    periodic tide up to the aliasing of the 255th and 257th harmonics and
//    the dense output's error (the solver's tolerance), for a record a
//    projection that other frequencies leak into; lagHighWater: from each main period's highest
//    sea level to the basin's highest level within half a main period of
//    it, in degrees of the main constituent (-180 .. 180, negative when the
//    basin's high water comes first), averaged;
//  - keuleganK = (T / (2 pi a0)) (A / Ab) sqrt(2 g a0 / F), kingK1 =
//    a0 Ab F / (2 L A), kingK2 = (2 pi / T) sqrt(L Ab / (g A)), with a0 the
//    main amplitude at the channel's sea end (for a record, half its range)
//    and Ab the basin the channel flows into;
//  - equilVel: the library's area-prism relation (model/area_prism.h), the
//    channel's own (Channel::prism) or else the network's;
//  - the series at the library's 97 half-hourly samples over 48 hours
//    (hours 0 .. 48; for a periodic tide hour 0 is the sea tide's phase 0, for
//    other forcing the start of the reported window).
// Accuracy: with the default SolverOptions every figure is converged to a
// relative 1e-8 (convergence_test.cpp); the model's own error (a lumped bay,
// a prismatic channel) is of course far larger.
#ifndef ZEFCALC_NONLINEAR_NETWORK_SOLVE_H
#define ZEFCALC_NONLINEAR_NETWORK_SOLVE_H

#include <array>
#include <vector>

#include "model/constants.h"
#include "nonlinear/network.h"
#include "nonlinear/solver_options.h"
#include "nonlinear/trajectory.h"

namespace zef::nl {

using Series = std::array<double, SeriesLength>;

struct ChannelResult {
  double peakFloodVel = 0.0;
  double peakEbbVel = 0.0;
  double tidalPrism = 0.0;
  double meanVelocity = 0.0;
  double hydRadius = 0.0;
  double frictionFactor = 0.0;
  double lossTotal = 0.0;  // F
  double equilVel = 0.0;
  double keuleganK = 0.0;
  double kingK1 = 0.0;
  double kingK2 = 0.0;
  Series velocity{};
};

// Samples per main period of the Fourier analysis of mainAmpRatio.
constexpr std::size_t FourierSamplesPerPeriod = 256;

struct BasinResult {
  double ampRatio = 0.0;      // range over the sea's range
  double mainAmpRatio = 0.0;  // main constituent's amplitude over the sea's
  double lagHighWater = 0.0;  // degrees
  double range = 0.0;
  double meanLevel = 0.0;
  Series level{};
};

// How the answer was found (for the caller's diagnostics and benchmarks).
struct SolveInfo {
  bool periodic = true;      // periodic state (true) or a spin-up run
  bool converged = true;     // periodic state found to periodicTol
  bool implicitStepper = false;
  int periods = 0;           // main periods integrated in all
  int relaxations = 0;
  double correction = 0.0;   // the last Newton correction
  double firstCorrection = 0.0;  // the first (how near the start was)
  long long rhsEvaluations = 0;
};

struct NetworkResult {
  SolveInfo info;
  double seaRange = 0.0;     // of the common tide, per main period
  double windowStart = 0.0;  // seconds: start of the reported window
  double windowLength = 0.0; // seconds
  Series timeAxis{};         // hours 0, 0.5, ..., 48
  Series seaTide{};          // the common tide
  std::vector<ChannelResult> channels;
  std::vector<BasinResult> basins;
  // The periodic state at t = 0 in physical units (u_1 .. u_m, eta_1 ..
  // eta_nb), to start a neighbouring case from (periodic tide only).
  std::vector<double> state;
};

// SolveNetwork - checks the network (CheckNetwork, throwing
// std::invalid_argument) and solves it. `start`, when given (n entries,
// physical units, at t = 0), replaces the linearised start of the periodic
// state. A periodic state that is not found to the tolerance is still
// reported, with info.converged false.
NetworkResult SolveNetwork(const Network& net, const SolverOptions& opt = {},
                           const std::vector<double>* start = nullptr);

// SolveNetworkPeaks - what a sweep reads, from the extrema and the window's
// ends alone (Observation::extremaOnly; for a periodic tide the acceptance
// of SolverOptions::firstOrderAccept): per channel the peaks, hydRadius,
// frictionFactor, lossTotal, equilVel and the dimensionless numbers; per
// basin range, ampRatio and lagHighWater; seaRange, state and info. The
// integrals (tidalPrism, the means) are 0 and the series NaN. Forcing that
// does not repeat is SolveNetwork's.
NetworkResult SolveNetworkPeaks(const Network& net, const SolverOptions& opt = {},
                                const std::vector<double>* start = nullptr);

// What the steps of one sweep (one network but for its channels' areas,
// one sea tide) share, kept by the caller from step to step:
//  - the common sea's extrema over the main period, formed by the first
//    step that solves a periodic state and read by the others;
//  - peakVelocity, per channel the largest |u| of the step just before
//    [m/s or ft/s], set by the caller: with a start it chooses the stepper
//    (SolverOptions::stiffSwitch) in place of the linearised answer, which
//    is then not formed at all. Empty: the linearised answer's.
struct SweepContext {
  bool haveSea = false;
  std::vector<Extremum> seaExtrema;
  std::vector<double> peakVelocity;
};

// SolveNetworkPeaks with what the sweep's steps share (context may be null).
NetworkResult SolveNetworkPeaks(const Network& net, const SolverOptions& opt,
                                const std::vector<double>* start, SweepContext* context);

}  // namespace zef::nl

#endif
