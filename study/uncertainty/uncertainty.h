// How sure the stability verdict is: the inputs of a sweep case as
// distributions (distributions.h), sampled (sampling.h), each sample swept.
//
// Each sample's sweep is read by the one reader of a sweep (ReadResult,
// study/runs/reading.h), as `zefcalc sweep` reads it, by the study's
// criterion (the flood peak unless another is asked for). A sample whose
// samples of the curves cannot carry a verdict (Reading::resolved false:
// too coarse an areaScale for its inputs) is unresolved: counted apart and
// left out of the probability and the quantiles, as it neither is nor is
// not stable. A resolved sample is stable when its reading has a stable
// equilibrium, where the peak velocity falls through the equilibrium
// velocity as the area grows (equilibria.h): an inlet opened near it
// settles there. Its stable area is the largest such equilibrium, refined
// on the model's own curves (refined_equilibria.h). A sample without any
// (the curves do not cross, or cross only unstably) has no stable area:
// the inlet closes or grows past the sweep. Whether the last crossing (the
// library's, for the flood criterion) is stable is counted apart
// (probabilityLastCrossingStable): an inlet can settle at a stable
// equilibrium below an unstable last crossing.
//
// RunUncertainty reports the share of samples with a stable area (of those
// whose inputs are in range and whose curves are resolved: a sample outside
// an input's allowed range, a negative roughness drawn from a normal say,
// is counted and left out), the 5, 25, 50, 75 and 95 % quantiles of the
// stable area and velocity over the stable samples (quantile_sketch.h: to
// 1.1e-5 relative, exact for points), and with `sobol` the first-order and
// total Sobol indices of the stable area per input (sobol.h) over the rows
// where every evaluation is stable, with bootstrap intervals. The
// probability's own sampling error is about sqrt(p (1 - p) / n) (less for a
// Latin hypercube).
//
// Samples are computed in chunks on the study's thread pool and reduced in
// index order; every draw depends on (seed, index, dimension) only. So the
// result is the same bits for any thread count and chunk size, and memory
// does not grow with the number of samples.
#ifndef ZEFCALC_STUDY_UNCERTAINTY_H
#define ZEFCALC_STUDY_UNCERTAINTY_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/uncertainty/distributions.h"
#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/runs/reading.h"
#include "study/uncertainty/quantile_sketch.h"
#include "study/uncertainty/sampling.h"
#include "study/uncertainty/sobol.h"

namespace zef::study {

class UncertaintyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JointNormal;  // joint_normal.h

// An uncertain input: a real-valued sweep key, or frictionScale (a factor
// on the whole loss, applied after the keys as calibration.h applies it).
// A member of a group of correlated inputs (joint_normal.h) is drawn with
// the group; its distribution is then its marginal.
struct UncertainInput {
  std::optional<Key> key;  // nullopt: frictionScale
  Distribution distribution;
  std::shared_ptr<const JointNormal> joint;  // the group, or null
  std::size_t member = 0;                    // its place in the group
  std::string Name() const;  // "manningN", "frictionScale"
};

// ParseUncertainInput - "manningN=lognormal:0.03,0.25"; nullopt with the
// reason in `problem`. The name in either spelling.
std::optional<UncertainInput> ParseUncertainInput(std::string_view text, std::string& problem);

struct UncertaintyOptions {
  std::uint64_t samples = 10000;
  std::uint64_t seed = 1;
  Sampling sampling = Sampling::LatinHypercube;
  bool sobol = false;           // N (inputs + 2) sweeps for N samples
  unsigned bootstrap = 200;     // replicates of the Sobol intervals
  double confidence = 0.95;     // of the Sobol intervals
  // The peak the equilibria are of, as the sweep command's --criterion.
  Criterion criterion = Criterion::Flood;
  // How the case's own verdict names a smaller areaScale to sweep with:
  // --set areaScale=300, or area_scale=300.
  ModelSpelling spelling = ModelSpelling::Tool;
  unsigned threads = 0;         // 0 = every core
  std::size_t chunk = 4096;     // samples computed at once
  // After each chunk: samples done.
  std::function<void(std::uint64_t)> progress;
};

// One sample as a front end may write it out.
struct SampleRecord {
  std::uint64_t index = 0;
  std::vector<double> values;  // per input, in the order given
  bool valid = false;          // inputs in range
  bool resolved = false;       // its sweep's samples carry a verdict
  bool stable = false;         // at least one stable equilibrium
  bool lastStable = false;     // the library's crossing is stable
  bool converged = true;       // the model's sweep converged at every step
  double area = 0.0;           // stable area, if stable
  double velocity = 0.0;       // its velocity
};

struct QuantileSet {
  static constexpr std::array<double, 5> Levels = {0.05, 0.25, 0.5, 0.75, 0.95};
  std::array<double, 5> values{};  // NaN when there is no stable sample
};

struct UncertaintyResult {
  std::uint64_t samples = 0;
  std::uint64_t refused = 0;        // inputs out of range
  // In range, but the samples of their sweep cannot carry a verdict.
  std::uint64_t unresolved = 0;
  std::uint64_t stableSamples = 0;  // with at least one stable equilibrium
  // stable / (samples - refused - unresolved)
  double probabilityStable = 0.0;
  std::uint64_t lastCrossingStableSamples = 0;  // the library's crossing stable
  double probabilityLastCrossingStable = 0.0;   // those / the same
  // Samples in range whose sweep did not converge at every step (the
  // nonlinear model): their figures are less accurate than stated.
  std::uint64_t unconverged = 0;
  QuantileSet stableArea;
  QuantileSet stableVelocity;
  QuantileSketch areas;             // every stable area, for a histogram
  // The case itself, every input at its own value: its reading's verdict
  // (the caveat when unresolved) and stable area.
  bool deterministicResolved = false;
  std::string deterministicVerdict;
  double deterministicCheckedScale = std::numeric_limits<double>::quiet_NaN();  // StableArea's
  bool deterministicStable = false;
  double deterministicArea = 0.0;
  double deterministicVelocity = 0.0;
  // What the case's reading says beside its verdict, for a front end to
  // show as `zefcalc sweep` shows them: the areas that cannot carry the
  // river (Reading::river, "" when none), what decided the verdict
  // (Reading::notes) and its warnings (Reading::warnings: the library's
  // conventions by the study's criterion, a perimeter too short for the
  // trial areas).
  std::string deterministicRiver;
  std::vector<std::string> deterministicNotes;
  std::vector<std::string> deterministicWarnings;
  // With sobol: per factor (an input, or a group of correlated inputs
  // together), its name, and the rows they rest on.
  std::vector<SobolIndex> sobol;
  std::vector<std::string> sobolNames;
  std::uint64_t sobolRows = 0;
};

// The samples of one block of indices, start .. start+count-1, computed on
// the thread pool: what a worker (a thread, a Dask task) hands back.
struct SampleBlock {
  std::uint64_t start = 0;
  std::size_t count = 0;
  std::size_t inputs = 0;
  std::vector<double> values;            // count x inputs, row by row
  std::vector<unsigned char> valid;      // inputs in range
  std::vector<unsigned char> resolved;   // the sweep's samples carry a verdict
  std::vector<unsigned char> stable;     // at least one stable equilibrium
  std::vector<unsigned char> lastStable; // the library's crossing stable
  std::vector<unsigned char> converged;
  std::vector<double> area, velocity;    // 0 where not stable
  std::size_t factors = 0;               // Sobol factors (joint_normal.h)
  std::vector<double> fA, fB, fAB;       // with Sobol: the outputs of A, B
                                         // and A_B^i (count x factors)
};

// The stable area of one sweep of `inputs` by `model`, as the study
// counts it (above): its reading, then its largest stable equilibrium.
struct StableArea {
  bool resolved = false;    // the samples carry a verdict; else nothing below is set
  std::string verdict;      // the reading's (Reading::verdict)
  // Unresolved: the areaScale the reader checked resolves the curves
  // (Reading::checkedScale); NaN when none was looked for or found.
  double checkedScale = std::numeric_limits<double>::quiet_NaN();
  bool stable = false;      // at least one stable equilibrium
  bool lastStable = false;  // the last crossing (the library's) is stable
  double area = 0.0;        // the largest stable equilibrium's, refined; 0 without
  double velocity = 0.0;
};
// `options` as ReadResult takes them; by default a sample is only read (no
// areaScale looked for, no second criterion). `reading`, when given,
// receives the whole reading.
StableArea StableAreaOf(const CaseInputs& inputs, const SweepResult& result, const Model& model,
                        const ReadingOptions& options = {false, false},
                        Reading* reading = nullptr);

// ComputeSamples - the block's samples of the study (CheckUncertainty first).
SampleBlock ComputeSamples(const CaseInputs& inputs, const std::vector<UncertainInput>& uncertain,
                           const UncertaintyOptions& options, std::uint64_t start,
                           std::size_t count, const Model& model = DefaultModel());

// The reduction of the blocks, in index order, into the result.
class UncertaintyAccumulator {
 public:
  // Checks the request (UncertaintyError) and sweeps the case itself.
  UncertaintyAccumulator(const CaseInputs& inputs, const std::vector<UncertainInput>& uncertain,
                         const UncertaintyOptions& options, const Model& model = DefaultModel());
  // The next block: it must start where the last one ended (UncertaintyError).
  void Add(const SampleBlock& block);
  std::uint64_t done() const { return next_; }
  // The result once every sample is in (UncertaintyError before).
  UncertaintyResult Result() const;

 private:
  UncertaintyOptions options_;
  std::size_t inputs_;
  std::vector<std::vector<std::size_t>> factors_;
  std::vector<std::string> factorNames_;
  UncertaintyResult result_;
  QuantileSketch velocities_;
  SobolSums sobol_;
  std::uint64_t next_ = 0;
};

// RunUncertainty - the study of a checked sweep case. `record`, when
// given, receives every sample in index order (on the calling thread).
// Throws UncertaintyError for no inputs, an input given twice, no samples.
UncertaintyResult RunUncertainty(const CaseInputs& inputs,
                                 const std::vector<UncertainInput>& uncertain,
                                 const UncertaintyOptions& options,
                                 const Model& model = DefaultModel(),
                                 const std::function<void(const SampleRecord&)>& record = {});

}  // namespace zef::study

#endif
