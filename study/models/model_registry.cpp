#include "study/models/model_registry.h"

#include <algorithm>

#include "study/case/case_error.h"
#include "study/models/harmonic/harmonic_model.h"
#include "study/models/keulegan/keulegan_model.h"

namespace zef::study {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

const std::vector<const Model*>& AllModels() {
  // The registered models: one line per model, in the order of help texts.
  static const std::vector<const Model*> models = {
      &LinearModel(),
      &HarmonicModel(),
      &NonlinearModel(),
      &KeuleganModel(),
  };
  return models;
}

const Model& DefaultModel() { return LinearModel(); }

const Model* ModelByName(std::string_view name, std::string& problem) {
  for (const Model* m : AllModels())
    if (name == m->Name()) return m;
  problem = "unknown model \"" + ForMessage(name) + "\" (use " + ModelChoices() + ")";
  return nullptr;
}

std::vector<const Model*> ParseModelList(std::string_view text, std::string& problem) {
  std::vector<const Model*> out;
  std::string_view rest = text;
  while (true) {
    // Without a further comma, npos makes substr take all the rest. "linear," leaves an empty last
    // name, which is refused.
    const std::size_t comma = rest.find(',');
    const std::string_view name = Trimmed(rest.substr(0, comma));
    if (name.empty()) {
      problem = "no model named (use " + ModelChoices() + ", or a list of them separated by "
                "commas)";
      return {};
    }
    std::vector<const Model*> named;
    if (name == "both") {
      named = {&LinearModel(), &NonlinearModel()};
    } else if (const Model* m = ModelByName(name, problem)) {
      named = {m};
    } else {
      return {};
    }
    for (const Model* m : named) {
      // Models are compared by address, as each is one object; "both,linear" fails here because
      // "both" already added linear.
      if (std::find(out.begin(), out.end(), m) != out.end()) {
        problem = std::string("model \"") + m->Name() + "\" listed twice";
        return {};
      }
      out.push_back(m);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::string OfModel(const char* model, const char* lead) {
  // The string_view makes this compare the text, not the pointers.
  if (std::string_view(model) == DefaultModel().Name()) return "";
  return lead + std::string(model) + " model";
}

std::string ModelNames() {
  std::string s;
  for (const Model* m : AllModels()) s += (s.empty() ? "" : ", ") + std::string(m->Name());
  return s;
}

std::string ModelChoices() {
  const std::vector<const Model*>& all = AllModels();
  std::string s;
  // The first entry is tested before the last, so a lone name gets no " or "; three read "a, b or
  // c".
  for (std::size_t i = 0; i < all.size(); ++i)
    s += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + std::string(all[i]->Name());
  return s;
}

}  // namespace zef::study
