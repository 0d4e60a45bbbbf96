/*
 * Runs one case through a model as a section, a full sweep or a sweep summary. A full sweep is
 * reworked in place: the criterion selects the peak-velocity curve, equilibria are sought on it,
 * and for a criterion other than flood the crossing is replaced to match. Each step reads what
 * earlier ones left in the result.
 */
#include "study/runs/run.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/case/case_error.h"
#include "study/models/refined_equilibria.h"

namespace zef::study {

namespace {

// The crossing of the criterion's curve in place of the flood curve's.
void CrossAgain(const CaseInputs& inputs, const Model& model, SweepResult& r) {
  const bool found = !r.equilibria.empty();
  // With neither an equilibrium nor an earlier crossing there is nothing to replace; zero steps
  // would make the subtraction below wrap.
  if ((!found && !r.crossingFound) || r.steps <= 0) return;
  const std::size_t last = static_cast<std::size_t>(r.steps) - 1;
  CaseInputs at = inputs;
  // The last equilibrium has the largest area; with none, the section is evaluated at the last
  // swept area.
  at.area = found ? r.equilibria.back().area : r.sweepArea[last];
  SetCrossing(r, found ? &r.equilibria.back() : nullptr, model.Section(at),
              r.crossing.has_value());
}

}  // namespace

SectionResult RunSection(const CaseInputs& inputs, const Model& model) {
  return model.Section(inputs);
}

SweepResult RunSweep(const CaseInputs& inputs, const Model& model, Criterion criterion,
                     Refine refine) {
  SweepResult r = model.Sweep(inputs);
  r.criterion = criterion;
  if (criterion != Criterion::Flood && !model.AddEbbPeaks(inputs, r))
    throw std::invalid_argument(std::string("criterion ") + CriterionName(criterion) +
                                ": the model gives no ebb peaks");
  // Needs the criterion and ebb peaks already stored, since only the result is passed.
  const SweepArray v = CriterionVelocity(r);
  r.equilibria = FindEquilibriaFrom(r.sweepArea.data(), v.data(), r.equilVel.data(),
                                    static_cast<std::size_t>(r.steps),
                                    static_cast<std::size_t>(r.firstCarryingStep));
  if (refine == Refine::Yes) RefineEquilibria(inputs, model, criterion, r.sweepArea, r.equilibria);
  if (criterion != Criterion::Flood) CrossAgain(inputs, model, r);
  return r;
}

SweepSummary RunSweepSummary(const CaseInputs& inputs, const Model& model,
                             Criterion criterion) {
  // Flood keeps the model's own crossing, so no equilibrium search runs here.
  if (criterion == Criterion::Flood) return Summarize(model.Sweep(inputs));
  return Summarize(RunSweep(inputs, model, criterion, Refine::No));
}

std::string Refusals(const CaseInputs& inputs, const Model& model) {
  return JoinErrors(model.Refusals(inputs));
}

}  // namespace zef::study
