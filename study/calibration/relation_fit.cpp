/*
 * Fits the line of ln area on ln prism to surveyed inlets and answers questions about that line
 * afterwards. ReadInletsCsv turns the table into points, FitRelation checks them and reduces them
 * to sums, and the RelationFit it returns holds what LogArea and Band need, so the points are not
 * kept. LogArea and Band check nothing themselves: they count on a filled fit and a prism above 0.
 * A problem found in the input is thrown at once as a RelationFitError, so no partial result comes
 * back.
 */
#include "study/calibration/relation_fit.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>

#include <boost/math/distributions/students_t.hpp>

#include "study/case/case_error.h"
#include "study/case/csv.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

// Strips spaces and tabs only. Blank text returns early because npos as a start would make substr
// throw.
std::string Trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Takes the text only if strtod consumes all of it, so "12abc" is refused. Hexadecimal is turned
// away first, as strtod would read "0x10" as 16. Infinities and NaN still pass, so the caller must
// test for them.
std::optional<double> Number(const std::string& text) {
  if (text.empty() || text.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

double RelationFit::LogArea(double prism) const {
  return logCoef + prismExp * std::log(prism);
}

double RelationFit::Band(double prism, bool prediction) const {
  const double d = std::log(prism) - meanLogPrism;
  const double n = static_cast<double>(points);
  // Under the root, 1/n is the uncertainty of the line's height and d*d/sxx that of its slope, so
  // the band is narrowest at the mean ln prism. The added 1 is the scatter of a single inlet: with
  // 4 points and d = 0 the root is 0.5 for the line and about 1.118 for a prediction.
  return t * residualSd * std::sqrt((prediction ? 1.0 : 0.0) + 1.0 / n + d * d / sxx);
}

RelationFit FitRelation(const std::vector<InletPoint>& inlets, double confidence) {
  // Written as a negated condition so that NaN, which fails every comparison, is refused too.
  if (!(confidence > 0.0 && confidence < 1.0))
    throw RelationFitError("confidence: must be above 0 and below 1, got " +
                           FormatShortest(confidence));
  // Two points would leave n - 2 = 0 degrees of freedom, which residualSd divides by.
  if (inlets.size() < 3)
    throw RelationFitError("at least 3 inlets are needed for a fit with intervals, got " +
                           std::to_string(inlets.size()));
  for (std::size_t i = 0; i < inlets.size(); ++i) {
    const InletPoint& p = inlets[i];
    if (!(std::isfinite(p.area) && p.area > 0.0 && std::isfinite(p.prism) && p.prism > 0.0))
      throw RelationFitError("inlet " + std::to_string(i + 1) +
                             ": area and prism must be positive finite numbers");
  }
  const double n = static_cast<double>(inlets.size());
  double mx = 0.0, my = 0.0;
  for (const InletPoint& p : inlets) {
    mx += std::log(p.prism);
    my += std::log(p.area);
  }
  mx /= n;
  my /= n;
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
  for (const InletPoint& p : inlets) {
    const double dx = std::log(p.prism) - mx, dy = std::log(p.area) - my;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  if (!(sxx > 0.0))
    throw RelationFitError("every inlet has the same prism: the exponent cannot be fitted");

  RelationFit f;
  f.points = inlets.size();
  f.confidence = confidence;
  f.prismExp = sxy / sxx;
  // The least-squares line passes through the point of the means, which gives the intercept once
  // the slope is known.
  f.logCoef = my - f.prismExp * mx;
  f.prismCoef = std::exp(f.logCoef);
  double sse = 0.0;
  for (const InletPoint& p : inlets) {
    const double e = std::log(p.area) - (f.logCoef + f.prismExp * std::log(p.prism));
    sse += e * e;
  }
  f.residualSd = std::sqrt(sse / (n - 2.0));
  f.seExp = f.residualSd / std::sqrt(sxx);
  // The intercept lies at ln P = 0, a distance mx from the mean, hence the mx * mx term.
  f.seLogCoef = f.residualSd * std::sqrt(1.0 / n + mx * mx / sxx);
  const boost::math::students_t dist(n - 2.0);
  // The quantile is one-sided: 0.95 becomes 0.975, leaving 0.025 in each tail.
  f.t = boost::math::quantile(dist, 0.5 + 0.5 * confidence);
  f.expInterval = {f.prismExp - f.t * f.seExp, f.prismExp + f.t * f.seExp};
  // Taking exp of the two ends keeps the interval above 0, but c is not at its middle.
  f.coefInterval = {std::exp(f.logCoef - f.t * f.seLogCoef),
                    std::exp(f.logCoef + f.t * f.seLogCoef)};
  // Equal areas give syy = 0; the flat line then fits them, and 1 stands in for 0/0.
  f.r2 = syy > 0.0 ? 1.0 - sse / syy : 1.0;
  f.meanLogPrism = mx;
  f.sxx = sxx;
  return f;
}

std::vector<InletPoint> ReadInletsCsv(std::istream& in, const std::string& origin) {
  CsvReader reader(in);
  std::vector<std::string> fields;
  std::string error;
  if (!reader.Next(fields, error)) throw RelationFitError(origin + ": no header row (the file is empty)");
  if (!error.empty()) throw RelationFitError(origin + ":1: " + error);
  int areaColumn = -1, prismColumn = -1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name = Trimmed(fields[i]);
    // Names must match exactly after trimming. An index still at -1 means the column has not been
    // seen, which is also how a repeat is noticed.
    int* column = name == "area" ? &areaColumn : name == "prism" ? &prismColumn : nullptr;
    if (!column) continue;
    if (*column >= 0) throw RelationFitError(origin + ":1: " + name + ": column appears twice");
    *column = static_cast<int>(i);
  }
  if (areaColumn < 0 || prismColumn < 0) {
    std::string lacking;
    // At most one of these two tests holds here; when both columns are absent the message gets no
    // addition.
    if (areaColumn >= 0) lacking = " (no prism)";
    if (prismColumn >= 0) lacking = " (no area)";
    throw RelationFitError(origin + ":1: the header needs the columns area and prism" + lacking);
  }
  std::vector<InletPoint> points;
  while (reader.Next(fields, error)) {
    const std::string place = origin + ":" + std::to_string(reader.line());
    if (!error.empty()) throw RelationFitError(place + ": " + error);
    InletPoint p{};
    for (const auto& [column, name, value] :
         {std::make_tuple(areaColumn, "area", &p.area),
          std::make_tuple(prismColumn, "prism", &p.prism)}) {
      const std::size_t c = static_cast<std::size_t>(column);
      // A row too short to reach the column counts as an empty value and is reported as "nothing".
      const std::string text = c < fields.size() ? Trimmed(fields[c]) : std::string();
      const std::optional<double> v = Number(text);
      if (!v || !std::isfinite(*v) || !(*v > 0.0))
        throw RelationFitError(place + ": " + name + ": must be a positive number, got " +
                               (text.empty() ? std::string("nothing")
                                             : "\"" + ForMessage(text) + "\""));
      *value = *v;
    }
    points.push_back(p);
  }
  // Checked after the loop so that a failed read does not pass for the end of the table. A header
  // without rows returns an empty vector, which FitRelation refuses.
  if (in.bad()) throw RelationFitError(origin + ": reading failed");
  return points;
}

}  // namespace zef::study
