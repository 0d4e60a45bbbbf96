// The models of a study by name: the one list of the models there are, and
// the one way to get a model, or a list of models, from the name a command
// line, a keyword argument, a table cell or a page gives.
//
// A model added behind study::Model is one line of the table in
// model_registry.cpp; every front end that takes a model by name (the tool,
// the batch's model column, calibration, uncertainty, Python, the page)
// then offers it, and every message lists it.
#ifndef ZEFCALC_STUDY_MODEL_REGISTRY_H
#define ZEFCALC_STUDY_MODEL_REGISTRY_H

#include <string>
#include <string_view>
#include <vector>

#include "study/models/model.h"

namespace zef::study {

// Every registered model, in the order the table lists them (the order of
// help texts and of side-by-side output).
const std::vector<const Model*>& AllModels();

// The model a study runs when none is named: the library's, "linear".
const Model& DefaultModel();

// ModelByName - the registered model of that name; nullptr with the reason
// in `problem` for a name that is none, e.g. "unknown model \"nl\" (use
// linear, harmonic or nonlinear)".
const Model* ModelByName(std::string_view name, std::string& problem);

// ParseModelList - the models of a list of names separated by commas, in
// the order given: "linear,harmonic,nonlinear"; blanks around a name are
// ignored. The name "both" stands for linear,nonlinear. Empty with the
// reason in `problem` for an empty list, an unknown name, or a model named
// twice ("model \"linear\" listed twice").
std::vector<const Model*> ParseModelList(std::string_view text, std::string& problem);

// OfModel - `lead` + "harmonic model" for the name of any model but the
// default one, "" for the default's: the words a title or a heading adds,
// as in "Section of area 300 m^2, harmonic model".
std::string OfModel(const char* model, const char* lead);

// The names for help texts, "linear, harmonic, nonlinear", and for
// messages, "linear, harmonic or nonlinear".
std::string ModelNames();
std::string ModelChoices();

}  // namespace zef::study

#endif
