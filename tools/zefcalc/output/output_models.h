// The output of a run that is not the library's alone: the nonlinear
// model's section and sweep, a sweep by another criterion than the flood
// peak, and the linear and nonlinear models side by side (--model both).
//
//   table  the figures of each model in a column of its own, with the
//          nonlinear model's further figures (tidal prism, lag of high
//          water, the dimensionless numbers, convergence) and, with two
//          models, their difference in per cent of the first; the
//          equilibria of each; the curves side by side.
//   json   one model: its study JSON form (study/runs/result_json.h); two:
//          {"linear": ..., "nonlinear": ...}, each that form.
//   csv    the series (section) or curves (sweep), one row a sample or a
//          step, a column per model: "bayTide.linear", "peakVel.nonlinear";
//          a step that one model's sweep did not reach has empty fields.
#ifndef ZEFCALC_TOOLS_ZEFCALC_OUTPUT_MODELS_H
#define ZEFCALC_TOOLS_ZEFCALC_OUTPUT_MODELS_H

#include <ostream>
#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/case/keys.h"
#include "study/models/results.h"
#include "tools/zefcalc/output/format.h"

namespace zef::cli {

// The table of one or more models' sections of the case.
void WriteSectionTable(std::ostream& out, const study::CaseInputs& inputs,
                       const std::vector<study::SectionResult>& results);

// The sections of several models in the chosen format.
void WriteSections(std::ostream& out, Format format, const study::CaseInputs& inputs,
                   const std::vector<study::SectionResult>& results);

// The sweeps of one or more models in the chosen format.
void WriteSweeps(std::ostream& out, Format format, const study::CaseInputs& inputs,
                 const std::vector<study::SweepResult>& results);

}  // namespace zef::cli

#endif
