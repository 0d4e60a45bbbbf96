// The case record as the nonlinear solver's inlet (nonlinear/inlet.h): the
// one translation of the models that stand on nonlinear/ (the nonlinear
// model, Keulegan's).
#ifndef ZEFCALC_STUDY_MODELS_NONLINEAR_CASE_H
#define ZEFCALC_STUDY_MODELS_NONLINEAR_CASE_H

#include "nonlinear/inlet.h"
#include "study/case/case_inputs.h"

namespace zef::study {

// NonlinearInletCase - the case's inlet at `area`, with its sea tide in the
// form the case gives it (harmonic, constituents, record).
nl::InletCase NonlinearInletCase(const CaseInputs& inputs, double area);

}  // namespace zef::study

#endif
