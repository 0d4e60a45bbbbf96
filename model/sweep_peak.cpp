// The peak of the velocity series from a bound of every sample and the exact
// value of the few samples that can be the peak.
//
// Why the bound is safe. Sample j of VelocitySeries is, in doubles,
//   v_j = fl(S_j * F),  S_j = fl(fl(c1 * a1) + fl(c2 * a2)),  ci = cos(pi),
// with the phases p1 = fl(fl(wd * t) - lag1), p2 = fl(fl(2wd * t) - lag2)
// (a1 = a0 * r, a2 = (a0 * 2) * r2, F = (omega * bayArea) / area).
//  1. Rounding is monotonic and F > 0, so the largest v_j is fl(max S_j * F):
//     it is enough to find the largest S_j.
//  2. |CosBound(p) - cos(p)| <= CosBoundError = 4.5e-5 for |p| < 2^20.
//     CosBound reduces p by the nearest multiple k of 2pi (|k| < 2^18; the
//     reduced r is within 2^-31 of p - 2 pi k, and |r| <= pi + 2^-29) and
//     evaluates a degree-4 polynomial in r^2 whose error on
//     |r| <= pi + 1e-6 is 4.18e-5 (the tests check it on a fine grid, with
//     the growth between grid points bounded by the second derivative).
//     libm's cos is within one ulp of cos(p); any libm within 1e-6 will do.
//  3. The bound b_j is S_j's expression with CosBound for cos. With
//     Q = a1 + a2, |S_j - b_j| <= E = 4.5e-5 Q + 1e-15 Q (four roundings
//     on values below 1.0001 Q).
//  4. Let B be the largest b_j. The largest S_j is at least B - E. A sample
//     with fl(b_j + 2m) < B, where m = fl(fl(a1 + a2) * 2^-13) >= 1.22e-4 Q,
//     has S_j <= b_j + E < B - 2m + 2^-51 Q + E <= max S - (2m - 2E - 2^-51 Q),
//     strictly below the largest S_j: it is skipped, and every sample that
//     can be the largest is evaluated exactly.
//  5. Only a1 in [2^-500, 2^500], a2 in [0, 2^500], F in [2^-500, 2^500],
//     |wd|, |lag1|, |lag2| <= 2^16, |t| <= 4 and the default rounding mode
//     (round to nearest) take this path: every value
//     is finite, every phase is below 2^20, and underflow (an absolute error
//     of at most 2^-1074 per operation) is far below m >= 2^-513.
//  6. SeriesPeak returns the largest value; among finite non-zero doubles
//     equal values are the same double, so its first-sample rule and strict
//     comparison cannot pick a different one. A zero peak (+0 or -0 would
//     depend on the order) takes the full evaluation.
// The exact samples are formed by the expression of VelocitySeries on the
// same phases, so the peak is the same double as the full evaluation's.
#include "model/sweep_peak.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "model/constants.h"
#include "model/series.h"

namespace zef {

namespace {

// Range reduction of the bound only: the nearest doubles of 2pi and 1/(2pi),
// and 1.5 * 2^52, whose addition and subtraction round a quotient below 2^51
// to the nearest integer (in the default rounding mode; FastSeriesPeak takes
// the full evaluation in any other).
constexpr double ReduceTwoPi = 0x1.921fb54442d18p+2;
constexpr double ReduceInvTwoPi = 0x1.45f306dc9c883p-3;
constexpr double RoundToInteger = 0x1.8p52;

// cos(r) ~ P(r^2) on |r| <= pi + 1e-6: the degree-4 Chebyshev interpolant of
// cos(sqrt(x)) on [0, (pi + 1e-6)^2].
constexpr double CosP0 = 0x1.fffa867b4001cp-1;
constexpr double CosP1 = -0x1.ffc8714887a22p-2;
constexpr double CosP2 = 0x1.53ea16af0b80fp-5;
constexpr double CosP3 = -0x1.5ef8c1e33f3d3p-10;
constexpr double CosP4 = 0x1.3aec172573f7fp-16;

// The window of note 5.
constexpr double FrequencyLimit = 0x1p16;
constexpr double LagLimit = 0x1p16;
constexpr double TimeLimit = 4.0;
constexpr double MagnitudeLow = 0x1p-500;
constexpr double MagnitudeHigh = 0x1p500;
constexpr double MarginScale = 0x1p-13;

// The days axis of FillTimeDays, j / 48 in single precision: a caller's axis
// equal to it needs no scan for the window of note 5.
struct DaysAxis {
  double t[SeriesLength];
};
constexpr DaysAxis MakeDaysAxis() {
  DaysAxis axis{};
  for (int j = 0; j < SeriesLength; ++j) {
    axis.t[j] = static_cast<double>(static_cast<float>(j) / 48.0f);
  }
  return axis;
}
constexpr DaysAxis StandardDays = MakeDaysAxis();

inline bool InWindow(double value, double low, double high) {
  return value >= low && value <= high;  // false for NaN
}

bool BoundIsSafe(double amp1, double amp2, double factor, double omegaDays,
                 double lag1, double lag2, const double* timeAxis) {
  if (!InWindow(amp1, MagnitudeLow, MagnitudeHigh)) return false;
  if (!InWindow(amp2, 0.0, MagnitudeHigh)) return false;
  if (!InWindow(factor, MagnitudeLow, MagnitudeHigh)) return false;
  if (!(std::fabs(omegaDays) <= FrequencyLimit)) return false;
  if (!(std::fabs(lag1) <= LagLimit)) return false;
  if (!(std::fabs(lag2) <= LagLimit)) return false;
  if (std::fegetround() != FE_TONEAREST) return false;  // see RoundToInteger
  if (std::memcmp(timeAxis, StandardDays.t, sizeof StandardDays.t) == 0) {
    return true;
  }
  for (int j = 0; j < SeriesLength; ++j) {
    if (!(std::fabs(timeAxis[j]) <= TimeLimit)) return false;
  }
  return true;
}

}  // namespace

double CosBound(double p) {
  const double k = (p * ReduceInvTwoPi + RoundToInteger) - RoundToInteger;
  const double r = p - k * ReduceTwoPi;
  const double x = r * r;
  return CosP0 + x * (CosP1 + x * (CosP2 + x * (CosP3 + x * CosP4)));
}

double FullSeriesPeak(const double& omega, const double& bayArea,
                      const double& area, const double& tideAmp,
                      const double& ampRatio, const double& omegaDays,
                      const double* timeAxis, const double& lag1,
                      const double& ampRatio2, const double& lag2) {
  double velocity[SeriesLength];
  VelocitySeries(omega, bayArea, area, tideAmp, ampRatio, omegaDays, timeAxis,
                 lag1, ampRatio2, lag2, velocity);
  return SeriesPeak(velocity);
}

double FastSeriesPeak(const double& omega, const double& bayArea,
                      const double& area, const double& tideAmp,
                      const double& ampRatio, const double& omegaDays,
                      const double* timeAxis, const double& lag1,
                      const double& ampRatio2, const double& lag2) {
  // The loop invariants of VelocitySeries, formed the same way.
  const double twoOmegaDays = 2.0 * omegaDays;
  const double amp2 = (tideAmp * 2.0) * ampRatio2;
  const double amp1 = tideAmp * ampRatio;
  const double factor = (omega * bayArea) / area;
  if (!BoundIsSafe(amp1, amp2, factor, omegaDays, lag1, lag2, timeAxis)) {
    return FullSeriesPeak(omega, bayArea, area, tideAmp, ampRatio, omegaDays,
                          timeAxis, lag1, ampRatio2, lag2);
  }

  double phase1[SeriesLength];
  double phase2[SeriesLength];
  double bound[SeriesLength];
  for (int j = 0; j < SeriesLength; ++j) {
    const double t = timeAxis[j];
    phase1[j] = omegaDays * t - lag1;
    phase2[j] = twoOmegaDays * t - lag2;
    bound[j] = CosBound(phase1[j]) * amp1 + CosBound(phase2[j]) * amp2;
  }

  // The largest bound, in four independent running maxima (no NaN here).
  double top[4] = {bound[0], bound[1], bound[2], bound[3]};
  int j = 4;
  for (; j + 4 <= SeriesLength; j += 4) {
    for (int lane = 0; lane < 4; ++lane) {
      if (bound[j + lane] > top[lane]) top[lane] = bound[j + lane];
    }
  }
  for (; j < SeriesLength; ++j) {
    if (bound[j] > top[0]) top[0] = bound[j];
  }
  double highest = top[0];
  for (int lane = 1; lane < 4; ++lane) {
    if (top[lane] > highest) highest = top[lane];
  }

  // Every sample that can be the largest (note 4), evaluated exactly.
  const double margin2 = ((amp1 + amp2) * MarginScale) * 2.0;
  bool any = false;
  double best = 0.0;
  for (int i = 0; i < SeriesLength; ++i) {
    if (bound[i] + margin2 < highest) continue;
    const double s = std::cos(phase1[i]) * amp1 + std::cos(phase2[i]) * amp2;
    if (!any || s > best) best = s;
    any = true;
  }
  const double peak = best * factor;
  if (!any || peak == 0.0) {
    return FullSeriesPeak(omega, bayArea, area, tideAmp, ampRatio, omegaDays,
                          timeAxis, lag1, ampRatio2, lag2);
  }
  return peak;
}

}  // namespace zef
