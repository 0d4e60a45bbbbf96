// The JSON form of a section and of a sweep, the same keys for every front
// end (the zefcalc tool's --format json, a browser page).
//
// One object: "command" ("section"/"sweep"), "inputs" (the keys the case
// takes, camelCase; prismCoef/prismExp only for a custom relation), "units"
// (the unit system's name and the symbols of length, area, velocity and
// time), then the library's output names: hydRadius, ampRatio, equilVel,
// areaOut and the series timeAxis, seaTide, bayTide, velocity for a section;
// steps, sweepArea, peakVel, equilVel (steps entries each), crossingFound,
// crossArea, crossVel, ampRatio, hydRadius, equilibria (a list of {"area",
// "velocity", "kind"}), timeAxis, velocity, seaTide, bayTide for a sweep.
//
// Numbers are the doubles themselves, which the writer prints in a form that
// reads back to the same double. JSON has no NaN or infinity: a non-finite
// number is null. Without a crossing, crossArea, crossVel, ampRatio,
// seaTide and bayTide are null (the library's -9999 and zeros are not
// results).
#ifndef ZEFCALC_STUDY_RESULT_JSON_H
#define ZEFCALC_STUDY_RESULT_JSON_H

#include <nlohmann/json.hpp>

#include "study/case_inputs.h"
#include "study/results.h"

namespace zef::study {

nlohmann::ordered_json SectionJson(const CaseInputs& inputs,
                                   const SectionResult& result);

nlohmann::ordered_json SweepJson(const CaseInputs& inputs,
                                 const SweepResult& result);

}  // namespace zef::study

#endif
