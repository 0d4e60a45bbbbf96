#include "study/models/tidal_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <boost/math/tools/roots.hpp>

#include "study/case/model_numbers.h"

namespace zef::study {

namespace {

constexpr double TwoPi = 2.0 * Pi;
// One step is 360 / 256, about 1.4 degrees. Only a sign change between neighbouring grid points is
// seen, so a coarser grid could lose a high and a low lying close together.
constexpr int Grid = 256;

}  // namespace

double TidalCurve::Value(double x) const {
  return amp1 * std::sin(x - phase1) + amp2 * std::sin(2.0 * x - phase2);
}

double TidalCurve::Slope(double x) const {
  return amp1 * std::cos(x - phase1) + 2.0 * amp2 * std::cos(2.0 * x - phase2);
}

std::vector<TurningPoint> TurningPoints(const TidalCurve& c) {
  std::vector<TurningPoint> points;
  if (!(std::isfinite(c.amp1) && std::isfinite(c.amp2) &&
        std::isfinite(c.phase1) && std::isfinite(c.phase2)))
    return points;
  if (c.amp1 == 0.0 && c.amp2 == 0.0) return points;
  double slope[Grid + 1];
  for (int k = 0; k <= Grid; ++k) slope[k] = c.Slope(TwoPi * k / Grid);
  // Copied rather than computed, so that rounding at 2 pi cannot give the two ends of the period
  // different signs.
  slope[Grid] = slope[0];  // the same phase, one period on
  auto add = [&](double x, bool high) {
    if (x >= TwoPi) x -= TwoPi;
    points.push_back({x, c.Value(x), high});
  };
  for (int k = 0; k < Grid; ++k) {
    const double a = TwoPi * k / Grid, b = TwoPi * (k + 1) / Grid;
    const double sa = slope[k], sb = slope[k + 1];
    if (sa == 0.0) {
      // A root on the grid: a turning point only where the slope changes
      // sign across it.
      const double before = slope[(k + Grid - 1) % Grid];
      if ((before > 0.0 && sb < 0.0) || (before < 0.0 && sb > 0.0)) add(a, before > 0.0);
      continue;
    }
    // A zero at the right end is left to the next interval, where it is the left end, so it is not
    // counted twice.
    if (sb == 0.0 || (sa > 0.0) == (sb > 0.0)) continue;
    std::uintmax_t iterations = 100;
    const std::pair<double, double> root = boost::math::tools::toms748_solve(
        [&c](double x) { return c.Slope(x); }, a, b, sa, sb,
        boost::math::tools::eps_tolerance<double>(52), iterations);
    add(0.5 * (root.first + root.second), sa > 0.0);  // rising, then falling: a high
  }
  std::sort(points.begin(), points.end(),
            [](const TurningPoint& p, const TurningPoint& q) { return p.phase < q.phase; });
  return points;
}

CurveFigures Figures(const TidalCurve& c) {
  CurveFigures f;
  const std::vector<TurningPoint> points = TurningPoints(c);
  if (points.empty()) {
    f.highest = f.lowest = c.Value(0.0);
    return f;
  }
  f.highest = -HUGE_VAL;
  f.lowest = HUGE_VAL;
  for (const TurningPoint& p : points) {
    // The strict comparison keeps the earlier phase when two highs are equal.
    if (p.value > f.highest) {
      f.highest = p.value;
      f.highPhase = p.phase;
    }
    f.lowest = std::min(f.lowest, p.value);
  }
  // Each high rises from the low before it (cyclically: the first high may
  // follow the period's last low).
  const std::size_t n = points.size();
  // For a high of 1, a low of 0, a high of 0.5 and a low of -1, the first high takes the last low:
  // 2 + 0.5 = 2.5.
  for (std::size_t i = 0; i < n; ++i) {
    if (!points[i].high) continue;
    const TurningPoint& before = points[(i + n - 1) % n];
    if (!before.high) f.totalRise += points[i].value - before.value;
  }
  return f;
}

InletCurveFigures InletFigures(const TidalCurve& sea, const TidalCurve& bay,
                               const TidalCurve& velocity, double bayArea) {
  const CurveFigures s = Figures(sea), b = Figures(bay), v = Figures(velocity);
  InletCurveFigures f;
  f.floodPeak = v.highest;
  f.ebbPeak = std::max(0.0, -v.lowest);
  f.tidalPrism = bayArea * b.totalRise;
  double lag = (b.highPhase - s.highPhase) * (180.0 / Pi);
  if (lag > 180.0) lag -= 360.0;
  if (lag <= -180.0) lag += 360.0;
  f.lagHighWater = lag;
  f.bayRange = b.highest - b.lowest;
  f.seaRange = s.highest - s.lowest;
  return f;
}

SectionFigures InletSectionFigures(const TidalCurve& sea, const TidalCurve& bay,
                                   const TidalCurve& velocity, double bayArea) {
  const InletCurveFigures k = InletFigures(sea, bay, velocity, bayArea);
  SectionFigures f;
  f.Set(Figure::FloodPeakVel, k.floodPeak);
  f.Set(Figure::EbbPeakVel, k.ebbPeak);
  f.Set(Figure::TidalPrism, k.tidalPrism);
  f.Set(Figure::LagHighWater, k.lagHighWater);
  f.Set(Figure::BayRange, k.bayRange);
  f.Set(Figure::SeaRange, k.seaRange);
  f.Set(Figure::RangeRatio, k.bayRange / k.seaRange);
  return f;
}

}  // namespace zef::study
