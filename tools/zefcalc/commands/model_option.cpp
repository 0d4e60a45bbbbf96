#include "tools/zefcalc/commands/model_option.h"

#include "study/case/keys.h"
#include "study/models/model_registry.h"
#include "tools/zefcalc/commands/option_values.h"

namespace zef::cli {

namespace {

// Every registered model with its own line: "linear (the default): the
// library's ...; harmonic: ...".
std::string Help(ModelUse use) {
  std::string names;
  for (const study::Model* m : study::AllModels())
    names += (names.empty() ? "" : "; ") + std::string(m->Name()) +
             (m == &study::DefaultModel() ? " (the default)" : "") + ": " + m->Description();
  names = "one of " + study::ModelChoices() + " (" + names + ")";
  switch (use) {
    case ModelUse::SideBySide:
      return "Model of the inlet: " + names +
             "; a list such as linear,nonlinear runs each and puts them side by side (both: "
             "linear,nonlinear)";
    case ModelUse::One:
      return "Model of the inlet: " + names;
    case ModelUse::EveryRow:
      break;
  }
  return "Model of every row: " + names +
         "; without it a column 'model' may choose it row by row";
}

}  // namespace

std::vector<ModelChoice> ParseModels(const std::string& text, std::string& problem) {
  std::vector<ModelChoice> models;
  for (const study::Model* m : study::ParseModelList(text, problem))
    models.push_back({m->Name(), m});
  return models;
}

std::vector<const study::Model*> ModelsOf(const std::string& text) {
  std::string problem;
  std::vector<const study::Model*> models;
  for (const ModelChoice& c : ParseModels(text, problem)) models.push_back(c.model);
  if (models.empty()) models.push_back(&study::DefaultModel());
  return models;
}

ModelChoice FirstModelOf(const std::string& text) {
  std::string problem;
  const std::vector<ModelChoice> models = ParseModels(text, problem);
  if (models.empty()) return {study::DefaultModel().Name(), &study::DefaultModel()};
  return models.front();
}

void AddModelOption(CLI::App* cmd, std::string& model, ModelUse use) {
  const std::string command = cmd->get_name();
  cmd->add_option("--model", model, Help(use))
      ->type_name(use == ModelUse::SideBySide ? "MODEL[,MODEL...]" : "MODEL")
      ->check(CLI::Validator(
          [use, command](std::string& value) -> std::string {
            std::string problem;
            const std::vector<ModelChoice> models = ParseModels(value, problem);
            if (models.empty())
              return use == ModelUse::SideBySide && problem.rfind("unknown model", 0) == 0
                         ? problem + "; a list joins names with commas (linear,nonlinear, or both)"
                         : problem;
            if (models.size() > 1 && use != ModelUse::SideBySide)
              return command + " runs one model at a time, got " + Quoted(value) +
                     " (run it once for each)";
            return {};
          },
          ""));
}

void AddCriterionOption(CLI::App* cmd, std::string& criterion) {
  cmd->add_option("--criterion", criterion,
                  "Velocity the equilibria are found from: flood (the peak into the "
                  "bay, the library's, the default), ebb (the peak out of it) or max "
                  "(the larger of the two at each trial area)")
      ->type_name("CRITERION")
      ->check(OneOf({"flood", "ebb", "max"}));
}

void AddThreadsOption(CLI::App* cmd, unsigned& threads) {
  cmd->add_option("--threads", threads, "Worker threads, 1 to 1024 (default: every core)")
      ->type_name("N")
      ->check(IntegerFrom(1, 1024));
}

study::Criterion CriterionOf(const std::string& name) {
  return study::CriterionFromName(name).value_or(study::Criterion::Flood);
}

std::string NonlinearKeysHelp() {
  using study::Key;
  using study::KeyName;
  // The models that take the keys the default refuses.
  std::string takers;
  for (const study::Model* m : study::AllModels())
    if (m->Takes(Key::RiverFlow) && m->Takes(Key::Constituent))
      takers += (takers.empty() ? "" : " or ") + std::string(m->Name());
  return "; with --model " + takers + " also " + KeyName(Key::RiverFlow) +
         ", [[" + KeyName(Key::Constituent) + "]] tables of amplitude, period and phase (instead of " +
         KeyName(Key::TideAmp) + " and " + KeyName(Key::TideAmp2) + ") with " +
         KeyName(Key::Duration) + ", or " + KeyName(Key::SeaLevelFile) +
         " (a CSV file of time [s] and level)";
}

}  // namespace zef::cli
