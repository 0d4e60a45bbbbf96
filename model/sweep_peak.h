// The peak of the inlet velocity series without evaluating all of it.
#ifndef ZEFCALC_MODEL_SWEEP_PEAK_H
#define ZEFCALC_MODEL_SWEEP_PEAK_H

namespace zef {

// FastSeriesPeak - the same double as VelocitySeries followed by SeriesPeak,
// with the same arguments, on every input, but without forming the whole
// series: a cheap upper bound of every sample shows which few samples can be
// the peak, and only those are evaluated exactly (two cosines each).
// Inputs outside the range where the bound is proven safe (non-finite or
// non-positive amplitudes or factor, NaN, huge phases or magnitudes) take the
// full evaluation. Nothing is written outside the routine's own stack.
double FastSeriesPeak(const double& omega, const double& bayArea,
                      const double& area, const double& tideAmp,
                      const double& ampRatio, const double& omegaDays,
                      const double* timeAxis, const double& lag1,
                      const double& ampRatio2, const double& lag2);

// CosBound - the cheap approximation of cos behind the bound: within
// CosBoundError of cos(p) for |p| < CosBoundPhaseLimit (reduction by the
// nearest multiple of 2pi, then a polynomial of degree 4 in r^2).
constexpr double CosBoundError = 4.5e-5;
constexpr double CosBoundPhaseLimit = 0x1p20;
double CosBound(double p);

// The full evaluation that FastSeriesPeak replaces: VelocitySeries into a
// scratch series, then SeriesPeak. Kept as the reference.
double FullSeriesPeak(const double& omega, const double& bayArea,
                      const double& area, const double& tideAmp,
                      const double& ampRatio, const double& omegaDays,
                      const double* timeAxis, const double& lag1,
                      const double& ampRatio2, const double& lag2);

}  // namespace zef

#endif
