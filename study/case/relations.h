// The area-prism relations built into the library's model, by name and
// coefficients, for every front end to print from.
//
// A relation gives the equilibrium cross-sectional area A of an inlet from
// its tidal prism P: A = c P^m, with A in m^2 and P in m^3 (SI) or ft^2 and
// ft^3 (English), so c depends on the unit system and m does not. The
// library holds these as the single-precision values of the decimals below,
// widened to double (its constants); the study's tests check that the two
// tables agree. Any relation set outside 0..3 is the custom relation, c =
// prismCoef and m = prismExp.
//
// Sets 0, 1 and 2 are the fits of Jarrett (1976), "Tidal prism - inlet area
// relationships", U.S. Army Corps of Engineers GITI Report 3, to all inlets
// of the Atlantic, the Gulf and the Pacific coast of the United States.
#ifndef ZEFCALC_STUDY_RELATIONS_H
#define ZEFCALC_STUDY_RELATIONS_H

#include <array>
#include <cstdint>
#include <string>

namespace zef::study {

struct BuiltInRelation {
  std::int32_t set;
  double coefSI;        // c, A in m^2 and P in m^3
  double coefEnglish;   // c, A in ft^2 and P in ft^3
  double exponent;      // m
  const char* origin;   // where the fit comes from; "" when not recorded
  const char* name;     // a front end's short name of the set ("atlantic"); "" for none
};

// Sets 0..3, in order.
const std::array<BuiltInRelation, 4>& BuiltInRelationSets();

// RelationFormula - the relation of a case in its unit system, e.g.
// "A = c P^m" with the set's c and m written out (the custom one from
// prismCoef and prismExp).
std::string RelationFormula(std::int32_t relationSet, std::int32_t unitSystem,
                            double prismCoef, double prismExp);

// RelationName - what the table output says after the relation set's
// number: "Jarrett 1976, all inlets, Atlantic coast: A = 3.039e-5 P^1.05",
// "A = 7.489e-4 P^0.86" for set 3, "custom: A = prismCoef P^prismExp =
// 0.0001 P^0.9".
std::string RelationName(std::int32_t relationSet, std::int32_t unitSystem,
                         double prismCoef, double prismExp);

// RelationSetsHelp - every set in both unit systems, one line each after a
// line that says what A, P, c and m are; for --help and the README.
std::string RelationSetsHelp();

}  // namespace zef::study

#endif
