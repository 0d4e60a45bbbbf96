// The JSON form of a calibration, an area-prism fit and an uncertainty
// study, the same keys for every front end (the zefcalc tool's --format
// json). Non-finite numbers are null, as in result_json.h.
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
//   uncertainty   {"command", "model", "samples", "sampling", "seed",
//                  "distributions": {INPUT: "kind:params"}, "refused",
//                  "probabilityStable", "stableArea": {"q05", "q25", "q50",
//                  "q75", "q95"}, "stableVelocity": {...}, "deterministic":
//                  {"stable", "area", "velocity"}, ["sobol": {INPUT:
//                  {"first", "total", "firstInterval", "totalInterval"}},
//                  "sobolRows"], "units"}
#ifndef ZEFCALC_STUDY_STUDY_JSON_H
#define ZEFCALC_STUDY_STUDY_JSON_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/calibration/calibration.h"
#include "study/calibration/relation_fit.h"
#include "study/uncertainty/uncertainty.h"

namespace zef::study {

nlohmann::ordered_json CalibrationJson(const CalibrationRequest& request,
                                       const CalibrationResult& result,
                                       const std::string& model);

nlohmann::ordered_json RelationFitJson(const RelationFit& fit);

nlohmann::ordered_json UncertaintyJson(const CaseInputs& inputs,
                                       const std::vector<UncertainInput>& uncertain,
                                       const UncertaintyOptions& options,
                                       const UncertaintyResult& result,
                                       const std::string& model);

// "q05", "q25", "q50", "q75", "q95" for QuantileSet::Levels.
const char* QuantileKey(std::size_t level);

}  // namespace zef::study

#endif
