#include "tools/zefcalc/commands/model_runs.h"

#include <optional>
#include <stdexcept>

#include "study/models/convention_warnings.h"
#include "study/models/finite_answer.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/models/model_registry.h"
#include "study/models/refusals.h"
#include "study/runs/run.h"
#include "tools/zefcalc/commands/case_loading.h"
#include "tools/zefcalc/commands/model_option.h"
#include "tools/zefcalc/output/report.h"

namespace zef::cli {

namespace {

// " (run it with --model nonlinear)": a model that takes the refused key
// and the whole case (ModelToRunInstead); "" when there is none.
std::string TakerHint(const study::CaseError& e, const study::Model& model,
                      const study::CaseInputs& inputs) {
  const study::Model* other = study::ModelToRunInstead(e, model, inputs);
  return other != nullptr ? std::string(" (run it with --model ") + other->Name() + ")"
                          : std::string();
}

// Says what a model refuses of the case; true when it refuses nothing.
bool Accepted(const study::Model& model, const study::CaseInputs& inputs,
              const std::string& caseName) {
  const std::vector<study::CaseError> refused = model.Refusals(inputs);
  for (const study::CaseError& e : refused)
    Complain(caseName + ": " + e.Text() + TakerHint(e, model, inputs));
  return refused.empty();
}

void WarnIfNotConverged(bool converged, const char* model, const char* what,
                        const std::string& caseName) {
  if (converged) return;
  Complain("warning: " + caseName + ": the " + model +
           " model did not find the periodic state to its tolerance " + what +
           "; the figures are less accurate than stated");
}

// Each model's run of the case through `run`, `notFinite` and `converged`.
template <typename Result, typename Run, typename NotFinite, typename IsConverged>
std::optional<std::vector<Result>> RunModels(const CaseOptions& o,
                                             const study::CaseInputs& inputs, int& rc,
                                             Run run, NotFinite notFinite,
                                             IsConverged converged, const char* where,
                                             const std::optional<study::ConventionQuery>& use) {
  const std::string name = CaseName(o);
  const std::vector<const study::Model*>& models = o.models;
  bool accepted = true;
  for (const study::Model* m : models) accepted = Accepted(*m, inputs, name) && accepted;
  if (!accepted) {
    rc = ExitBadInput;
    return std::nullopt;
  }
  if (use)
    for (const study::Model* m : models) WarnOfConventions(inputs, *m, *use, name);
  std::vector<Result> results;
  for (const study::Model* m : models) {
    try {
      results.push_back(run(*m));
    } catch (const std::invalid_argument& e) {
      Complain(name + ": " + e.what());
      rc = ExitBadInput;
      return std::nullopt;
    }
    if (const std::string why = notFinite(inputs, results.back()); !why.empty()) {
      Complain(name + (models.size() > 1 ? std::string(" (") + study::ModelName(results.back()) +
                                               " model)"
                                         : std::string()) +
               ": " + why);
      rc = ExitBadInput;
      return std::nullopt;
    }
    WarnIfNotConverged(converged(results.back()), study::ModelName(results.back()), where, name);
  }
  return results;
}

}  // namespace

void WarnOfConventions(const study::CaseInputs& inputs, const study::Model& model,
                       const study::ConventionQuery& use, const std::string& caseName) {
  for (const std::string& w :
       study::ConventionWarnings(inputs, model, use, study::ModelSpelling::Tool))
    Complain("warning: " + caseName + ": " + w);
}

std::optional<std::vector<study::SectionResult>> RunSections(
    const CaseOptions& o, const study::CaseInputs& inputs, int& rc) {
  return RunModels<study::SectionResult>(
      o, inputs, rc, [&](const study::Model& m) { return study::RunSection(inputs, m); },
      study::SectionNotFinite,
      [](const study::SectionResult& r) { return study::Converged(r); }, "for the section",
      study::ConventionQuery{study::ConventionUse::Section, study::Criterion::Flood, {}});
}

std::optional<std::vector<study::SweepResult>> RunSweeps(
    const CaseOptions& o, const study::CaseInputs& inputs, int& rc) {
  const study::Criterion criterion = CriterionOf(o.criterion);
  return RunModels<study::SweepResult>(
      o, inputs, rc,
      [&](const study::Model& m) { return study::RunSweep(inputs, m, criterion); },
      study::SweepNotFinite, [](const study::SweepResult& r) { return study::Converged(r); },
      "at one or more trial areas or at the crossing",
      std::nullopt);  // a sweep's reading carries its convention warnings
}

}  // namespace zef::cli
