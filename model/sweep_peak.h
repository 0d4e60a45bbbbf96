// The peak of the inlet velocity series without evaluating all of it.
//
// The sweep needs only the largest velocity sample of each trial area. A
// cheap upper bound of every sample (sweep_peak.cpp, with the argument why
// it is safe) shows which few samples can be the largest; only those are
// evaluated exactly, by RiseSum, the expression VelocitySeries evaluates.
// The result is the same double as FullSeriesPeak's on every input; inputs
// outside the range where the bound is proven take the full evaluation.
#ifndef ZEFCALC_MODEL_SWEEP_PEAK_H
#define ZEFCALC_MODEL_SWEEP_PEAK_H

#include <cstdint>

#include "model/constants.h"
#include "model/libm.h"
#include "model/series.h"

namespace zef {

// The samples that can be the largest of a velocity series, by the bound.
struct PeakCandidates {
  bool bounded;  // false: the bound is not proven for these terms (non-finite
                 // or non-positive amplitudes or factor, NaN, high
                 // frequencies, huge magnitudes, a time axis other than
                 // FillTimeDays', a rounding mode other than the default)
  int count;     // candidates, in increasing sample order (>= 1 when bounded)
  std::uint8_t sample[SeriesLength];
};

// FindPeakCandidates - the candidates of the series of `terms` on timeAxis
// (days). Reads the rounding mode; writes nothing outside its own stack.
PeakCandidates FindPeakCandidates(const SeriesTerms& terms,
                                  const double* timeAxis);

// FullSeriesPeak - VelocitySeries into a scratch series, then SeriesPeak:
// the reference that FastSeriesPeak replaces.
template <typename Math = Libm>
double FullSeriesPeak(const SeriesTerms& terms, const double* timeAxis) {
  double velocity[SeriesLength];
  VelocitySeries<Math>(terms, timeAxis, velocity);
  return SeriesPeak(velocity);
}

// FastSeriesPeak - the same double as FullSeriesPeak, for the same terms and
// time axis, on every input: the largest candidate by RiseSum, times F. A
// zero peak (+0 or -0 would depend on the order of the samples) and every
// input outside the bound's window take the full evaluation.
template <typename Math = Libm>
double FastSeriesPeak(const SeriesTerms& terms, const double* timeAxis) {
  const PeakCandidates candidates = FindPeakCandidates(terms, timeAxis);
  if (candidates.bounded && candidates.count > 0) {
    double best = RiseSum<Math>(terms, timeAxis[candidates.sample[0]]);
    for (int c = 1; c < candidates.count; ++c) {
      const double s = RiseSum<Math>(terms, timeAxis[candidates.sample[c]]);
      if (s > best) best = s;
    }
    const double peak = best * terms.factor;
    if (peak != 0.0) return peak;
  }
  return FullSeriesPeak<Math>(terms, timeAxis);
}

extern template double FullSeriesPeak<Libm>(const SeriesTerms&, const double*);
extern template double FastSeriesPeak<Libm>(const SeriesTerms&, const double*);

// CosApprox - the polynomial cosine of the bound: within CosApproxError of
// cos(p) for |p| < CosApproxPhaseLimit (reduction by the nearest multiple of
// 2pi, then a polynomial of degree 7 in r^2). Round to nearest only.
constexpr double CosApproxError = 2e-10;
constexpr double CosApproxPhaseLimit = 0x1p17;
double CosApprox(double p);

}  // namespace zef

#endif
