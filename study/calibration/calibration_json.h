// The JSON form of a calibration and of an area-prism fit, the same keys
// for every front end (the zefcalc tool's --format json). Non-finite
// numbers are null (support/json_number.h).
//
//   calibrate     {"command", "model", "fitted": {INPUT: value},
//                  "achieved": {QUANTITY: value}, "targets": {QUANTITY:
//                  {"value", "uncertainty"}}, "residual": {QUANTITY:
//                  achieved - target}, "iterations", "evaluations",
//                  "method", ["standardErrors": {INPUT: value}], "notes",
//                  "inputs": the fitted case}
//   fit-relation  {"command", "points", "prismCoef", "prismExp", "interval":
//                  {"confidence", "prismCoef": [lo, hi], "prismExp": [lo,
//                  hi]}, "standardErrors": {"lnPrismCoef", "prismExp"},
//                  "r2", "residualSd", "relationSet"}
#ifndef ZEFCALC_STUDY_CALIBRATION_CALIBRATION_JSON_H
#define ZEFCALC_STUDY_CALIBRATION_CALIBRATION_JSON_H

#include <string>

#include <nlohmann/json.hpp>

#include "study/calibration/calibration.h"
#include "study/calibration/relation_fit.h"

namespace zef::study {

nlohmann::ordered_json CalibrationJson(const CalibrationRequest& request,
                                       const CalibrationResult& result,
                                       const std::string& model);

nlohmann::ordered_json RelationFitJson(const RelationFit& fit);

}  // namespace zef::study

#endif
