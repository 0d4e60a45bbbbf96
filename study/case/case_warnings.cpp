/*
 * Looks for inputs that a run accepts but that mislead, and returns each finding as an optional
 * warning, nullopt when there is nothing to say. The two perimeter checks rest on one half-circle
 * bound, used in both directions: a section compares its perimeter with the least one for its
 * area, a sweep compares its trial areas with the largest one for its perimeter. The sweep check
 * needs the finished result; the others need only the inputs.
 */
#include "study/case/case_warnings.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/case/model_numbers.h"
#include "study/case/relations.h"

namespace zef::study {

// A half-circle of radius r has area pi r^2 / 2 and wetted perimeter pi r; eliminating r gives
// this root. An area of 100 needs about 25.07.
double LeastPerimeter(double area) { return std::sqrt(2.0 * Pi * area); }

// The inverse of LeastPerimeter: a perimeter of 25.07 gives back about 100.
double LargestArea(double perimeter) { return perimeter * perimeter / (2.0 * Pi); }

std::optional<CaseWarning> PrismIgnored(const CaseInputs& inputs, bool coefGiven,
                                        bool expGiven, const std::string& coefName,
                                        const std::string& expName) {
  const CaseInputs& c = inputs;
  if (IsCustomRelation(c.relationSet) || (!coefGiven && !expGiven)) return std::nullopt;
  const bool both = coefGiven && expGiven;
  // The early return has ruled out neither being given, so the last branch means the exponent
  // alone.
  const std::string keys = both ? coefName + ", " + expName : coefGiven ? coefName : expName;
  return CaseWarning{
      WarningKind::PrismIgnored, keys,
      std::string("ignored: ") + KeyName(Key::RelationSet) + " " +
          std::to_string(c.relationSet) + " is a built-in relation (" +
          RelationFormula(c.relationSet, c.unitSystem, 0, 0) + "); " +
          KeyName(Key::PrismCoef) + " and " + KeyName(Key::PrismExp) +
          " are read only for a relation set outside " + BuiltInRelations()};
}

std::optional<CaseWarning> SectionPerimeter(const CaseInputs& inputs) {
  const CaseInputs& c = inputs;
  const double least = LeastPerimeter(c.area);
  // A perimeter exactly at the bound passes, and so does a NaN on either side, since the
  // comparison is then false.
  if (!(c.perimeter < least)) return std::nullopt;
  const char* len = LengthUnit(c.unitSystem);
  return CaseWarning{
      WarningKind::PerimeterTooSmall, KeyName(Key::Perimeter),
      FormatShortest(c.perimeter) + " " + len +
          " is below the least wetted perimeter that can hold an area of " +
          FormatShortest(c.area) + " " + AreaUnit(c.unitSystem) + " (" + FormatForReading(least) + " " +
          len + ", a half-circle's: sqrt(2 pi area)); the hydraulic radius " +
          "area/perimeter, " + FormatForReading(c.area / c.perimeter) + " " + len +
          ", is more than any channel of that area has"};
}

std::optional<CaseWarning> SweepPerimeter(const CaseInputs& inputs, const SweepResult& result) {
  const CaseInputs& c = inputs;
  const SweepResult& r = result;
  const std::size_t k = static_cast<std::size_t>(r.steps);
  if (k == 0) return std::nullopt;
  const double largest = LargestArea(c.perimeter);
  // The trial areas grow step by step: the first one beyond the largest.
  std::size_t first = k;
  // Because the areas grow, every step from `first` on is too large; `first` left at k means none
  // is.
  for (std::size_t i = 0; i < k; ++i) {
    if (r.sweepArea[i] > largest) {
      first = i;
      break;
    }
  }
  if (first == k) return std::nullopt;
  const char* area = AreaUnit(c.unitSystem);
  std::string what = FormatShortest(c.perimeter) + " " + LengthUnit(c.unitSystem) +
                     " can hold at most " + FormatForReading(largest) + " " + area +
                     " (a half-circle's area, perimeter^2/(2 pi)); the trial areas of ";
  // Indices count from 0 but the text from 1: with k = 5, first = 4 reads "step 5" and first = 2
  // reads "steps 3 to 5".
  what += first + 1 == k ? "step " + std::to_string(k) + " (" + FormatForReading(r.sweepArea[k - 1])
                         : "steps " + std::to_string(first + 1) + " to " + std::to_string(k) +
                               " (" + FormatForReading(r.sweepArea[first]) + " to " +
                               FormatForReading(r.sweepArea[k - 1]);
  what += std::string(" ") + area + ") are larger, and their hydraulic radius more than " +
          "any channel of that area has";
  // Pointers into the caller's result, used only within this call.
  std::vector<const Equilibrium*> above;
  for (const Equilibrium& e : r.equilibria)
    if (e.area > largest) above.push_back(&e);
  if (!r.equilibria.empty()) {
    if (above.empty()) {
      what += r.equilibria.size() == 1 ? "; the equilibrium is below that area"
                                       : "; the equilibria are all below that area";
    } else {
      what += above.size() == 1 ? "; so is the equilibrium at " : "; so are the equilibria at ";
      for (std::size_t i = 0; i < above.size(); ++i) {
        // Three entries read "a, b and c", two read "a and b".
        if (i > 0) what += i + 1 == above.size() ? " and " : ", ";
        what += FormatForReading(above[i]->area) + " " + area + " (" + KindName(above[i]->kind) + ")";
      }
    }
  }
  return CaseWarning{WarningKind::PerimeterTooSmall, KeyName(Key::Perimeter), what};
}

}  // namespace zef::study
