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

#include <cstddef>
#include <cstdint>
#include <functional>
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

// EvaluatePeaks - the inlet at its area as a sweep step solves it: its
// peaks, ranges, amplitude ratio, lag and state from the extrema alone
// (SolveNetworkPeaks; the integrals 0, the series NaN, mainAmpRatio NaN),
// to the sweep's accuracy. A fraction of EvaluateSection's work, for those
// that read only the peaks (an equilibrium's refinement). With a river that
// dominates the tide, at the sweep's tightened options (ForRiverShare).
SectionResult EvaluatePeaks(const InletCase& c, const SolverOptions& opt = {},
                            const std::vector<double>* start = nullptr);

// StartBetween - a start for solving the inlet at `area` between two
// neighbouring areas whose periodic states (SectionResult::state) are known:
// the two interpolated linearly in log area, or the one given when the other
// is empty; empty when both are (then solve from the linearised answer).
std::vector<double> StartBetween(double area, double lowArea, const std::vector<double>& low,
                                 double highArea, const std::vector<double>& high);

// RiverHead - the head [m or ft] by which the bay must stand above the sea
// to pass the river through the channel in steady flow, F (Q / A)^2 / (2 g)
// (0 without a river).
double RiverHead(const InletCase& c);

// CarriesRiver - whether the inlet can carry the river as a tidal inlet: its
// RiverHead is not above twice the sea's level scale (SeaLevel::LevelScale:
// the sum of the amplitudes, an upper bound of half the sea's range; for a
// record its largest |level|). Above that the river alone would hold the bay
// above every high water of the sea: the flow never floods, the bay stands
// metres to kilometres above the sea (0.1 m^2 of the typical inlet with 1
// m^3/s: 1.8e5 m), far outside the model's lumped, fixed-section bay, and its
// periodic state is stiff beyond any use. RiverHead falls as the area grows
// (F and 1/A^2 both fall), so the areas that cannot carry the river are all
// those below one area.
bool CarriesRiver(const InletCase& c);

// RiverShare - the river's share of the bay's tidal discharge, Q / (w Ab a)
// with w the main constituent's angular frequency and a the sea's level
// scale (SeaLevel::LevelScale): Ab w a is the discharge of a bay whose level
// follows the sea, and the inlet's tidal discharge about that times the
// amplitude ratio (below 1 but near resonance), so the share is how far the
// river dominates the tide (the typical inlet with 350 m^3/s: 0.91; 0
// without a river). Independent of the inlet's area. A sweep's steps and
// EvaluatePeaks solve with ForRiverShare of it.
double RiverShare(const InletCase& c);

// The sweep over the library's trial areas (factor SweepStart, + SweepStep,
// ..., while the factor is not above SweepLimit, at most MaxSweepSteps, area
// = factor * areaScale) with the library's stop rule on the flood peak: the
// sweep ends after a step whose peak is below the unit system's stop velocity
// and not above the previous step's.
//
// With a river: a step whose area cannot carry it (CarriesRiver) is not
// solved; its figures are the steady river's (no flood, the ebb Q / A, the
// amplitude ratio 0), marked with carriesRiver false and converged false. The
// stop rule reads only the steps that carry the river, the larger of the
// flood and the ebb peak (the governing one: with a large river the ebb,
// whose crossing may lie far beyond the flood peak's fall), and only once
// that has risen from one such step to the next (the first steps that carry
// the river hardly flood, and 0 then 0 is no fall of a peak).
//
// Each step starts from the periodic state of the nearest converged step
// before it, else from the linearised answer; a step that does not converge
// from a neighbour is solved again from the linearised answer. Every
// converged step is therefore the periodic state of a fresh section at its
// area, to the solver's tolerance (tests/sweep_test.cpp).
struct SweepResult {
  int steps = 0;
  std::vector<double> sweepArea;
  std::vector<double> peakVel;   // flood peak, as the library's curve
  std::vector<double> ebbVel;    // ebb peak (magnitude)
  std::vector<double> equilVel;
  std::vector<double> ampRatio;
  std::vector<bool> converged;     // per step: periodic state to the tolerance
  std::vector<bool> carriesRiver;  // per step: CarriesRiver
  std::vector<double> riverHead;   // per step: RiverHead
  bool allConverged = true;        // every step that carries the river
  int periods = 0;               // main periods integrated in all
  long long rhsEvaluations = 0;
  std::vector<long long> stepEvaluations;  // per step (0 when not solved)
  // Per step: its periodic state (u, eta_b at t = 0, as SectionResult::state)
  // when converged, else empty; a start for solving an area near it.
  std::vector<std::vector<double>> states;
};

// RunSweep - throws std::invalid_argument for a non-positive areaScale and
// for bad input of the case (its area is not used).
SweepResult RunSweep(const InletCase& c, double areaScale,
                     const SolverOptions& opt = {});

// ParallelFor - the caller's way to run body(0) .. body(count - 1), each
// once, on any threads in any order, returning when all have (the study's
// thread pool, or anything else: this library starts no threads).
using ParallelFor =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

// The steps of a chunked sweep: each chunk of trial areas starts from the
// linearised answer at its first area and continues by prediction within
// itself, independent of every other chunk. The chunks are laid out by the
// work they are expected to take: the first area alone (the stiffest, a
// quarter of a typical sweep's work), then chunks of 2, 4 and 8 areas (the
// small areas, whose predictions are poor, take two to four periods each),
// then chunks of SweepChunk (about 1.3 periods an area).
constexpr std::size_t SweepChunk = 16;
// The first area of each chunk for a sweep of `areas` trial areas, and
// `areas` last.
std::vector<std::size_t> SweepChunkStarts(std::size_t areas);

// RunSweepInChunks - RunSweep's steps, stop rule and marks, with the trial
// areas in the chunks of SweepChunkStarts solved by chunksAtOnce workers
// through `parallel` (body(0) .. body(chunksAtOnce - 1), each taking the
// next chunk in order as it finishes one), and gathered in order until the
// stop rule ends the sweep. Every chunk is solved alike whatever the number
// of chunks at once or of threads, so the result is the same to the bit for
// any of them; it differs from RunSweep's (which continues across the whole
// sweep) within the solver's tolerance. Past the stop, the chunks already
// begun end at their next step (at most chunksAtOnce - 1 of them); one
// chunk at a time, on the calling thread, solves no step past it.
SweepResult RunSweepInChunks(const InletCase& c, double areaScale,
                             const ParallelFor& parallel, std::size_t chunksAtOnce,
                             const SolverOptions& opt = {});

}  // namespace zef::nl

#endif
