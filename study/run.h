// Running one case: a section or a sweep of a model (the library's linear
// model unless another is given), with the sweep's equilibria.
//
// The case must have passed CheckCase: no model checks its inputs.
#ifndef ZEFCALC_STUDY_RUN_H
#define ZEFCALC_STUDY_RUN_H

#include "study/case_inputs.h"
#include "study/model.h"
#include "study/results.h"

namespace zef::study {

// RunSection - the model's section of the case.
SectionResult RunSection(const CaseInputs& inputs,
                         const Model& model = LinearModel());

// RunSweep - the model's sweep of the case and every equilibrium of its
// stability diagram (FindEquilibria over the curves).
SweepResult RunSweep(const CaseInputs& inputs,
                     const Model& model = LinearModel());

// RunSweepSummary - the figures of the sweep a batch row reports, without
// the equilibria.
SweepSummary RunSweepSummary(const CaseInputs& inputs,
                             const Model& model = LinearModel());

}  // namespace zef::study

#endif
