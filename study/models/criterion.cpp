/*
 * Maps each criterion to its name, label and velocity, with flood as the fallback text for a value
 * outside the enumeration.
 */
#include "study/models/criterion.h"

#include "study/models/velocity_peaks.h"

namespace zef::study {

const char* CriterionName(Criterion criterion) {
  switch (criterion) {
    case Criterion::Flood: return "flood";
    case Criterion::Ebb: return "ebb";
    case Criterion::Max: return "max";
  }
  return "flood";
}

std::optional<Criterion> CriterionFromName(std::string_view name) {
  // Comparing against CriterionName keeps parsing and printing in step, but a new enumerator must
  // also join this list.
  for (Criterion c : {Criterion::Flood, Criterion::Ebb, Criterion::Max})
    if (name == CriterionName(c)) return c;
  return std::nullopt;
}

const char* CriterionChoices() { return "flood, ebb or max"; }

const char* CriterionLabel(Criterion criterion) {
  switch (criterion) {
    case Criterion::Flood: return "flood peak";
    case Criterion::Ebb: return "ebb peak";
    case Criterion::Max: return "larger of the flood and ebb peaks";
  }
  return "flood peak";
}

double CriterionPeak(Criterion criterion, double flood, double ebb) {
  // The unused peak is ignored, so its NaN does not spread; flood 1.08 and ebb 1.47 give 1.08
  // here.
  if (criterion == Criterion::Flood) return flood;
  if (criterion == Criterion::Ebb) return ebb;
  return LargerPeak(flood, ebb);
}

}  // namespace zef::study
