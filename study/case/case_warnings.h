// What a case may be given that is not wrong but not what it seems: the
// warnings, beside the errors of case_check.h.
//
//  - prismCoef or prismExp given with a built-in relation set (0..3): the
//    model ignores them; the case runs with the set's relation.
//  - A perimeter too short to hold the area. Of all cross-sections of one
//    area the half-circle has the least wetted perimeter, sqrt(2 pi A) (the
//    water surface is not wetted), so no channel of area A has a hydraulic
//    radius above A / sqrt(2 pi A); a smaller perimeter gives the model a
//    radius, and so a friction, that no real channel of that area has. For a
//    section the area is the case's; a sweep keeps the perimeter for every
//    trial area, so the warning says which of the areas it reaches (and
//    which equilibria) a perimeter can hold, P^2 / (2 pi) at most (that
//    warning reads a sweep's result: runs/sweep_warnings.h).
//
// Texts name keys in camelCase and no file, as CaseError does.
#ifndef ZEFCALC_STUDY_CASE_WARNINGS_H
#define ZEFCALC_STUDY_CASE_WARNINGS_H

#include <optional>
#include <string>

#include "study/case/case_inputs.h"

namespace zef::study {

// OvertidePhase: the library's fixed overtide phase decides the answer
// (study/models/convention_warnings.h), for a table row that says so once.
enum class WarningKind { PrismIgnored, PerimeterTooSmall, OvertidePhase };
constexpr int WarningKindCount = 3;

struct CaseWarning {
  WarningKind kind;
  std::string key;   // the key it is about, as spelled
  std::string what;  // e.g. "ignored: relationSet 0 is built in ..."
  std::string Text() const { return key + ": " + what; }
};

// LeastPerimeter - the wetted perimeter of a half-circle of the area,
// sqrt(2 pi area), the least of any cross-section of that area.
double LeastPerimeter(double area);
// LargestArea - the area of a half-circle of the wetted perimeter,
// perimeter^2 / (2 pi), the most any cross-section of that perimeter holds.
double LargestArea(double perimeter);

// PrismIgnored - when prismCoef or prismExp was given (the flags) with a
// built-in relation set; `key` names the ones given, as spelled.
std::optional<CaseWarning> PrismIgnored(const CaseInputs& inputs, bool coefGiven,
                                        bool expGiven, const std::string& coefName,
                                        const std::string& expName);

// SectionPerimeter - when the section's perimeter cannot hold its area.
std::optional<CaseWarning> SectionPerimeter(const CaseInputs& inputs);

}  // namespace zef::study

#endif
