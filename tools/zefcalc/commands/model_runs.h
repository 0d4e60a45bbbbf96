// Which model a command runs, and the runs themselves: the --model and
// --criterion options, the models' refusals of a case, and what a model's
// solve reports besides its figures (a case it cannot solve after all, a
// result that is not finite, a periodic state not found to the tolerance),
// each said on standard error.
#ifndef ZEFCALC_TOOLS_ZEFCALC_MODEL_RUNS_H
#define ZEFCALC_TOOLS_ZEFCALC_MODEL_RUNS_H

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "study/case/case_inputs.h"
#include "study/models/convention_warnings.h"
#include "study/models/criterion.h"
#include "study/models/model.h"
#include "study/models/results.h"
#include "tools/zefcalc/commands/options.h"

namespace zef::cli {

// --model linear|nonlinear (and both where `both`), --criterion
// flood|ebb|max.
void AddModelOption(CLI::App* cmd, std::string& model, bool both);
void AddCriterionOption(CLI::App* cmd, std::string& criterion);

// The nonlinear model's keys for a subcommand's help: "; with --model
// nonlinear also riverFlow, ...".
std::string NonlinearKeysHelp();

// The models of a --model value, in output order: linear, nonlinear, or
// both (linear first).
std::vector<const study::Model*> ModelsOf(const std::string& name);

// The criterion of a --criterion value (already one of the three).
study::Criterion CriterionOf(const std::string& name);

// WarnOfConventions - says on standard error, once each, where the
// library's conventions decide the answer of this use of the model
// (study/models/convention_warnings.h).
void WarnOfConventions(const study::CaseInputs& inputs, const study::Model& model,
                       const study::ConventionQuery& use, const std::string& caseName);

// RunSections / RunSweeps - each model's section or sweep of the case, in
// the order of ModelsOf(o.model). nullopt with `rc` ExitBadInput after
// saying why, when a model refuses an input of the case (riverFlow for the
// linear one, say), throws std::invalid_argument, or has no finite answer.
// A nonlinear result whose periodic state was not found to the tolerance is
// returned, with a warning.
std::optional<std::vector<study::SectionResult>> RunSections(
    const CaseOptions& o, const study::CaseInputs& inputs, int& rc);
std::optional<std::vector<study::SweepResult>> RunSweeps(
    const CaseOptions& o, const study::CaseInputs& inputs, int& rc);

}  // namespace zef::cli

#endif
