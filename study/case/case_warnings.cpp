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

}  // namespace zef::study
