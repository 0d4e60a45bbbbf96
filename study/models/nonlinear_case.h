// The case record as the nonlinear solver's inlet (nonlinear/inlet.h), and
// the solver's section as the study's record: the one translation, both
// ways, of the models that stand on nonlinear/ (the nonlinear model,
// Keulegan's).
#ifndef ZEFCALC_STUDY_MODELS_NONLINEAR_CASE_H
#define ZEFCALC_STUDY_MODELS_NONLINEAR_CASE_H

#include "nonlinear/inlet.h"
#include "study/case/case_inputs.h"
#include "study/models/results.h"

namespace zef::study {

// NonlinearInletCase - the case's inlet at `area`, with its sea tide in the
// form the case gives it (harmonic, constituents, record).
nl::InletCase NonlinearInletCase(const CaseInputs& inputs, double area);

// StudySection - the solver's section in the study's record, named `model`,
// each figure under its one name (ampRatio: the main constituent's
// amplitude ratio, as every model gives it; rangeRatio: bay range over sea
// range; the river flow where there is one). King's K1 and K2 only where
// `kingCoefficients`: they describe an inlet with inertia.
SectionResult StudySection(const nl::SectionResult& s, const char* model, bool kingCoefficients);

}  // namespace zef::study

#endif
