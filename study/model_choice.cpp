#include "study/model_choice.h"

#include "study/case_error.h"

namespace zef::study {

const char* ModelNames() { return "linear, nonlinear"; }

const Model* ModelByName(std::string_view name, std::string& problem) {
  if (name == "linear") return &LinearModel();
  if (name == "nonlinear") {
    // The lumped nonlinear inlet model is not yet behind study::Model.
    problem = "the nonlinear model is not available yet (use linear)";
    return nullptr;
  }
  problem = "unknown model \"" + ForMessage(name) + "\" (use linear or nonlinear)";
  return nullptr;
}

}  // namespace zef::study
