/*
 * Puts the area-prism relations into words: a formula for one case, a label that adds where it
 * comes from, and a help listing of every set. The coefficients are taken from the model's
 * decimals at compile time and joined by set number with the origins and short names kept here.
 * For a single case the path splits on whether the relation is custom: then the caller's c and m
 * are used, otherwise the table row of that set.
 */
#include "study/case/relations.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "study/case/keys.h"
#include "study/case/model_numbers.h"

namespace zef::study {

namespace {

// The relations' origins and short names; their numbers are the model's
// decimals.
constexpr const char* kOrigins[] = {
    "Jarrett 1976, all inlets, Atlantic coast",
    "Jarrett 1976, all inlets, Gulf coast",
    "Jarrett 1976, all inlets, Pacific coast",
    "",
};
constexpr const char* kNames[] = {"atlantic", "gulf", "pacific", ""};
// A set added to the model stops the build here until it has its texts, since Relation indexes all
// three arrays with the same number.
static_assert(std::size(kOrigins) == BuiltInRelationCount, "one origin per built-in set");
static_assert(std::size(kNames) == BuiltInRelationCount, "one name per built-in set");

// The texts are matched by position alone, so kOrigins and kNames must keep the order of the
// model's set numbers.
constexpr BuiltInRelation Relation(std::int32_t set) {
  const PrismRelationDecimals& d = BuiltInRelationDecimals[set];
  return {set, d.coefSI, d.coefEnglish, d.exponent, kOrigins[set], kNames[set]};
}

constexpr std::array<BuiltInRelation, 4> kRelations = {
    {Relation(0), Relation(1), Relation(2), Relation(3)}};
static_assert(kRelations.size() == BuiltInRelationCount, "every built-in set");

// A coefficient as it is written: up to four significant digits, a small
// one in exponent form without padding ("1e-4", "2.5e-6", "0.5").
std::string Coefficient(double c) {
  char buf[32];
  // At 0.01 and above %.4g writes no exponent until 10000, so the short form needs no further
  // work. Smaller values are assembled by hand, because %e pads the exponent to at least two
  // digits.
  if (c == 0.0 || std::fabs(c) >= 0.01) {
    std::snprintf(buf, sizeof buf, "%.4g", c);
    return buf;
  }
  // For 0.0001 this gives "1.000e-04": the mantissa "1.000" is stripped to "1" and the exponent
  // "04" to "4", which makes "1e-4".
  std::snprintf(buf, sizeof buf, "%.3e", c);
  const std::string s(buf);
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  // A magnitude below 0.01 has a negative exponent, so the sign is skipped unread and written back
  // as "e-" at the end.
  std::string exponent = s.substr(e + 2);  // the digits after "e-"
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "e-" + exponent;
}

std::string Formula(double c, double m) {
  return "A = " + Coefficient(c) + " P^" + Coefficient(m);
}

}  // namespace

const std::array<BuiltInRelation, 4>& BuiltInRelationSets() { return kRelations; }

std::string RelationFormula(std::int32_t relationSet, std::int32_t unitSystem,
                            double prismCoef, double prismExp) {
  if (IsCustomRelation(relationSet)) return Formula(prismCoef, prismExp);
  // The index relies on IsCustomRelation having taken every set outside 0..3; a negative set would
  // turn into a huge index in the cast.
  const BuiltInRelation& r = kRelations[static_cast<std::size_t>(relationSet)];
  // The library takes the SI coefficient only for unit system 1.
  return Formula(unitSystem == SIUnits ? r.coefSI : r.coefEnglish, r.exponent);
}

std::string RelationName(std::int32_t relationSet, std::int32_t unitSystem,
                         double prismCoef, double prismExp) {
  const std::string formula = RelationFormula(relationSet, unitSystem, prismCoef, prismExp);
  // The custom label shows the key names first and then their values. substr(4) drops the leading
  // "A = " that Formula writes, so a change to that prefix must be made here too.
  if (IsCustomRelation(relationSet))
    return std::string("custom: A = ") + KeyName(Key::PrismCoef) + " P^" +
           KeyName(Key::PrismExp) + " = " + formula.substr(4);
  const BuiltInRelation& r = kRelations[static_cast<std::size_t>(relationSet)];
  // An empty origin, as set 3 has, leaves the bare formula with no colon in front.
  return *r.origin ? std::string(r.origin) + ": " + formula : formula;
}

std::string RelationSetsHelp() {
  std::string s =
      "Relation sets (relationSet): the area-prism relation A = c P^m, the "
      "inlet's equilibrium area A [m^2 or ft^2] from its tidal prism P "
      "[m^3 or ft^3]:\n";
  for (const BuiltInRelation& r : kRelations) {
    s += "  " + std::to_string(r.set) + "  c = " + Coefficient(r.coefSI) +
         " (SI), " + Coefficient(r.coefEnglish) + " (English), m = " +
         Coefficient(r.exponent);
    if (*r.origin) s += std::string(": ") + r.origin;
    s += "\n";
  }
  // The custom relation has no table row, so its line is added after the loop with the keys that
  // supply c and m.
  s += std::string("  any other value: c = ") + KeyName(Key::PrismCoef) + ", m = " +
       KeyName(Key::PrismExp) + " (both required)\n";
  return s;
}

}  // namespace zef::study
