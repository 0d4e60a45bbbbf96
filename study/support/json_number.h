// The JSON form of a number in every result the study writes.
//
// JSON has no NaN or infinity; a figure that is not a finite number is
// written as null, which every reader (Python's json, JavaScript's
// JSON.parse, pandas) takes as a missing value, so that a document is never
// refused for one such figure. Finite numbers are written as nlohmann-json
// writes a double: the shortest text that reads back to the same bits.
#ifndef ZEFCALC_STUDY_SUPPORT_JSON_NUMBER_H
#define ZEFCALC_STUDY_SUPPORT_JSON_NUMBER_H

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

namespace zef::study {

// JsonNumber - v, or null when v is NaN or infinite.
inline nlohmann::ordered_json JsonNumber(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

// JsonPair - [lo, hi] of two such numbers (an interval).
inline nlohmann::ordered_json JsonPair(const std::array<double, 2>& v) {
  return nlohmann::ordered_json::array({JsonNumber(v[0]), JsonNumber(v[1])});
}

}  // namespace zef::study

#endif
