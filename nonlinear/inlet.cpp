#include "nonlinear/inlet.h"

#include <cmath>
#include <stdexcept>

#include "model/constants.h"
#include "model/sweep_rule.h"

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

SweepResult RunSweep(const InletCase& c, double areaScale,
                     const SolverOptions& opt) {
  if (!(std::isfinite(areaScale) && areaScale > 0.0)) {
    throw std::invalid_argument("sweep: areaScale must be positive");
  }
  const double stop = UnitConstants(c.unitSystem).stopVelocity;
  SweepResult out;
  InletCase trial = c;
  std::vector<double> state;
  double factor = SweepStart;
  while (SweepGoesOn(factor, out.steps)) {
    trial.area = factor * areaScale;
    const SectionResult s = EvaluateSection(trial, opt, state.empty() ? nullptr : &state);
    state = s.state;
    out.sweepArea.push_back(trial.area);
    out.peakVel.push_back(s.peakFloodVel);
    out.ebbVel.push_back(s.peakEbbVel);
    out.equilVel.push_back(s.equilVel);
    out.ampRatio.push_back(s.ampRatio);
    out.allConverged = out.allConverged && s.info.converged;
    out.periods += s.info.periods;
    out.rhsEvaluations += s.info.rhsEvaluations;
    factor = NextSweepFactor(factor);
    out.steps += 1;
    // The library's stop rule, on the flood peaks so far.
    if (SweepStops(out.peakVel.data(), out.steps, stop)) break;
  }
  return out;
}

}  // namespace zef::nl
