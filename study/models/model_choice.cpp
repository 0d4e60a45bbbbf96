/*
 * Looks a model up by name and, when the lookup gives null, writes the reason into the caller's
 * string.
 */
#include "study/models/model_choice.h"

#include "study/case/case_error.h"

namespace zef::study {

const char* ModelNames() { return "linear, nonlinear"; }

const Model* ModelByName(std::string_view name, std::string& problem) {
  if (const Model* m = ModelFromName(name)) return m;
  problem = "unknown model \"" + ForMessage(name) + "\" (use " + ModelChoices() + ")";
  return nullptr;
}

}  // namespace zef::study
