// The JSON form of a section and of a sweep, the same keys for every front
// end (the zefcalc tool's --format json, a browser page).
//
// One object: "command" ("section"/"sweep"), "inputs" (the keys the case
// takes, camelCase; prismCoef/prismExp only for a custom relation; the
// nonlinear model's inputs when the case uses them: riverFlow, constituent
// as a list of {"amplitude", "period", "phase"}, duration, seaLevelFile),
// "units" (the unit system's name and the symbols of length, area,
// velocity and time), then the library's output names and a few figures of
// the study's:
//   section  hydRadius, ampRatio, equilVel, areaOut, floodPeakVel and
//            ebbPeakVel (velocity_peaks.h), and the series timeAxis,
//            seaTide, bayTide, velocity;
//   sweep    steps, stop ({"reason": "stopVelocity" or "sweepLimit", "step",
//            "stopVelocity"}, sweep_end.h), sweepArea, peakVel, equilVel
//            (steps entries each), crossingFound, crossArea, crossVel,
//            ampRatio, hydRadius, floodPeakVel and ebbPeakVel at the
//            crossing area, equilibria (a list of {"area", "velocity",
//            "kind"}), timeAxis, velocity, seaTide, bayTide.
//
// The nonlinear model's results say so, "model": "nonlinear", after
// "units" (which then also give volume, flow and angle), and carry its
// figures: for a section, in place of the linear figures, ampRatio (bay
// range over sea range), peakFloodVel, peakEbbVel (magnitudes),
// tidalPrism, lagHighWater (degrees of the main period), keuleganK,
// kingK1, kingK2, hydRadius, equilVel, areaOut, bayRange, seaRange,
// meanBayLevel, meanVelocity, riverFlow (when the case has one), converged
// (false when its periodic state was not found to the tolerance), then the
// four series; for a sweep "criterion" after "model", peakEbbVel after
// peakVel, and after the series "converged" (every step and the crossing)
// and "crossing", the section figures at the crossing (null without one).
// A linear sweep by another criterion than the flood peak has "criterion"
// after "units" and peakEbbVel too.
//
// Numbers are the doubles themselves, which the writer prints in a form that
// reads back to the same double. JSON has no NaN or infinity: a non-finite
// number is null. Without a crossing, crossArea, crossVel, ampRatio,
// floodPeakVel, ebbPeakVel, seaTide and bayTide are null (the library's
// -9999 and zeros are not results); ebbPeakVel is null too when the
// velocity is never negative.
#ifndef ZEFCALC_STUDY_RESULT_JSON_H
#define ZEFCALC_STUDY_RESULT_JSON_H

#include <nlohmann/json.hpp>

#include "study/case/case_inputs.h"
#include "study/models/results.h"
#include "study/runs/reading.h"

namespace zef::study {

// InputsJson - the "inputs" object alone: the keys a case for `mode` takes,
// in printing order, camelCase.
nlohmann::ordered_json InputsJson(const CaseInputs& inputs, Mode mode);

nlohmann::ordered_json SectionJson(const CaseInputs& inputs,
                                   const SectionResult& result);

nlohmann::ordered_json SweepJson(const CaseInputs& inputs,
                                 const SweepResult& result);

// ReadingJson - a sweep's reading (reading.h), as a sweep's JSON carries it
// under "reading": {"verdict", "resolved", "checkedAreaScale" (null unless
// the samples cannot show the curves and a smaller areaScale was found that
// does), "river" (null unless some areas cannot carry the river), "notes",
// "warnings"}.
nlohmann::ordered_json ReadingJson(const Reading& reading);

}  // namespace zef::study

#endif
