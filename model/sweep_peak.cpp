// The peak of the velocity series from a bound of every sample and the exact
// value of the few samples that can be the peak.
//
// Sample j of VelocitySeries is, in doubles,
//   v_j = fl(S_j * F),  S_j = RiseSum(t_j) = fl(fl(c1_j * a1) + fl(c2_j * a2)),
// c1_j = cos(p1_j), c2_j = cos(p2_j) from libm, with the phases
// p1_j = fl(fl(wd * t_j) - lag1), p2_j = fl(fl(2wd * t_j) - lag2)
// (a1 = bayAmp1 = a0 * r, a2 = riseAmp2 = (a0 * 2) * r2, F = factor =
// (omega * bayArea) / area, all of one SeriesTerms record).
//
// Why the bound is safe (a second constituent reads 2wd and lag2 for wd and
// lag1 throughout).
//  1. Rounding is monotonic and F > 0, so the largest v_j is fl(max S_j * F):
//     it is enough to find the largest S_j.
//  2. On the days axis t_j = j / 48 + e_j with |e_j| <= 2^-23 (single
//     precision, t_j <= 2), so p_j is within (|wd| + |lag1|) 2^-22 of the
//     ideal angle q_j = j d - lag1, d = wd / 48 (in real numbers).
//  3. cos(q_j) obeys, in every residue class of j mod 4,
//       cos(q_(j+4)) = 2 cos(4d) cos(q_j) - cos(q_(j-4)).
//     Run in doubles from CosApprox at the eight first ideal angles, with
//     CosApprox(4d) for cos(4d) (CosApprox is within 2e-10 of cos; the
//     angles are formed within 1e-15 (|wd| + |lag1|) of the ideal ones), the
//     error of step n of a chain (n <= 24) is at most
//       (2n - 1) e0 + n (n - 1) / 2 * rho,   e0 <= 2e-10 + 1e-15 (|wd| + |lag1|),
//     rho <= 2.2 (2e-10 + 2^-53 |wd| / 12) + 1e-15, because the error of a
//     three-term recurrence grows through the Chebyshev polynomials U_k,
//     |U_k(cos x)| <= k + 1. That is below 2^-22 + 1e-13 (|wd| + |lag1|).
//  4. So |c1_j - y1_j| <= E1 = (|wd| + |lag1|) 2^-21 + 2^-22, which covers
//     notes 2 and 3 and libm's own error (2^-52); the bound
//     b_j = fl(fl(y1_j a1) + fl(y2_j a2)) is within
//     Es = a1 E1 + a2 E2 + 5 2^-53 Q of S_j (Q = a1 + a2), and the margin m
//     below exceeds Es by at least 0.4 (a1 E1 + a2 E2) + 2^-45 Q.
//  5. Let B be the largest b_j; the largest S_j is at least B - Es > B - m.
//     A sample with fl(b_j + 2m) < B has S_j <= b_j + Es < B - 2m + 2^-52 Q
//     + Es < B - m: it is skipped, and every sample that can be the largest
//     is evaluated exactly.
//  6. Only a1 in [2^-500, 2^500], a2 in [0, 2^500], F in [2^-500, 2^500],
//     |wd| <= 2^12, |lag1|, |lag2| <= 16, the days axis of FillTimeDays and
//     the default rounding mode take this path: every value is finite, every
//     E is below 2^-7, and underflow (an absolute error of at most 2^-1074
//     per operation) is far below m >= 2^-522.
//  7. SeriesPeak returns the largest value; among finite non-zero doubles
//     equal values are the same double, so its first-sample rule and strict
//     comparison cannot pick a different one. A zero peak (+0 or -0 would
//     depend on the order) takes the full evaluation.
// FastSeriesPeak evaluates the candidates by RiseSum, the function that
// VelocitySeries evaluates, from the same SeriesTerms record, so the peak is
// the same double as the full evaluation's.
#include "model/sweep_peak.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace zef {

namespace {

// Range reduction: the nearest doubles of 2pi and 1/(2pi), and 1.5 * 2^52,
// whose addition and subtraction round a quotient below 2^51 to the nearest
// integer in the default rounding mode (the only one that takes this path).
constexpr double ReduceTwoPi = 0x1.921fb54442d18p+2;
constexpr double ReduceInvTwoPi = 0x1.45f306dc9c883p-3;
constexpr double RoundToInteger = 0x1.8p52;

// cos(r) ~ P(r^2) on |r| <= pi + 1e-6: the degree-7 Chebyshev interpolant of
// cos(sqrt(x)) on [0, (pi + 1e-6)^2], error 1.16e-10.
constexpr double CosP0 = 0x1.ffffffff0244ep-1;
constexpr double CosP1 = -0x1.ffffffe648fcap-2;
constexpr double CosP2 = 0x1.5555539f0a310p-5;
constexpr double CosP3 = -0x1.6c1694e66fbd1p-10;
constexpr double CosP4 = 0x1.a0158e8efc3a9p-16;
constexpr double CosP5 = -0x1.27a6fe05f93ecp-22;
constexpr double CosP6 = 0x1.1b2b857ad74f5p-29;
constexpr double CosP7 = -0x1.560d953e26808p-37;

// The window of note 6, and the error terms of notes 2 to 4.
constexpr double FrequencyLimit = 0x1p12;
constexpr double LagLimit = 16.0;
constexpr double MagnitudeLow = 0x1p-500;
constexpr double MagnitudeHigh = 0x1p500;
constexpr double PhaseDrift = 0x1p-21;     // D per unit of |wd| + |lag|
constexpr double ChainError = 0x1p-22;     // notes 3 and 4
constexpr double MarginExtra = 1.5;        // m = 1.5 (a1 E1 + a2 E2) + ...
constexpr double RoundingSlack = 0x1p-44;  // ... + Q 2^-44

constexpr int Chains = 4;  // residue classes of the recurrence
constexpr double SamplesPerDay = 48.0;
// Samples are searched in blocks of eight; the last block takes the 97th.
constexpr int BlockLength = 8;
constexpr int Blocks = SeriesLength / BlockLength;

// The days axis of FillTimeDays, j / 48 in single precision.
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

bool BoundIsSafe(const SeriesTerms& terms, const double* timeAxis) {
  return InWindow(terms.bayAmp1, MagnitudeLow, MagnitudeHigh) &&
         InWindow(terms.riseAmp2, 0.0, MagnitudeHigh) &&
         InWindow(terms.factor, MagnitudeLow, MagnitudeHigh) &&
         std::fabs(terms.omegaDays) <= FrequencyLimit &&
         std::fabs(terms.lag1) <= LagLimit && std::fabs(terms.lag2) <= LagLimit &&
         std::fegetround() == FE_TONEAREST &&
         std::memcmp(timeAxis, StandardDays.t, sizeof StandardDays.t) == 0;
}

}  // namespace

double CosApprox(double p) {
  const double k = (p * ReduceInvTwoPi + RoundToInteger) - RoundToInteger;
  const double r = p - k * ReduceTwoPi;
  const double x = r * r;
  return CosP0 +
         x * (CosP1 +
              x * (CosP2 +
                   x * (CosP3 +
                        x * (CosP4 + x * (CosP5 + x * (CosP6 + x * CosP7))))));
}

PeakCandidates FindPeakCandidates(const SeriesTerms& terms,
                                  const double* timeAxis) {
  PeakCandidates out;
  out.bounded = false;
  out.count = 0;
  if (!BoundIsSafe(terms, timeAxis)) return out;
  out.bounded = true;
  const double amp1 = terms.bayAmp1;
  const double amp2 = terms.riseAmp2;
  const double lag1 = terms.lag1;
  const double lag2 = terms.lag2;

  // cos(q_j) of both constituents (notes 2 and 3): the eight first from
  // CosApprox, the rest by the recurrence, four chains each, and the bound.
  const double step1 = terms.omegaDays / SamplesPerDay;
  const double step2 = terms.twoOmegaDays / SamplesPerDay;
  double chain1[SeriesLength];
  double chain2[SeriesLength];
  double bound[SeriesLength];
  for (int j = 0; j < 2 * Chains; ++j) {
    chain1[j] = CosApprox(static_cast<double>(j) * step1 - lag1);
    chain2[j] = CosApprox(static_cast<double>(j) * step2 - lag2);
    bound[j] = chain1[j] * amp1 + chain2[j] * amp2;
  }
  const double twiceCos1 = 2.0 * CosApprox(step1 * Chains);
  const double twiceCos2 = 2.0 * CosApprox(step2 * Chains);
  for (int j = 2 * Chains; j < SeriesLength; ++j) {
    chain1[j] = twiceCos1 * chain1[j - Chains] - chain1[j - 2 * Chains];
    chain2[j] = twiceCos2 * chain2[j - Chains] - chain2[j - 2 * Chains];
    bound[j] = chain1[j] * amp1 + chain2[j] * amp2;
  }

  // The largest bound of every block of samples, and of all (no NaN here).
  double blockTop[Blocks] = {};
  for (int b = 0; b < Blocks; ++b) {
    const int start = b * BlockLength;
    const int end = b + 1 < Blocks ? start + BlockLength : SeriesLength;
    double top = bound[start];
    for (int j = start + 1; j < end; ++j) {
      if (bound[j] > top) top = bound[j];
    }
    blockTop[b] = top;
  }
  double highest = blockTop[0];
  for (int b = 1; b < Blocks; ++b) {
    if (blockTop[b] > highest) highest = blockTop[b];
  }

  // The margin of note 4, and every sample that can be the largest (note
  // 5); blocks whose largest bound is too low are passed.
  const double error1 = (std::fabs(terms.omegaDays) + std::fabs(lag1)) * PhaseDrift + ChainError;
  const double error2 = (std::fabs(terms.twoOmegaDays) + std::fabs(lag2)) * PhaseDrift + ChainError;
  const double margin = (amp1 * error1 + amp2 * error2) * MarginExtra +
                        (amp1 + amp2) * RoundingSlack;
  const double margin2 = margin * 2.0;
  for (int b = 0; b < Blocks; ++b) {
    if (blockTop[b] + margin2 < highest) continue;
    const int start = b * BlockLength;
    const int end = b + 1 < Blocks ? start + BlockLength : SeriesLength;
    for (int i = start; i < end; ++i) {
      if (bound[i] + margin2 < highest) continue;
      out.sample[out.count] = static_cast<std::uint8_t>(i);
      ++out.count;
    }
  }
  return out;
}

template double FullSeriesPeak<Libm>(const SeriesTerms&, const double*);
template double FastSeriesPeak<Libm>(const SeriesTerms&, const double*);

}  // namespace zef
