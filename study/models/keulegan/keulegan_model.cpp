#include "study/models/keulegan/keulegan_model.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "study/case/model_numbers.h"
#include "study/models/keulegan/keulegan_inlet.h"
#include "study/models/nonlinear_case.h"
#include "study/models/velocity_peaks.h"
#include "study/support/parallel.h"

namespace zef::study {

namespace {

constexpr const char* Named = "keulegan";

// The section in the study's record, each figure under its one name.
SectionResult FromSection(const nl::SectionResult& s) {
  SectionResult r;
  r.model = Named;
  r.hydRadius = s.hydRadius;
  r.ampRatio = s.mainAmpRatio;
  r.equilVel = s.equilVel;
  r.areaOut = s.area;
  r.timeAxis = s.timeAxis;
  r.seaTide = s.seaTide;
  r.bayTide = s.bayTide;
  r.velocity = s.velocity;
  SectionFigures& f = r.figures;
  f.Set(Figure::FloodPeakVel, s.peakFloodVel);
  f.Set(Figure::EbbPeakVel, s.peakEbbVel);
  f.Set(Figure::TidalPrism, s.tidalPrism);
  f.Set(Figure::LagHighWater, s.lagHighWater);
  f.Set(Figure::KeuleganK, s.keuleganK);
  f.Set(Figure::BayRange, s.bayRange);
  f.Set(Figure::SeaRange, s.seaRange);
  f.Set(Figure::RangeRatio, s.ampRatio);
  f.Set(Figure::MeanBayLevel, s.meanBayLevel);
  f.Set(Figure::MeanVelocity, s.meanVelocity);
  if (s.riverFlow != 0.0) f.Set(Figure::RiverFlow, s.riverFlow);
  f.converged = s.info.converged;
  return r;
}

SectionResult SectionAt(const CaseInputs& in, double area) {
  return FromSection(KeuleganSection(NonlinearInletCase(in, area)));
}

class Keulegan final : public Model {
 public:
  const char* Name() const override { return Named; }
  const char* Description() const override {
    return "Keulegan's inlet without inertia: the head balancing the entrance, exit and "
           "friction losses, the bay's continuity with the river, in its periodic state";
  }
  bool Linearised() const override { return false; }
  ModelCost Cost() const override { return ModelCost::Iterative; }
  std::vector<Key> RefusedKeys() const override {
    return {Key::Constituent, Key::Duration, Key::SeaLevelFile};
  }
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

  // The library's trial areas and stop rule (model/sweep_rule.h, through
  // study/case/model_numbers.h), on the continuous flood peak. Each area's
  // periodic state is found on its own, so the areas are solved a batch at
  // a time over the study's thread pool (one at a time inside a pool that
  // already holds the cores), the same bits for any number of threads; at
  // most a batch less one is solved past the stop.
  SweepResult Sweep(const CaseInputs& in) const override {
    SweepResult r;
    r.model = Named;
    std::vector<double> areas;
    for (double factor = SweepStart; SweepGoesOn(factor, static_cast<int>(areas.size()));
         factor = NextSweepFactor(factor))
      areas.push_back(factor * in.areaScale);
    const std::size_t atOnce = InsideParallelFor() ? 1 : ResolveThreads(0);
    const double stop = StopVelocity(in.unitSystem);
    std::vector<nl::SectionResult> batch;
    std::size_t k = 0;
    bool converged = true, stopped = false;
    for (std::size_t start = 0; start < areas.size() && !stopped; start += atOnce) {
      const std::size_t count = std::min(atOnce, areas.size() - start);
      batch.assign(count, {});
      ParallelFor(count, 0, [&](std::size_t i) {
        batch[i] = KeuleganSection(NonlinearInletCase(in, areas[start + i]));
      });
      for (std::size_t i = 0; i < count && !stopped; ++i, ++k) {
        const nl::SectionResult& s = batch[i];
        r.sweepArea[k] = areas[start + i];
        r.peakVel[k] = s.peakFloodVel;
        r.ebbVel[k] = s.peakEbbVel;
        r.equilVel[k] = s.equilVel;
        converged = converged && s.info.converged;
        stopped = SweepStops(r.peakVel.data(), static_cast<int>(k + 1), stop);
      }
    }
    r.steps = static_cast<int>(k);
    r.hasEbbVel = true;
    r.stepsConverged = converged;
    return r;
  }

  bool CrossingIsSection() const override { return true; }

  SectionQuantities Quantities(const CaseInputs& in) const override {
    return FigureQuantities(Section(in));
  }
};

}  // namespace

const Model& KeuleganModel() {
  static const Keulegan model;
  return model;
}

}  // namespace zef::study
