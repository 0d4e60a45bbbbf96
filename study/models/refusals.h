// What a model of the harmonic tide alone refuses of a case.
#ifndef ZEFCALC_STUDY_REFUSALS_H
#define ZEFCALC_STUDY_REFUSALS_H

#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"

namespace zef::study {

// HarmonicTideRefusals - a river flow, constituent tables and a sea-level
// record, each with the reason, for the model named `model` that takes the
// harmonic tide of tideAmp and tideAmp2 only and no river ("needs the
// nonlinear model: the linear model has no river flow").
std::vector<CaseError> HarmonicTideRefusals(const CaseInputs& inputs, const char* model);

}  // namespace zef::study

#endif
