// What a model refuses of a case: the keys of its RefusedKeys that the case
// gives, each with the reason and the models that take it.
#ifndef ZEFCALC_STUDY_REFUSALS_H
#define ZEFCALC_STUDY_REFUSALS_H

#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"
#include "study/case/keys.h"

namespace zef::study {

class Model;

// KeyGiven - whether a case gives a key that a model may refuse: a river
// flow other than 0, constituent tables, a sea-level record (a duration is
// refused under the constituents it spans). Keys every model takes are
// always given.
bool KeyGiven(const CaseInputs& inputs, Key key);

// The keys a model of the harmonic tide of tideAmp and tideAmp2 alone, with
// no river, refuses: riverFlow, constituent (and its duration) and
// seaLevelFile.
std::vector<Key> HarmonicTideOnly();

// RefusalsOf - the keys of model.RefusedKeys() that the case gives, each
// with the reason, naming the registered models that take it ("needs the
// nonlinear model or keulegan: the linear model has no river flow").
std::vector<CaseError> RefusalsOf(const CaseInputs& inputs, const Model& model);

// ModelToRunInstead - for one of model.Refusals(inputs): the first
// registered model that takes the refused key, which `model` does not, and
// refuses nothing of the case, so that "run it with" that model is true;
// nullptr when there is none, and for a refused value of a key the model
// takes (a physical bound of the nonlinear solver: another model would not
// make such an input any more an inlet's).
const Model* ModelToRunInstead(const CaseError& refusal, const Model& model,
                               const CaseInputs& inputs);

}  // namespace zef::study

#endif
