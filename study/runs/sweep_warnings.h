// The warnings a sweep's result gives beside its case's (case_warnings.h):
// a perimeter too short for the trial areas it reached.
#ifndef ZEFCALC_STUDY_RUNS_SWEEP_WARNINGS_H
#define ZEFCALC_STUDY_RUNS_SWEEP_WARNINGS_H

#include <optional>

#include "study/case/case_inputs.h"
#include "study/case/case_warnings.h"
#include "study/models/results.h"

namespace zef::study {

// SweepPerimeter - when the perimeter cannot hold the largest area the
// sweep reached: which steps and areas, and whether equilibria are among
// them (of those in `result.equilibria`).
std::optional<CaseWarning> SweepPerimeter(const CaseInputs& inputs, const SweepResult& result);

}  // namespace zef::study

#endif
