// The runs of the models a section or sweep command names (model_option.h):
// the models' refusals of a case, and what a model's solve reports besides
// its figures (a case it cannot solve after all, a result that is not
// finite, a periodic state not found to the tolerance), each said on
// standard error.
#ifndef ZEFCALC_TOOLS_ZEFCALC_MODEL_RUNS_H
#define ZEFCALC_TOOLS_ZEFCALC_MODEL_RUNS_H

#include <optional>
#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/models/convention_warnings.h"
#include "study/models/criterion.h"
#include "study/models/model.h"
#include "study/models/results.h"
#include "tools/zefcalc/commands/commands.h"

namespace zef::cli {

// WarnOfConventions - says on standard error, once each, where the
// library's conventions decide the answer of this use of the model
// (study/models/convention_warnings.h).
void WarnOfConventions(const study::CaseInputs& inputs, const study::Model& model,
                       const study::ConventionQuery& use, const std::string& caseName);

// RunSections / RunSweeps - each model's section or sweep of the case, in
// the order of o.models. nullopt with `rc` ExitBadInput after
// saying why, when a model refuses an input of the case (riverFlow for the
// linear one, say), throws std::invalid_argument, or has no finite answer.
// A nonlinear result whose periodic state was not found to the tolerance is
// returned, with a warning. RunSections warns where the library's
// conventions decide the section; a sweep's reading carries those warnings
// (study::Reading::warnings) and the sweep command prints them.
std::optional<std::vector<study::SectionResult>> RunSections(
    const CaseOptions& o, const study::CaseInputs& inputs, int& rc);
std::optional<std::vector<study::SweepResult>> RunSweeps(
    const CaseOptions& o, const study::CaseInputs& inputs, int& rc);

}  // namespace zef::cli

#endif
