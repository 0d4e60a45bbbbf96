#include "study/models/keulegan/keulegan_model.h"

#include <cstddef>
#include <vector>

#include "study/models/keulegan/keulegan_inlet.h"
#include "study/models/nonlinear_case.h"
#include "study/models/velocity_peaks.h"
#include "study/models/trial_sweep.h"

namespace zef::study {

namespace {

constexpr const char* Named = "keulegan";

// The section in the study's record: no King's coefficients, which describe
// an inlet with inertia.
SectionResult FromSection(const nl::SectionResult& s) { return StudySection(s, Named, false); }

SectionResult SectionAt(const CaseInputs& in, double area) {
  return FromSection(KeuleganSection(NonlinearInletCase(in, area)));
}

class Keulegan final : public Model {
 public:
  const char* Name() const override { return Named; }
  const char* Description() const override {
    return "Keulegan's inlet without inertia: the head balancing the entrance, exit and "
           "friction losses, the bay's continuity with the river, in its periodic state; it "
           "takes constituents, a sea-level record and a river flow";
  }
  bool Linearised() const override { return false; }
  ModelCost Cost() const override { return ModelCost::Iterative; }
  std::vector<Figure> Figures() const override {
    return {Figure::FloodPeakVel, Figure::EbbPeakVel,  Figure::TidalPrism,
            Figure::LagHighWater, Figure::KeuleganK,   Figure::BayRange,
            Figure::SeaRange,     Figure::RangeRatio,  Figure::MeanBayLevel,
            Figure::MeanVelocity, Figure::RiverFlow};
  }

  SectionResult Section(const CaseInputs& in) const override { return SectionAt(in, in.area); }

  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion criterion) const override {
    const nl::SectionResult s = KeuleganSection(NonlinearInletCase(in, area));
    return {CriterionPeak(criterion, s.peakFloodVel, s.peakEbbVel), s.equilVel};
  }

  TrialPeaks PeaksAt(const CaseInputs& in, double area) const override {
    const nl::SectionResult s = KeuleganSection(NonlinearInletCase(in, area));
    return {s.peakFloodVel, s.peakEbbVel, s.equilVel, s.info.converged};
  }

  // The study's sweep of trial areas, a batch at a time over its pool.
  SweepResult Sweep(const CaseInputs& in) const override { return TrialSweep(in, *this); }

  bool CrossingIsSection() const override { return true; }

  SectionQuantities Quantities(const CaseInputs& in) const override {
    return FigureQuantities(Section(in));
  }

  // One period of its periodic state on the integrator's dense output; a
  // tide that does not repeat has none, and gives its sampled series.
  PeriodSeries PeriodSeriesOf(const CaseInputs& in, int points) const override {
    CheckPointsPerPeriod(points);
    const nl::InletCase c = NonlinearInletCase(in, in.area);
    const nl::SectionResult s = KeuleganSection(c);
    if (s.state.empty()) return SampledPeriodSeries(FromSection(s), in.period);
    return KeuleganPeriodSeries(c, s.state[0], points);
  }
};

}  // namespace

const Model& KeuleganModel() {
  static const Keulegan model;
  return model;
}

}  // namespace zef::study
