#include "nonlinear/inlet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/sweep_rule.h"
#include "nonlinear/sea_tide.h"

namespace zef::nl {

Network InletNetwork(const InletCase& c) {
  Network net;
  net.unitSystem = c.unitSystem;
  net.prism = c.prism;
  net.sea = c.sea;
  net.basins.push_back({c.bayArea, c.riverFlow});
  Channel ch;
  ch.area = c.area;
  ch.perimeter = c.perimeter;
  ch.length = c.channelLength;
  ch.manningN = c.manningN;
  ch.lossEntry = c.lossEntry;
  ch.lossExit = c.lossExit;
  ch.from = Sea;
  ch.to = 0;
  net.channels.push_back(ch);
  return net;
}

SectionResult SectionFromNetwork(const InletCase& c, const NetworkResult& r) {
  SectionResult s;
  const ChannelResult& ch = r.channels.at(0);
  const BasinResult& b = r.basins.at(0);
  s.area = c.area;
  s.ampRatio = b.ampRatio;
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

namespace {

// The predicted periodic state at log area `at` from the converged states
// of the steps just before (up to four, consecutive): the Lagrange
// polynomial through them, cubic with four.
std::vector<double> Predict(const std::vector<double>& logArea,
                            const std::vector<std::vector<double>>& states,
                            double at) {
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
                     const std::vector<double>* start) {
  return SectionFromNetwork(c, SolveNetworkPeaks(InletNetwork(c), opt, start));
}

}  // namespace

double RiverHead(const InletCase& c) {
  if (!(c.riverFlow > 0.0)) return 0.0;
  const UnitValues units = UnitConstants(c.unitSystem);
  Channel ch;
  ch.area = c.area;
  ch.perimeter = c.perimeter;
  ch.length = c.channelLength;
  ch.manningN = c.manningN;
  ch.lossEntry = c.lossEntry;
  ch.lossExit = c.lossExit;
  const ChannelConstants k = FormChannelConstants(ch, units.g, units.frictionConst);
  const double u = c.riverFlow / c.area;
  return k.lossTotal * u * u / (2.0 * units.g);
}

bool CarriesRiver(const InletCase& c) {
  return !(RiverHead(c) > 2.0 * SeaLevel(c.sea).LevelScale());
}

SweepResult RunSweep(const InletCase& c, double areaScale,
                     const SolverOptions& opt) {
  if (!(std::isfinite(areaScale) && areaScale > 0.0)) {
    throw std::invalid_argument("sweep: areaScale must be positive");
  }
  InletCase trial = c;
  trial.area = areaScale;  // the case's own area is not used
  CheckNetwork(InletNetwork(trial));
  const double stop = UnitConstants(c.unitSystem).stopVelocity;
  const double T = c.sea.period;
  const auto relation = SelectAreaPrism(c.unitSystem, c.prism.relationSet,
                                        c.prism.prismCoef, c.prism.prismExp);
  const double levelLimit = 2.0 * SeaLevel(c.sea).LevelScale();
  SweepResult out;
  // The converged states of the last steps (up to four, consecutive) and
  // their log areas, for the predictor.
  std::vector<std::vector<double>> history;
  std::vector<double> historyLog;
  // From a prediction the start is near: no loose periods.
  SolverOptions near = opt;
  near.looseTol = 0.0;
  // The stop rule reads the steps that carry the river; with a river, the
  // larger of the two peaks, and only once it has risen.
  const bool river = c.riverFlow > 0.0;
  bool risen = !river;
  std::vector<double> governing;
  double factor = SweepStart;
  while (SweepGoesOn(factor, out.steps)) {
    trial.area = factor * areaScale;
    factor = NextSweepFactor(factor);
    out.steps += 1;
    out.sweepArea.push_back(trial.area);
    const double head = RiverHead(trial);
    out.riverHead.push_back(head);
    if (head > levelLimit) {
      history.clear();
      historyLog.clear();
      out.peakVel.push_back(0.0);
      out.ebbVel.push_back(trial.riverFlow / trial.area);
      out.equilVel.push_back(EquilibriumVelocity(trial.area, T, relation));
      out.ampRatio.push_back(0.0);
      out.converged.push_back(false);
      out.carriesRiver.push_back(false);
      out.stepEvaluations.push_back(0);
      continue;
    }
    std::vector<double> start;
    if (!history.empty()) start = Predict(historyLog, history, std::log(trial.area));
    SectionResult s = StepAt(trial, start.empty() ? opt : near, start.empty() ? nullptr : &start);
    if (!s.info.converged && !start.empty()) {
      // Not from this neighbour: from the linearised answer.
      const SolveInfo first = s.info;
      s = StepAt(trial, opt, nullptr);
      s.info.periods += first.periods;
      s.info.rhsEvaluations += first.rhsEvaluations;
    }
    if (s.info.converged) {
      if (history.size() == 4) {
        history.erase(history.begin());
        historyLog.erase(historyLog.begin());
      }
      history.push_back(s.state);
      historyLog.push_back(std::log(trial.area));
    } else {
      history.clear();
      historyLog.clear();
    }
    out.peakVel.push_back(s.peakFloodVel);
    out.ebbVel.push_back(s.peakEbbVel);
    out.equilVel.push_back(s.equilVel);
    out.ampRatio.push_back(s.ampRatio);
    out.converged.push_back(s.info.converged);
    out.carriesRiver.push_back(true);
    out.allConverged = out.allConverged && s.info.converged;
    out.periods += s.info.periods;
    out.rhsEvaluations += s.info.rhsEvaluations;
    out.stepEvaluations.push_back(s.info.rhsEvaluations);
    governing.push_back(river ? std::max(s.peakFloodVel, s.peakEbbVel) : s.peakFloodVel);
    const std::size_t g = governing.size();
    if (g >= 2 && governing[g - 1] > governing[g - 2]) risen = true;
    // The library's stop rule, on the governing peaks of the steps that
    // carry the river.
    if (risen && SweepStops(governing.data(), static_cast<int>(g), stop)) break;
  }
  return out;
}

}  // namespace zef::nl
