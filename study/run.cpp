/*
 * Hands a case to the model and returns its result, with equilibria added only by RunSweep.
 */
#include "study/run.h"

#include <cstddef>

namespace zef::study {

SectionResult RunSection(const CaseInputs& inputs, const Model& model) {
  return model.Section(inputs);
}

SweepResult RunSweep(const CaseInputs& inputs, const Model& model) {
  SweepResult r = model.Sweep(inputs);
  // The search reads the curves the model has just filled, and steps keeps it from the unused
  // entries behind them.
  r.equilibria = FindEquilibria(r.sweepArea.data(), r.peakVel.data(),
                                r.equilVel.data(),
                                static_cast<std::size_t>(r.steps));
  return r;
}

SweepSummary RunSweepSummary(const CaseInputs& inputs, const Model& model) {
  return Summarize(model.Sweep(inputs));
}

}  // namespace zef::study
