// The JSON form of an uncertainty study, the same keys for every front end
// (the zefcalc tool's --format json). Non-finite numbers are null, as in
// result_json.h. (A calibration's and an area-prism fit's are calibration's
// own, calibration/calibration_json.h, which this header still includes for
// one release.)
//
//   uncertainty   {"command", "model", "samples", "sampling", "seed",
//                  "distributions": {INPUT: "kind:params"}, "refused",
//                  "probabilityStable", "stableArea": {"q05", "q25", "q50",
//                  "q75", "q95"}, "stableVelocity": {...}, "deterministic":
//                  {"resolved", "reading", "stable", "area", "velocity",
//                  "river", "notes", "warnings"}, ["sobol": {INPUT:
//                  {"first", "total", "firstInterval", "totalInterval"}},
//                  "sobolRows"], "units"}
#ifndef ZEFCALC_STUDY_STUDY_JSON_H
#define ZEFCALC_STUDY_STUDY_JSON_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/calibration/calibration_json.h"
#include "study/uncertainty/uncertainty.h"

namespace zef::study {

nlohmann::ordered_json UncertaintyJson(const CaseInputs& inputs,
                                       const std::vector<UncertainInput>& uncertain,
                                       const UncertaintyOptions& options,
                                       const UncertaintyResult& result,
                                       const std::string& model);

// "q05", "q25", "q50", "q75", "q95" for QuantileSet::Levels.
const char* QuantileKey(std::size_t level);

}  // namespace zef::study

#endif
