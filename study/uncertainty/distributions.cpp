/*
 * Reads the text form of a distribution into checked parameters, writes it back, and evaluates its
 * quantile function. One table of forms serves both directions: parsing finds the name and the
 * expected number count there, and writing prints as many parameters as the row states. Quantile
 * checks nothing itself, so it relies on the ranges ParseDistribution enforces for each kind. A
 * failed parse leaves the reason in the caller's string; a successful one does not touch it.
 */
#include "study/uncertainty/distributions.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>

#include "study/case/case_error.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

struct Form {
  DistributionKind kind;
  const char* name;
  std::size_t parameters;
  const char* usage;
};

constexpr Form kForms[] = {
    {DistributionKind::Normal, "normal", 2, "normal:MEAN,SD"},
    {DistributionKind::LogNormal, "lognormal", 2, "lognormal:MEDIAN,LOGSD"},
    {DistributionKind::Uniform, "uniform", 2, "uniform:LOW,HIGH"},
    {DistributionKind::Triangular, "triangular", 3, "triangular:LOW,MODE,HIGH"},
    {DistributionKind::TruncatedNormal, "truncnormal", 4, "truncnormal:MEAN,SD,LOW,HIGH"},
};

const Form& FormOf(DistributionKind kind) {
  for (const Form& f : kForms)
    if (f.kind == kind) return f;
  return kForms[0];
}

// The whole item must be consumed by strtod, so "1.5m" fails. Hexadecimal, which strtod would
// take, is refused by its x, and NaN is refused too. Infinities pass because a truncated normal
// may have them as bounds; ParseDistribution rejects them for the other parameters.
std::optional<double> ReadNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::string s(text);
  if (s.empty() || s.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || std::isnan(v)) return std::nullopt;
  return v;
}

}  // namespace

double Distribution::Quantile(double u) const {
  namespace bm = boost::math;
  switch (kind) {
    case DistributionKind::Normal:
      // Boost requires a positive standard deviation, so zero width returns the point before a
      // Boost distribution is built.
      if (b == 0.0) return a;
      return bm::quantile(bm::normal_distribution<double>(a, b), u);
    case DistributionKind::LogNormal:
      if (b == 0.0) return a;
      // The parameter a is the median itself, while Boost wants the mean of ln X, hence the
      // logarithm.
      return bm::quantile(bm::lognormal_distribution<double>(std::log(a), b), u);
    case DistributionKind::Uniform:
      if (a == b) return a;
      return a + (b - a) * u;
    case DistributionKind::Triangular:
      if (a == c) return a;
      return bm::quantile(bm::triangular_distribution<double>(a, b, c), u);
    case DistributionKind::TruncatedNormal: {
      if (c == d) return c;
      // Without spread the mean moves to the nearest bound: mean 2 cut to [0, 1] gives 1.
      if (b == 0.0) return std::fmin(std::fmax(a, c), d);
      const bm::normal_distribution<double> n(a, b);
      if (c > a) {
        // Above the mean: by the upper tail, which keeps its digits far out.
        const double sc = bm::cdf(bm::complement(n, c));
        const double sd = std::isinf(d) ? 0.0 : bm::cdf(bm::complement(n, d));
        // The upper tail shrinks from sc at LOW to sd at HIGH as u rises. For
        // truncnormal:0,1,6,inf at u = 0.5, sd is 0, so the result is the point with half the tail
        // beyond 6.
        return bm::quantile(bm::complement(n, sc - u * (sc - sd)));
      }
      const double pc = std::isinf(c) ? 0.0 : bm::cdf(n, c);
      const double pd = std::isinf(d) ? 1.0 : bm::cdf(n, d);
      // For truncnormal:0,1,0,inf at u = 0.5, pc is 0.5 and pd is 1, so this takes the normal's
      // quantile at 0.75, about 0.6745. The clamp keeps rounding from stepping outside the cut.
      return std::fmin(std::fmax(bm::quantile(n, pc + u * (pd - pc)), c), d);
    }
  }
  return a;
}

std::string Distribution::Text() const {
  const Form& f = FormOf(kind);
  const double p[4] = {a, b, c, d};
  std::string s = std::string(f.name) + ":";
  for (std::size_t i = 0; i < f.parameters; ++i) {
    if (i > 0) s += ",";
    s += FormatShortest(p[i]);
  }
  return s;
}

const char* DistributionForms() {
  return "normal:MEAN,SD, lognormal:MEDIAN,LOGSD, uniform:LOW,HIGH, "
         "triangular:LOW,MODE,HIGH, truncnormal:MEAN,SD,LOW,HIGH";
}

std::optional<Distribution> ParseDistribution(std::string_view text, std::string& problem) {
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const Form* form = nullptr;
  for (const Form& f : kForms)
    if (name == f.name) form = &f;
  if (!form) {
    problem = "unknown distribution \"" + ForMessage(name) + "\" (use " + DistributionForms() + ")";
    return std::nullopt;
  }
  std::vector<double> p;
  // A name without a colon leaves p empty and is reported below as "got 0"; an empty item, as
  // after a trailing comma, is reported as not a number.
  if (colon != std::string_view::npos) {
    std::string_view rest = text.substr(colon + 1);
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      const std::optional<double> v = ReadNumber(item);
      if (!v) {
        problem = std::string(form->name) + ": \"" + ForMessage(item) + "\" is not a number";
        return std::nullopt;
      }
      p.push_back(*v);
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
  }
  if (p.size() != form->parameters) {
    problem = std::string(form->name) + ": " + std::to_string(form->parameters) +
              " numbers expected (" + form->usage + "), got " + std::to_string(p.size());
    return std::nullopt;
  }
  Distribution d;
  d.kind = form->kind;
  d.a = p[0];
  d.b = p[1];
  d.c = p.size() > 2 ? p[2] : 0.0;
  d.d = p.size() > 3 ? p[3] : 0.0;
  auto fail = [&](const std::string& what) {
    problem = std::string(form->name) + ": " + what;
    return std::nullopt;
  };
  auto finite = [](double v) { return std::isfinite(v); };
  switch (d.kind) {
    case DistributionKind::Normal:
      if (!finite(d.a) || !finite(d.b) || d.b < 0.0)
        return fail("the mean must be finite and the standard deviation finite and not below 0");
      break;
    case DistributionKind::LogNormal:
      if (!finite(d.a) || !(d.a > 0.0)) return fail("the median must be positive, got " + FormatShortest(d.a));
      if (!finite(d.b) || d.b < 0.0)
        return fail("the log-standard deviation must be finite and not below 0, got " + FormatShortest(d.b));
      break;
    case DistributionKind::Uniform:
      if (!finite(d.a) || !finite(d.b) || d.a > d.b)
        return fail("LOW and HIGH must be finite with LOW not above HIGH");
      break;
    case DistributionKind::Triangular:
      if (!finite(d.a) || !finite(d.b) || !finite(d.c) || d.a > d.b || d.b > d.c)
        return fail("LOW, MODE and HIGH must be finite and in that order");
      break;
    case DistributionKind::TruncatedNormal:
      if (!finite(d.a) || !finite(d.b) || d.b < 0.0)
        return fail("the mean must be finite and the standard deviation finite and not below 0");
      // Bounds may be infinite only outwards: LOW = HIGH = inf would pass the order test yet leave
      // no finite value.
      if (!(d.c <= d.d) || d.c == HUGE_VAL || d.d == -HUGE_VAL)
        return fail("LOW must not be above HIGH");
      // Points skip this test: it divides by the standard deviation, and Quantile returns them
      // without using any probability.
      if (d.b > 0.0 && d.c < d.d) {
        // A cut so far in a tail that it holds no probability in doubles.
        const double lo = (d.c - d.a) / d.b, hi = (d.d - d.a) / d.b;
        if (lo > 37.0 || hi < -37.0) return fail("the range [LOW, HIGH] holds no probability");
      }
      break;
  }
  return d;
}

}  // namespace zef::study
