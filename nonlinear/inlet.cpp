#include "nonlinear/inlet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/sweep_rule.h"
#include "nonlinear/sea_tide.h"

namespace zef::nl {

namespace {

// The single inlet's channel, from the sea to its bay (basin 0).
Channel InletChannel(const InletCase& c) {
  Channel ch;
  ch.area = c.area;
  ch.perimeter = c.perimeter;
  ch.length = c.channelLength;
  ch.manningN = c.manningN;
  ch.lossEntry = c.lossEntry;
  ch.lossExit = c.lossExit;
  ch.from = Sea;
  ch.to = 0;
  return ch;
}

}  // namespace

Network InletNetwork(const InletCase& c) {
  Network net;
  net.unitSystem = c.unitSystem;
  net.prism = c.prism;
  net.sea = c.sea;
  net.basins.push_back({c.bayArea, c.riverFlow});
  net.channels.push_back(InletChannel(c));
  return net;
}

// Reads channel 0 and basin 0, the pair InletNetwork builds; at() throws if the result has none.
// Area and river flow are copied from the case, not the result.
SectionResult SectionFromNetwork(const InletCase& c, const NetworkResult& r) {
  SectionResult s;
  const ChannelResult& ch = r.channels.at(0);
  const BasinResult& b = r.basins.at(0);
  s.area = c.area;
  s.ampRatio = b.ampRatio;
  s.mainAmpRatio = b.mainAmpRatio;
  s.bayRange = b.range;
  s.seaRange = r.seaRange;
  s.peakFloodVel = ch.peakFloodVel;
  s.peakEbbVel = ch.peakEbbVel;
  s.tidalPrism = ch.tidalPrism;
  s.lagHighWater = b.lagHighWater;
  s.keuleganK = ch.keuleganK;
  s.kingK1 = ch.kingK1;
  s.kingK2 = ch.kingK2;
  s.hydRadius = ch.hydRadius;
  s.equilVel = ch.equilVel;
  s.riverFlow = c.riverFlow;
  s.meanBayLevel = b.meanLevel;
  s.meanVelocity = ch.meanVelocity;
  s.timeAxis = r.timeAxis;
  s.seaTide = r.seaTide;
  s.bayTide = b.level;
  s.velocity = ch.velocity;
  s.info = r.info;
  s.state = r.state;
  return s;
}

SectionResult EvaluateSection(const InletCase& c, const SolverOptions& opt,
                              const std::vector<double>* start) {
  return SectionFromNetwork(c, SolveNetwork(InletNetwork(c), opt, start));
}

SectionResult EvaluatePeaks(const InletCase& c, const SolverOptions& opt,
                            const std::vector<double>* start) {
  return SectionFromNetwork(
      c, SolveNetworkPeaks(InletNetwork(c), ForRiverShare(opt, RiverShare(c)), start));
}

std::vector<double> StartBetween(double area, double lowArea, const std::vector<double>& low,
                                 double highArea, const std::vector<double>& high) {
  if (low.empty() || high.size() != low.size()) return high.empty() ? low : high;
  const double w = std::log(area / lowArea) / std::log(highArea / lowArea);
  std::vector<double> x(low.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = low[i] + w * (high[i] - low[i]);
  return x;
}

namespace {

// The predicted periodic state at log area `at` from the converged states
// of the steps just before (up to four, consecutive): the Lagrange
// polynomial through them, cubic with four.
std::vector<double> Predict(const std::vector<double>& logArea,
                            const std::vector<std::vector<double>>& states,
                            double at) {
  // Needs at least one state, all of one length, and distinct log areas. The weights sum to 1: a
  // single state is returned unchanged, and states at log areas 0 and 1 predict log area 2 with
  // weights (2 - 1) / (0 - 1) = -1 and (2 - 0) / (1 - 0) = 2, a straight-line extrapolation.
  const std::size_t k = states.size();
  std::vector<double> x(states.back().size(), 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    double w = 1.0;
    for (std::size_t j = 0; j < k; ++j) {
      if (j != i) w *= (at - logArea[j]) / (logArea[i] - logArea[j]);
    }
    for (std::size_t c = 0; c < x.size(); ++c) x[c] += w * states[i][c];
  }
  return x;
}

// A sweep step: the section's peaks and ranges from the extrema alone.
SectionResult StepAt(const InletCase& c, const SolverOptions& opt,
                     const std::vector<double>* start, SweepContext& context) {
  return SectionFromNetwork(c, SolveNetworkPeaks(InletNetwork(c), opt, start, &context));
}

// What one step gives.
struct StepRecord {
  double area = 0.0;
  double head = 0.0;
  bool carries = true;
  double peak = 0.0;
  double ebb = 0.0;
  double equil = 0.0;
  double ampRatio = 0.0;
  bool converged = false;
  int periods = 0;
  long long rhs = 0;
  std::vector<double> state;  // the periodic state when converged, else empty
};

// A prediction whose neighbour's first Newton correction was above this is
// taken as poor: its first period is integrated at the loose tolerance
// (SolverOptions::looseTol) until the correction is below PoorLooseUntil.
// (The cubic predictor's first corrections run from 1e-2 to 1e-5 on the
// typical inlet's areas of 50 to 310 m^2, each of which then takes two full
// periods, and fall below 1e-5 beyond.) A loose period costs about a third
// of a full one; it only moves the start, so what is accepted is the same
// full-tolerance period as before.
constexpr double PoorPrediction = 1e-4;
constexpr double PoorLooseUntil = 1e-2;

// The steps of a sweep in order of area, each from the prediction of the
// converged steps just before it (up to four, consecutive), else from the
// linearised answer.
class StepSolver {
 public:
  StepSolver(const InletCase& c, const SolverOptions& opt)
      : case_(c), opt_(ForRiverShare(opt, RiverShare(c))), near_(opt_), poor_(opt_),
        relation_(SelectAreaPrism(c.unitSystem, c.prism.relationSet,
                                  c.prism.prismCoef, c.prism.prismExp)),
        levelLimit_(2.0 * SeaLevel(c.sea).LevelScale()) {
    near_.looseTol = 0.0;  // from a prediction the start is near: no loose periods
    poor_.looseUntil = PoorLooseUntil;
  }

  StepRecord Solve(double area) {
    InletCase trial = case_;
    trial.area = area;
    StepRecord r;
    r.area = area;
    r.head = RiverHead(trial);
    if (r.head > levelLimit_) {
      history_.clear();
      historyLog_.clear();
      r.carries = false;
      r.ebb = trial.riverFlow / area;
      r.equil = EquilibriumVelocity(area, case_.sea.period, relation_);
      return r;
    }
    std::vector<double> start;
    if (!history_.empty()) start = Predict(historyLog_, history_, std::log(area));
    const SolverOptions& predicted = lastFirstCorrection_ > PoorPrediction ? poor_ : near_;
    SectionResult s = StepAt(trial, start.empty() ? opt_ : predicted, start.empty() ? nullptr : &start, context_);
    if (!s.info.converged && !start.empty()) {
      // Not from this prediction: from the linearised answer.
      const SolveInfo first = s.info;
      s = StepAt(trial, opt_, nullptr, context_);
      s.info.periods += first.periods;
      s.info.rhsEvaluations += first.rhsEvaluations;
    }
    if (s.info.converged) {
      if (history_.size() == 4) {
        history_.erase(history_.begin());
        historyLog_.erase(historyLog_.begin());
      }
      history_.push_back(s.state);
      historyLog_.push_back(std::log(area));
      // The next step's stepper is chosen by this step's peak velocity.
      context_.peakVelocity.assign(1, std::max(s.peakFloodVel, s.peakEbbVel));
      lastFirstCorrection_ = start.empty() ? 0.0 : s.info.firstCorrection;
    } else {
      history_.clear();
      historyLog_.clear();
    }
    r.peak = s.peakFloodVel;
    r.ebb = s.peakEbbVel;
    r.equil = s.equilVel;
    r.ampRatio = s.ampRatio;
    r.converged = s.info.converged;
    r.periods = s.info.periods;
    r.rhs = s.info.rhsEvaluations;
    if (s.info.converged) r.state = std::move(s.state);
    return r;
  }

 private:
  InletCase case_;
  SolverOptions opt_;
  SolverOptions near_;
  SolverOptions poor_;
  double lastFirstCorrection_ = 0.0;  // of the last converged step from a prediction
  AreaPrism relation_;
  double levelLimit_;
  std::vector<std::vector<double>> history_;
  std::vector<double> historyLog_;
  SweepContext context_;
};

// The steps gathered in order, and the stop rule: on the steps that carry
// the river, on the larger of the two peaks with a river (only once it has
// risen), on the flood peak without one (the library's rule).
class SweepGatherer {
 public:
  explicit SweepGatherer(const InletCase& c)
      : stop_(UnitConstants(c.unitSystem).stopVelocity),
        river_(c.riverFlow > 0.0),
        risen_(!river_) {}

  // Adds the step; true when the sweep ends after it.
  bool Add(const StepRecord& r) {
    SweepResult& o = out_;
    o.steps += 1;
    o.sweepArea.push_back(r.area);
    o.riverHead.push_back(r.head);
    o.peakVel.push_back(r.peak);
    o.ebbVel.push_back(r.ebb);
    o.equilVel.push_back(r.equil);
    o.ampRatio.push_back(r.ampRatio);
    o.converged.push_back(r.converged);
    o.carriesRiver.push_back(r.carries);
    o.stepEvaluations.push_back(r.rhs);
    o.states.push_back(r.state);
    if (!r.carries) return false;
    o.allConverged = o.allConverged && r.converged;
    o.periods += r.periods;
    o.rhsEvaluations += r.rhs;
    governing_.push_back(river_ ? std::max(r.peak, r.ebb) : r.peak);
    const std::size_t g = governing_.size();
    if (g >= 2 && governing_[g - 1] > governing_[g - 2]) risen_ = true;
    return risen_ && SweepStops(governing_.data(), static_cast<int>(g), stop_);
  }

  SweepResult Take() { return std::move(out_); }

 private:
  double stop_;
  bool river_;
  bool risen_;
  std::vector<double> governing_;
  SweepResult out_;
};

void CheckSweep(const InletCase& c, double areaScale) {
  if (!(std::isfinite(areaScale) && areaScale > 0.0)) {
    throw std::invalid_argument("sweep: areaScale must be positive");
  }
  InletCase trial = c;
  trial.area = areaScale;  // the case's own area is not used
  CheckNetwork(InletNetwork(trial));
}

}  // namespace

// The steady head K u^2 / 2g that drives the river flow through the channel; zero when the flow is
// zero, negative or NaN. With K = 2, u = 1 m/s and g = 9.81 m/s^2 it is 2 / 19.62, about 0.10 m.
// It grows at least as 1 / area^2 as the area shrinks.
double RiverHead(const InletCase& c) {
  if (!(c.riverFlow > 0.0)) return 0.0;
  const UnitValues units = UnitConstants(c.unitSystem);
  const ChannelConstants k = FormChannelConstants(InletChannel(c), units.g, units.frictionConst);
  const double u = c.riverFlow / c.area;
  return k.lossTotal * u * u / (2.0 * units.g);
}

double RiverShare(const InletCase& c) {
  if (!(c.riverFlow > 0.0)) return 0.0;
  const SeaLevel sea(c.sea);
  return c.riverFlow / (sea.Omega() * c.bayArea * sea.LevelScale());
}

// Must keep the same limit as StepSolver, including that a NaN head counts as carrying.
bool CarriesRiver(const InletCase& c) {
  return !(RiverHead(c) > 2.0 * SeaLevel(c.sea).LevelScale());
}

SweepResult RunSweep(const InletCase& c, double areaScale,
                     const SolverOptions& opt) {
  CheckSweep(c, areaScale);
  StepSolver solver(c, opt);
  SweepGatherer gather(c);
  int steps = 0;
  for (double factor = SweepStart; SweepGoesOn(factor, steps); factor = NextSweepFactor(factor)) {
    ++steps;
    if (gather.Add(solver.Solve(factor * areaScale))) break;
  }
  return gather.Take();
}

std::vector<std::size_t> SweepChunkStarts(std::size_t areas) {
  std::vector<std::size_t> starts;
  std::size_t size = 1;
  for (std::size_t i = 0; i < areas; i += size, size = std::min(2 * size, SweepChunk)) {
    starts.push_back(i);
  }
  starts.push_back(areas);
  return starts;
}

SweepResult RunSweepInChunks(const InletCase& c, double areaScale,
                             const ParallelFor& parallel, std::size_t chunksAtOnce,
                             const SolverOptions& opt) {
  CheckSweep(c, areaScale);
  std::vector<double> areas;
  for (double factor = SweepStart; SweepGoesOn(factor, static_cast<int>(areas.size()));
       factor = NextSweepFactor(factor))
    areas.push_back(factor * areaScale);
  const std::vector<std::size_t> starts = SweepChunkStarts(areas.size());
  const std::size_t chunks = starts.size() - 1;
  const std::size_t atOnce = std::min(std::max<std::size_t>(1, chunksAtOnce), chunks);
  SweepGatherer gather(c);
  if (atOnce <= 1) {
    // One chunk at a time (one core, or inside a study's pool): each step
    // gathered as it is solved, so that none past the stop is solved in
    // vain. A step depends only on the steps before it in its chunk, so
    // the bits are those of the whole chunk solved at once.
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      StepSolver solver(c, opt);
      for (std::size_t i = starts[chunk]; i < starts[chunk + 1]; ++i)
        if (gather.Add(solver.Solve(areas[i]))) return gather.Take();
    }
    return gather.Take();
  }
  // atOnce workers take the chunks in order, each the next one as soon as
  // it has finished its last (no wave waits for its slowest chunk: the
  // stiff first area runs beside the rest of the sweep); each finished
  // chunk is gathered in order, under the lock, as far as the chunks before
  // it are done. Once the stop rule has ended the sweep no chunk is begun,
  // and the chunks still running (all past the stop) end at their next step.
  std::vector<StepRecord> records(areas.size());
  std::vector<char> done(chunks, 0);
  std::mutex lock;
  std::size_t next = 0;      // the next chunk to hand out
  std::size_t gathered = 0;  // the chunks gathered, in order
  std::atomic<bool> stopped{false};
  const auto worker = [&](std::size_t) {
    for (;;) {
      std::size_t chunk = 0;
      {
        const std::lock_guard<std::mutex> hold(lock);
        if (stopped.load() || next == chunks) return;
        chunk = next++;
      }
      try {
        StepSolver solver(c, opt);
        for (std::size_t i = starts[chunk]; i < starts[chunk + 1] && !stopped.load(); ++i)
          records[i] = solver.Solve(areas[i]);
      } catch (...) {
        stopped.store(true);  // hand out nothing more; the pool passes it on
        throw;
      }
      const std::lock_guard<std::mutex> hold(lock);
      done[chunk] = 1;
      while (!stopped.load() && gathered < chunks && done[gathered] != 0) {
        for (std::size_t i = starts[gathered]; i < starts[gathered + 1]; ++i) {
          if (gather.Add(records[i])) {
            stopped.store(true);
            break;
          }
        }
        ++gathered;
      }
    }
  };
  parallel(atOnce, worker);
  return gather.Take();
}

}  // namespace zef::nl
