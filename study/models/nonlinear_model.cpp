// The nonlinear inlet model behind the study's model interface: the case
// record as a nonlinear::InletCase, its section (EvaluateSection) and the
// curves of its sweep over the library's trial areas (RunSweepInChunks over
// the study's thread pool); the study finds the equilibria and evaluates
// the crossing as a section (RunSweep). The study adds no physics: every
// figure is the nonlinear model's own.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nonlinear/inlet.h"
#include "nonlinear/network_solve.h"
#include "study/case/physical_bounds.h"
#include "study/models/model.h"
#include "study/models/nonlinear_case.h"
#include "study/models/nonlinear_series.h"
#include "study/models/refusals.h"
#include "study/models/velocity_peaks.h"
#include "study/support/parallel.h"
#include "zefcalc.h"

namespace zef::study {

namespace {

// The nonlinear model's section in the study's record, King's coefficients
// with it (the inlet has inertia).
SectionResult FromSection(const nl::SectionResult& s) {
  return StudySection(s, NonlinearModel().Name(), true);
}

class Nonlinear final : public Model {
 public:
  const char* Name() const override { return "nonlinear"; }
  const char* Description() const override {
    return "quadratic friction and the channel's inertia, solved for the periodic state; it "
           "takes constituents, a sea-level record and a river flow";
  }
  bool Linearised() const override { return false; }
  ModelCost Cost() const override { return ModelCost::Iterative; }
  std::vector<Figure> Figures() const override {
    std::vector<Figure> all(ReportedFigures().begin(), ReportedFigures().end());
    return all;
  }
  // It takes every key, within the physical bounds its solver handles.
  std::vector<CaseError> Refusals(const CaseInputs& in) const override {
    std::vector<CaseError> out = RefusalsOf(in, *this);
    for (CaseError& e : PhysicalBoundErrors(in)) out.push_back(std::move(e));
    return out;
  }

  SectionResult Section(const CaseInputs& in) const override {
    return FromSection(nl::EvaluateSection(NonlinearInletCase(in, in.area)));
  }

  // The section's continuous peaks at that area, as every sweep step takes
  // them (from the extrema alone; RunSweep records peakFloodVel and
  // peakEbbVel).
  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion criterion) const override {
    const nl::SectionResult s = nl::EvaluatePeaks(NonlinearInletCase(in, area));
    return {CriterionPeak(criterion, s.peakFloodVel, s.peakEbbVel), s.equilVel};
  }

  // PeakAt solved from the sweep's periodic states at the bracket's two
  // trial areas, interpolated in log area (nl::StartBetween), rather than
  // from the linearised answer: fewer periods, the same periodic state to
  // the solver's tolerance (the refined areas within 3e-12 of PeakAt's on
  // the typical, weakly damped and river cases).
  PeakPoint PeakBetween(const CaseInputs& in, double area, Criterion criterion,
                        const SweepResult& sweep, std::size_t lower) const override {
    const std::vector<std::vector<double>>& states = sweep.stepStates;
    if (lower + 1 >= states.size()) return PeakAt(in, area, criterion);
    const std::vector<double> start =
        nl::StartBetween(area, sweep.sweepArea[lower], states[lower], sweep.sweepArea[lower + 1],
                         states[lower + 1]);
    if (start.empty()) return PeakAt(in, area, criterion);
    // The stepper chosen by the neighbours' larger peak, as a sweep step
    // from a prediction chooses it (no linearised answer formed); the
    // solver's own options (its loose first periods: measured, 14 % fewer
    // instructions for the typical inlet's refinement than without).
    nl::SweepContext near;
    near.peakVelocity.assign(1, std::max({sweep.peakVel[lower], sweep.ebbVel[lower],
                                          sweep.peakVel[lower + 1], sweep.ebbVel[lower + 1]}));
    const nl::InletCase c = NonlinearInletCase(in, area);
    const nl::SectionResult s =
        nl::SectionFromNetwork(c, nl::SolveNetworkPeaks(nl::InletNetwork(c), {}, &start, &near));
    return {CriterionPeak(criterion, s.peakFloodVel, s.peakEbbVel), s.equilVel};
  }

  SweepResult Sweep(const CaseInputs& in) const override {
    const nl::InletCase c = NonlinearInletCase(in, in.areaScale);
    // The areas in chunks over the study's thread pool: the same bits for
    // any number of threads and of chunks at once. Inside a pool (a batch,
    // an uncertainty study) the chunks run one at a time on the calling
    // thread, so that none is solved in vain past the stop.
    const nl::ParallelFor pool = [](std::size_t count,
                                    const std::function<void(std::size_t)>& body) {
      ParallelFor(count, 0, body);
    };
    const std::size_t atOnce = InsideParallelFor() ? 1 : ResolveThreads(0);
    const nl::SweepResult sw = nl::RunSweepInChunks(c, in.areaScale, pool, atOnce);
    SweepResult r;
    r.model = Name();
    const std::size_t k = static_cast<std::size_t>(sw.steps);
    r.steps = sw.steps;
    for (std::size_t i = 0; i < k && i < r.sweepArea.size(); ++i) {
      r.sweepArea[i] = sw.sweepArea[i];
      r.peakVel[i] = sw.peakVel[i];
      r.ebbVel[i] = sw.ebbVel[i];
      r.equilVel[i] = sw.equilVel[i];
    }
    r.hasEbbVel = true;
    r.stepsConverged = sw.allConverged;
    r.stepConverged = sw.converged;
    r.carriesRiver = sw.carriesRiver;
    r.riverHead = sw.riverHead;
    r.stepStates = sw.states;
    while (static_cast<std::size_t>(r.firstCarryingStep) < k &&
           !sw.carriesRiver[static_cast<std::size_t>(r.firstCarryingStep)])
      ++r.firstCarryingStep;
    return r;
  }

  bool CrossingIsSection() const override { return true; }

  // The measurable figures are the section's own: its ampRatio is the main
  // constituent's amplitude ratio (Fourier analysis over the period), the
  // continuous figures come from its periodic state,
  // and peakVel is the largest half-hourly sample as the library takes it.
  SectionQuantities Quantities(const CaseInputs& in) const override {
    return FigureQuantities(Section(in));
  }

  // One period of the section's periodic state on the dense output; a tide
  // that does not repeat has none, and gives its sampled series.
  PeriodSeries PeriodSeriesOf(const CaseInputs& in, int points) const override {
    CheckPointsPerPeriod(points);
    const nl::InletCase c = NonlinearInletCase(in, in.area);
    const nl::SectionResult s = nl::EvaluateSection(c);
    if (std::optional<PeriodSeries> series = NonlinearPeriodSeries(c, s, points)) return *series;
    return SampledPeriodSeries(FromSection(s), in.period);
  }
};

}  // namespace

const Model& NonlinearModel() {
  static const Nonlinear model;
  return model;
}

}  // namespace zef::study
