// The three output formats of a section and a sweep.
//
//   table  aligned text for reading, units of the case's unit system in the
//          heads; numbers rounded for reading.
//   json   one object, the study layer's JSON form (study/runs/result_json.h).
//   csv    the series (section) or the sweep curves (sweep), the study
//          layer's CSV form (study/runs/result_csv.h).
#ifndef ZEFCALC_TOOLS_ZEFCALC_OUTPUT_H
#define ZEFCALC_TOOLS_ZEFCALC_OUTPUT_H

#include <ostream>
#include <string>

#include "study/case/case_inputs.h"
#include "study/models/results.h"
#include "tools/zefcalc/output/format.h"

namespace zef::cli {

void WriteSection(std::ostream& out, Format format,
                  const study::CaseInputs& inputs,
                  const study::SectionResult& result);

void WriteSweep(std::ostream& out, Format format,
                const study::CaseInputs& inputs,
                const study::SweepResult& result);

}  // namespace zef::cli

#endif
