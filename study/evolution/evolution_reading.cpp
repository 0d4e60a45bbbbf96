#include "study/evolution/evolution_reading.h"

namespace zef::study {

Reading EvolutionReading(const EvolutionCase& c, const EvolutionPlan& plan, const Model& model,
                         ModelSpelling spelling) {
  ReadingOptions options;
  options.spelling = spelling;
  return ReadResult(c.inputs, plan.sweep, model, options);
}

std::string CannotEvolve(const Reading& reading) {
  if (reading.resolved) return {};
  return "the sweep of the case cannot carry an evolution: " + reading.verdict;
}

}  // namespace zef::study
