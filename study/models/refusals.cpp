#include "study/models/refusals.h"

#include <optional>
#include <string>

#include "study/models/model.h"
#include "study/models/model_registry.h"

namespace zef::study {

namespace {

// "the nonlinear model", or "the nonlinear model or keulegan" when more
// take it: the first registered model that takes the key leads (no comma,
// so that a CSV cell holds the message unquoted).
std::string Takers(Key key) {
  std::string first, others;
  for (const Model* m : AllModels()) {
    if (!m->Takes(key)) continue;
    if (first.empty())
      first = m->Name();
    else
      others += " or " + std::string(m->Name());
  }
  if (first.empty()) return "a model that takes it";
  return "the " + first + " model" + others;
}

}  // namespace

std::vector<Key> HarmonicTideOnly() {
  return {Key::RiverFlow, Key::Constituent, Key::Duration, Key::SeaLevelFile};
}

bool KeyGiven(const CaseInputs& in, Key key) {
  switch (key) {
    case Key::RiverFlow: return in.riverFlow != 0.0;
    case Key::Constituent: return !in.constituents.empty();
    case Key::SeaLevelFile: return !in.seaLevelFile.empty();
    // Refused with the constituents it spans, under their key.
    case Key::Duration: return false;
    default: return true;
  }
}

std::vector<CaseError> RefusalsOf(const CaseInputs& inputs, const Model& model) {
  std::vector<CaseError> out;
  for (Key key : model.RefusedKeys()) {
    if (!KeyGiven(inputs, key)) continue;
    const std::string lead = "needs " + Takers(key) + ": the " + model.Name() + " model ";
    std::string why;
    switch (key) {
      case Key::RiverFlow: why = "has no river flow"; break;
      case Key::Constituent:
      case Key::SeaLevelFile:
      case Key::Duration:
        why = std::string("takes the harmonic tide of ") + KeyName(Key::TideAmp) + " and " +
              KeyName(Key::TideAmp2) + " only";
        break;
      default: why = "does not take it"; break;
    }
    out.push_back({KeyName(key), lead + why});
  }
  return out;
}

const Model* ModelToRunInstead(const CaseError& refusal, const Model& model,
                               const CaseInputs& inputs) {
  const std::optional<Key> key = KeyFromName(refusal.key);
  if (!key || model.Takes(*key)) return nullptr;
  for (const Model* m : AllModels())
    if (m != &model && m->Takes(*key) && m->Refusals(inputs).empty()) return m;
  return nullptr;
}

}  // namespace zef::study
