// The JSON form of a section and of a sweep, the same keys for every front
// end (the zefcalc tool's --format json, a browser page).
//
// One object: "command" ("section"/"sweep"), "inputs" (the keys the case
// takes, camelCase; prismCoef/prismExp only for a custom relation; the
// nonlinear model's inputs when the case uses them: riverFlow, constituent
// as a list of {"amplitude", "period", "phase"}, duration, seaLevelFile),
// "units" (the unit system's name and the symbols of length, area,
// velocity and time), then the library's output names: hydRadius,
// ampRatio, equilVel, areaOut and the series timeAxis, seaTide, bayTide,
// velocity for a section; steps, sweepArea, peakVel, equilVel (steps
// entries each), crossingFound, crossArea, crossVel, ampRatio, hydRadius,
// equilibria (a list of {"area", "velocity", "kind"}), timeAxis, velocity,
// seaTide, bayTide for a sweep.
//
// The nonlinear model's results say so, "model": "nonlinear", after
// "units" (which then also give volume, flow and angle), and carry its
// figures: for a section ampRatio (bay range over sea range),
// peakFloodVel, peakEbbVel (magnitudes), tidalPrism, lagHighWater
// (degrees of the main period), keuleganK, kingK1, kingK2, hydRadius,
// equilVel, areaOut, bayRange, seaRange, meanBayLevel, meanVelocity,
// riverFlow (when the case has one), converged (false when its periodic
// state was not found to the tolerance), then the four series; for a sweep
// "criterion" after "model", peakEbbVel after peakVel, and after the
// series "converged" (every step and the crossing) and "crossing", the
// section figures at the crossing (null without one). A linear sweep by
// another criterion than the flood peak has "criterion" after "units" and
// peakEbbVel too.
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
