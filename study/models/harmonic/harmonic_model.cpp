#include "study/models/harmonic/harmonic_model.h"

#include <algorithm>
#include <cstddef>

#include "study/case/model_numbers.h"
#include "study/models/harmonic/harmonic_response.h"
#include "study/models/curve_series.h"
#include "study/models/library.h"
#include "study/models/refusals.h"
#include "study/models/trial_sweep.h"
#include "study/models/velocity_peaks.h"

namespace zef::study {

namespace {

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
    const double x = h.omega * (hours * SecondsPerHour);
    r.timeAxis[j] = hours;
    r.seaTide[j] = h.sea.Value(x);
    r.bayTide[j] = h.bay.Value(x);
    r.velocity[j] = h.velocity.Value(x);
  }
  r.figures = InletSectionFigures(h.sea, h.bay, h.velocity, c.bayArea);
  return r;
}

class Harmonic final : public Model {
 public:
  const char* Name() const override { return "harmonic"; }
  const char* Description() const override {
    return "the library's linearisation made consistent: the bay's second constituent at its "
           "own lag, the unit system's friction constant throughout, peaks of the continuous "
           "curves";
  }
  bool Linearised() const override { return true; }
  ModelCost Cost() const override { return ModelCost::Instant; }
  std::vector<Key> RefusedKeys() const override { return HarmonicTideOnly(); }
  std::vector<Figure> Figures() const override {
    return {Figure::FloodPeakVel, Figure::EbbPeakVel, Figure::TidalPrism,
            Figure::LagHighWater, Figure::BayRange,    Figure::SeaRange,
            Figure::RangeRatio};
  }

  SectionResult Section(const CaseInputs& in) const override {
    return SectionAt(in, in.area, Name());
  }

  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion criterion) const override {
    const HarmonicResponse h = HarmonicResponseAt(in, area);
    const InletCurveFigures k = InletFigures(h.sea, h.bay, h.velocity, in.bayArea);
    return {CriterionPeak(criterion, k.floodPeak, k.ebbPeak), h.equilVel};
  }

  TrialPeaks PeaksAt(const CaseInputs& in, double area) const override {
    const HarmonicResponse h = HarmonicResponseAt(in, area);
    const InletCurveFigures p = InletFigures(h.sea, h.bay, h.velocity, in.bayArea);
    return {p.floodPeak, p.ebbPeak, h.equilVel, true};
  }

  SweepResult Sweep(const CaseInputs& in) const override { return TrialSweep(in, *this); }

  bool CrossingIsSection() const override { return true; }

  SectionQuantities Quantities(const CaseInputs& in) const override {
    return FigureQuantities(Section(in));
  }

  PeriodSeries PeriodSeriesOf(const CaseInputs& in, int points) const override {
    const HarmonicResponse h = HarmonicResponseAt(in, in.area);
    return CurvePeriodSeries({h.omega, h.sea, h.bay, h.velocity}, in.period, points);
  }
};

}  // namespace

const Model& HarmonicModel() {
  static const Harmonic model;
  return model;
}

}  // namespace zef::study
