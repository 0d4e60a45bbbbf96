#include "study/models/harmonic/harmonic_model.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include <boost/math/constants/constants.hpp>

#include "study/models/equilibria.h"
#include "study/models/harmonic/harmonic_response.h"
#include "study/models/library.h"
#include "study/models/velocity_peaks.h"

namespace zef::study {

namespace {

struct Peaks {
  double flood;  // largest velocity into the bay
  double ebb;    // largest out of it, as a magnitude; 0 when it never ebbs
};

Peaks PeaksOf(const CurveFigures& velocity) {
  return {velocity.highest, std::max(0.0, -velocity.lowest)};
}

// The section at `area`: the library's record filled from the response.
SectionResult SectionAt(const CaseInputs& c, double area, const char* name) {
  const HarmonicResponse h = HarmonicResponseAt(c, area);
  SectionResult r;
  r.model = name;
  r.hydRadius = h.hydRadius;
  r.ampRatio = h.ampRatio;
  r.equilVel = h.equilVel;
  r.areaOut = area;
  // The time axis of the library's series, hours 0, 0.5, ..., 48; the
  // phase of each sample from its time in seconds.
  for (std::size_t j = 0; j < r.timeAxis.size(); ++j) {
    const double hours = static_cast<double>(j) * 0.5;
    const double x = h.omega * (hours * 3600.0);
    r.timeAxis[j] = hours;
    r.seaTide[j] = h.sea.Value(x);
    r.bayTide[j] = h.bay.Value(x);
    r.velocity[j] = h.velocity.Value(x);
  }
  const CurveFigures sea = Figures(h.sea), bay = Figures(h.bay);
  const Peaks peaks = PeaksOf(Figures(h.velocity));
  SectionFigures& f = r.figures;
  f.Set(Figure::FloodPeakVel, peaks.flood);
  f.Set(Figure::EbbPeakVel, peaks.ebb);
  // A u = bayArea d(bay)/dt: the flood volume is the bay area times the
  // bay's rises over the period.
  f.Set(Figure::TidalPrism, c.bayArea * bay.totalRise);
  double lag = (bay.highPhase - sea.highPhase) * boost::math::constants::radian<double>();
  if (lag > 180.0) lag -= 360.0;
  if (lag <= -180.0) lag += 360.0;
  f.Set(Figure::LagHighWater, lag);
  f.Set(Figure::BayRange, bay.highest - bay.lowest);
  f.Set(Figure::SeaRange, sea.highest - sea.lowest);
  return r;
}

class Harmonic final : public Model {
 public:
  const char* Name() const override { return "harmonic"; }

  SectionResult Section(const CaseInputs& in) const override {
    return SectionAt(in, in.area, Name());
  }

  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion criterion) const override {
    const HarmonicResponse h = HarmonicResponseAt(in, area);
    const Peaks p = PeaksOf(Figures(h.velocity));
    return {CriterionPeak(criterion, p.flood, p.ebb), h.equilVel};
  }

  // The library's trial areas and stop rule (model/sweep.h: factor
  // SweepStart, + SweepStep in double while not above SweepLimit, at most
  // MaxSweepSteps; stop after a step whose flood peak is below the stop
  // velocity and not above the previous one), on the continuous peaks.
  SweepResult Sweep(const CaseInputs& in) const override {
    SweepResult r;
    r.model = Name();
    const double stop = UnitConstants(in.unitSystem).stopVelocity;
    double factor = SweepStart;
    std::size_t k = 0;
    while (!(factor > SweepLimit) && k < static_cast<std::size_t>(MaxSweepSteps)) {
      const double area = factor * in.areaScale;
      const HarmonicResponse h = HarmonicResponseAt(in, area);
      const Peaks p = PeaksOf(Figures(h.velocity));
      r.sweepArea[k] = area;
      r.peakVel[k] = p.flood;
      r.ebbVel[k] = p.ebb;
      r.equilVel[k] = h.equilVel;
      factor = factor + SweepStep;
      ++k;
      if (p.flood < stop && k >= 2 && r.peakVel[k - 1] - r.peakVel[k - 2] <= 0.0) break;
    }
    r.steps = static_cast<int>(k);
    r.hasEbbVel = true;
    const std::vector<Equilibrium> eq =
        FindEquilibria(r.sweepArea.data(), r.peakVel.data(), r.equilVel.data(), k);
    r.crossingFound = !eq.empty();
    SectionResult s = SectionAt(in, r.crossingFound ? eq.back().area : r.sweepArea[k - 1],
                                Name());
    if (r.crossingFound) {
      r.crossArea = eq.back().area;
      r.crossVel = eq.back().velocity;
      r.ampRatio = s.ampRatio;
      r.seaTide = s.seaTide;
      r.bayTide = s.bayTide;
    }
    r.hydRadius = s.hydRadius;
    r.timeAxis = s.timeAxis;
    r.velocity = s.velocity;
    r.crossing = std::move(s);
    return r;
  }

  SectionQuantities Quantities(const CaseInputs& in) const override {
    const SectionResult s = Section(in);
    SectionQuantities q;
    q.Set(Quantity::AmpRatio, s.ampRatio);
    q.Set(Quantity::BayRange, *s.figures.Get(Figure::BayRange));
    q.Set(Quantity::PeakVel, FloodPeak(s.velocity));
    q.Set(Quantity::PeakFloodVel, *s.figures.Get(Figure::FloodPeakVel));
    q.Set(Quantity::PeakEbbVel, *s.figures.Get(Figure::EbbPeakVel));
    q.Set(Quantity::TidalPrism, *s.figures.Get(Figure::TidalPrism));
    q.Set(Quantity::LagHighWater, *s.figures.Get(Figure::LagHighWater));
    return q;
  }

  std::vector<CaseError> Refusals(const CaseInputs& in) const override {
    std::vector<CaseError> out;
    const std::string harmonicOnly =
        "needs the nonlinear model: the harmonic model takes the harmonic tide of " +
        std::string(KeyName(Key::TideAmp)) + " and " + KeyName(Key::TideAmp2) + " only";
    if (in.riverFlow != 0.0)
      out.push_back({KeyName(Key::RiverFlow),
                     "needs the nonlinear model: the harmonic model has no river flow"});
    if (!in.constituents.empty()) out.push_back({KeyName(Key::Constituent), harmonicOnly});
    if (!in.seaLevelFile.empty()) out.push_back({KeyName(Key::SeaLevelFile), harmonicOnly});
    return out;
  }
};

}  // namespace

const Model& HarmonicModel() {
  static const Harmonic model;
  return model;
}

}  // namespace zef::study
