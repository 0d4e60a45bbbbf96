// Choosing the model of a study by name, as a command line or a keyword
// argument gives it ("--model linear").
//
// The one place that knows which models there are: a model added behind
// study::Model is named here, and every front end that takes a model by
// name then offers it.
#ifndef ZEFCALC_STUDY_MODEL_CHOICE_H
#define ZEFCALC_STUDY_MODEL_CHOICE_H

#include <string>
#include <string_view>

#include "study/models/model.h"

namespace zef::study {

// The names a front end accepts, for help texts: "linear, nonlinear".
const char* ModelNames();

// ModelByName - the model of a name (ModelFromName); nullptr with the
// reason in `problem` for a name that is none, e.g. "unknown model \"nl\"
// (use linear or nonlinear)".
const Model* ModelByName(std::string_view name, std::string& problem);

}  // namespace zef::study

#endif
