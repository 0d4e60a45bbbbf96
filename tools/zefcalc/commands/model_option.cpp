#include "tools/zefcalc/commands/model_option.h"

#include <functional>
#include <utility>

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

// --model on `cmd`: its help and type, and `keep` given the models of a
// value once the registry has read it; a value it refuses throws.
void AddModelParse(CLI::App* cmd, ModelUse use,
                   std::function<void(std::vector<const study::Model*>)> keep) {
  const std::string command = cmd->get_name();
  cmd->add_option_function<std::string>(
         "--model",
         [use, command, keep = std::move(keep)](const std::string& value) {
           std::string problem;
           std::vector<const study::Model*> models = study::ParseModelList(value, problem);
           if (models.empty())
             throw CLI::ValidationError(
                 "--model", use == ModelUse::SideBySide && problem.rfind("unknown model", 0) == 0
                                ? problem +
                                      "; a list joins names with commas (linear,nonlinear, or both)"
                                : problem);
           if (models.size() > 1 && use != ModelUse::SideBySide)
             throw CLI::ValidationError("--model", command + " runs one model at a time, got " +
                                                       Quoted(value) + " (run it once for each)");
           keep(std::move(models));
         },
         Help(use))
      ->type_name(use == ModelUse::SideBySide ? "MODEL[,MODEL...]" : "MODEL");
}

}  // namespace

void AddModelOption(CLI::App* cmd, std::vector<const study::Model*>& models) {
  AddModelParse(cmd, ModelUse::SideBySide,
                [&models](std::vector<const study::Model*> given) { models = std::move(given); });
}

void AddModelOption(CLI::App* cmd, const study::Model*& model, ModelUse use) {
  AddModelParse(cmd, use,
                [&model](std::vector<const study::Model*> given) { model = given.front(); });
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
  // The fallback agrees with the default named in the option's help.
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
