#include "study/runs/run.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "study/case/case_error.h"
#include "study/models/refined_equilibria.h"

namespace zef::study {

namespace {

// The crossing of the criterion's curve: for a model whose crossing is its
// section, the section at the last equilibrium (at the last trial area
// when there is none), evaluated once; for a model whose sweep gave the
// flood's crossing, that one again for another criterion.
void Cross(const CaseInputs& inputs, const Model& model, SweepResult& r) {
  const bool found = !r.equilibria.empty();
  if (r.steps <= 0) return;
  if (!model.CrossingIsSection() &&
      (r.criterion == Criterion::Flood || (!found && !r.crossingFound)))
    return;
  const std::size_t last = static_cast<std::size_t>(r.steps) - 1;
  CaseInputs at = inputs;
  at.area = found ? r.equilibria.back().area : r.sweepArea[last];
  SetCrossing(r, found ? &r.equilibria.back() : nullptr, model.Section(at),
              model.CrossingIsSection() || r.crossing.has_value());
}

}  // namespace

SectionResult RunSection(const CaseInputs& inputs, const Model& model) {
  return model.Section(inputs);
}

SweepResult RunSweep(const CaseInputs& inputs, const Model& model, Criterion criterion,
                     Refine refine) {
  return SweepByCriterion(inputs, model, model.Sweep(inputs), criterion, refine);
}

SweepResult SweepByCriterion(const CaseInputs& inputs, const Model& model, SweepResult sweep,
                             Criterion criterion, Refine refine) {
  SweepResult r = std::move(sweep);
  r.criterion = criterion;
  if (criterion != Criterion::Flood && !model.AddEbbPeaks(inputs, r))
    throw std::invalid_argument(std::string("criterion ") + CriterionName(criterion) +
                                ": the model gives no ebb peaks");
  const SweepArray v = CriterionVelocity(r);
  r.equilibria = FindEquilibriaFrom(r.sweepArea.data(), v.data(), r.equilVel.data(),
                                    static_cast<std::size_t>(r.steps),
                                    static_cast<std::size_t>(r.firstCarryingStep));
  Cross(inputs, model, r);
  if (refine == Refine::Yes) RefineEquilibria(inputs, model, criterion, r, r.equilibria);
  return r;
}

SweepSummary RunSweepSummary(const CaseInputs& inputs, const Model& model,
                             Criterion criterion) {
  if (criterion == Criterion::Flood && !model.CrossingIsSection())
    return Summarize(model.Sweep(inputs));
  return Summarize(RunSweep(inputs, model, criterion, Refine::No));
}

std::string Refusals(const CaseInputs& inputs, const Model& model) {
  return JoinErrors(model.Refusals(inputs));
}

}  // namespace zef::study
