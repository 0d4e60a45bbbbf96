// The peak of the inlet velocity series without evaluating all of it.
#ifndef ZEFCALC_MODEL_SWEEP_PEAK_H
#define ZEFCALC_MODEL_SWEEP_PEAK_H

namespace zef {

// FastSeriesPeak - the same double as VelocitySeries followed by SeriesPeak,
// with the same arguments, on every input, but without forming the whole
// series: a cheap upper bound of every sample shows which few samples can be
// the peak, and only those are evaluated exactly (two cosines each).
// Inputs outside the range where the bound is proven safe (non-finite or
// non-positive amplitudes or factor, NaN, high frequencies, huge magnitudes,
// a time axis other than FillTimeDays', a rounding mode other than the
// default) take the full evaluation. Nothing is written outside the
// routine's own stack.
double FastSeriesPeak(const double& omega, const double& bayArea,
                      const double& area, const double& tideAmp,
                      const double& ampRatio, const double& omegaDays,
                      const double* timeAxis, const double& lag1,
                      const double& ampRatio2, const double& lag2);

// CosApprox - the polynomial cosine of the bound: within CosApproxError of
// cos(p) for |p| < CosApproxPhaseLimit (reduction by the nearest multiple of
// 2pi, then a polynomial of degree 7 in r^2). Round to nearest only.
constexpr double CosApproxError = 2e-10;
constexpr double CosApproxPhaseLimit = 0x1p17;
double CosApprox(double p);

// The full evaluation that FastSeriesPeak replaces: VelocitySeries into a
// scratch series, then SeriesPeak. Kept as the reference.
double FullSeriesPeak(const double& omega, const double& bayArea,
                      const double& area, const double& tideAmp,
                      const double& ampRatio, const double& omegaDays,
                      const double* timeAxis, const double& lag1,
                      const double& ampRatio2, const double& lag2);

}  // namespace zef

#endif
