// The area-prism relation of a coast, fitted to a survey of its inlets.
//
// O'Brien's relation A = c P^m between an inlet's equilibrium
// cross-sectional area A and its tidal prism P is a straight line in
// log-log: ln A = ln c + m ln P. FitRelation fits it by ordinary least
// squares in ln A on ln P (so the scatter is taken as multiplicative, in A),
// with the usual normal-theory intervals: the standard errors of the slope
// m and of the intercept ln c, a two-sided interval of the chosen
// confidence from Student's t with n - 2 degrees of freedom (Boost.Math),
// the interval of c as exp of that of ln c, and R^2 of the log-log fit.
// Band() gives the half-width of the confidence band of the line (and of
// the prediction band of one more inlet) in ln A at a prism.
//
// Units: A and P in the units of the case's unit system (m^2 and m^3, or
// ft^2 and ft^3); c then carries those units, and the fitted relation is a
// custom relation of the model (relationSet outside 0..3, prismCoef = c,
// prismExp = m), which section and sweep read from a case file.
#ifndef ZEFCALC_STUDY_RELATION_FIT_H
#define ZEFCALC_STUDY_RELATION_FIT_H

#include <array>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zef::study {

// The relation set a fitted relation is written with: any value outside the
// built-in 0..3 selects the custom relation.
constexpr std::int32_t FittedRelationSet = 4;

class RelationFitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InletPoint {
  double area;
  double prism;
};

struct RelationFit {
  std::size_t points = 0;
  double confidence = 0.95;
  double prismCoef = 0.0;   // c
  double prismExp = 0.0;    // m
  double logCoef = 0.0;     // ln c
  double seLogCoef = 0.0;   // standard error of ln c
  double seExp = 0.0;       // standard error of m
  double t = 0.0;           // Student t quantile of the intervals
  std::array<double, 2> coefInterval{};  // of c
  std::array<double, 2> expInterval{};   // of m
  double r2 = 0.0;          // of ln A on ln P
  double residualSd = 0.0;  // s, of ln A about the line
  double meanLogPrism = 0.0;
  double sxx = 0.0;         // sum of (ln P - mean)^2

  // The line's ln A at a prism.
  double LogArea(double prism) const;
  // Half-width in ln A of the confidence band of the line at a prism, or
  // of the prediction band of one more inlet (prediction = true).
  double Band(double prism, bool prediction) const;
};

// FitRelation - the fit of at least three inlets with positive, finite
// area and prism, not all of one prism; `confidence` in (0, 1). Throws
// RelationFitError otherwise.
RelationFit FitRelation(const std::vector<InletPoint>& inlets, double confidence = 0.95);

// ReadInletsCsv - the inlets of a CSV table with columns `area` and `prism`
// (others, such as a name, are passed over). Throws RelationFitError naming
// the line and the column for a value that is not a positive number, and for
// a table without the two columns. `origin` names the table in messages.
std::vector<InletPoint> ReadInletsCsv(std::istream& in, const std::string& origin);

}  // namespace zef::study

#endif
