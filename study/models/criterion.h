// Which velocity of a sweep step the equilibria of a stability diagram are
// found from.
//
// The library's curve is the flood peak (the largest velocity into the
// bay over the two days), and so is every model's peakVel. With the second
// constituent, or a nonlinear bay, the ebb peak may be far larger: on the
// typical SI inlet at its crossing the library's own velocity series runs
// 1.08 m/s at flood and 1.47 m/s at ebb. An inlet is scoured by the faster
// of the two, so the criterion may be chosen:
//   flood  the flood peak (the library's, the default);
//   ebb    the ebb peak (its magnitude);
//   max    the larger of the two at each step.
#ifndef ZEFCALC_STUDY_CRITERION_H
#define ZEFCALC_STUDY_CRITERION_H

#include <optional>
#include <string_view>

namespace zef::study {

enum class Criterion { Flood, Ebb, Max };

// "flood" / "ebb" / "max".
const char* CriterionName(Criterion criterion);

// The criterion of a name (exact, lower case); nullopt for anything else.
std::optional<Criterion> CriterionFromName(std::string_view name);

// The accepted names, for messages: "flood, ebb or max".
const char* CriterionChoices();

// CriterionPeak - the criterion's velocity of one trial area from its flood
// and ebb peaks (magnitudes): one of them, or the larger (a NaN of either
// stays NaN).
double CriterionPeak(Criterion criterion, double flood, double ebb);

// What the criterion's velocity is called in output: "flood peak",
// "ebb peak", "larger of the flood and ebb peaks".
const char* CriterionLabel(Criterion criterion);

}  // namespace zef::study

#endif
