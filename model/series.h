// Time series of one cross-section over the 97 samples of the time axis:
// the sea tide, the bay tide and the inlet velocity, and the peak of the
// velocity series.
//
// The bay answers each sea constituent a_k sin(k wd t) with a_k' sin(k wd t
// - lag_k) (the response of tide_response.h); the inlet velocity is the
// bay's rate of rise times bayArea / area (continuity). Every series reads
// its times t (days) from the caller's time axis, so wd t = omega times the
// time in seconds. The samples are exact evaluations (to libm's sin and cos)
// at the axis' times; the peak is the largest sample, not the peak of the
// continuous curve: for a pure 12.42-hour constituent sampled every half hour
// it is up to 1 - cos(pi * 0.5 / 12.42), about 0.8 %, below it.
// Units: levels in m (ft), velocities in m/s (ft/s).
#ifndef ZEFCALC_MODEL_SERIES_H
#define ZEFCALC_MODEL_SERIES_H

#include "model/constants.h"
#include "model/inlet_case.h"
#include "model/libm.h"
#include "model/tide_response.h"

namespace zef {

// The terms of the three series at one area, formed once from the case and
// the response at that area: every series, and the sweep's fast peak, reads
// them from here.
struct SeriesTerms {
  double omegaDays;     // wd, main frequency, rad/day
  double twoOmegaDays;  // 2 wd, rad/day
  double lag1;          // phase lag of the bay's main constituent, rad
  double lag2;          // phase of the bay's second constituent, rad
  double seaAmp1;       // a0, sea amplitude of the main constituent, m (ft)
  double seaAmp2;       // a1, sea amplitude of the second, m (ft)
  double bayAmp1;       // a0 r, bay amplitude of the main constituent, and
                        // the main term of its rate of rise over omega, m (ft)
  double bayAmp2;       // r2 a0, bay amplitude of the second constituent, m (ft)
  double riseAmp2;      // (a0 2) r2, the second term of the bay's rate of
                        // rise over omega (twice the frequency), m (ft)
  double factor;        // F = (omega bayArea) / area, 1/s
};

// MakeSeriesTerms - the terms at `area` of the inlet case and the response
// there.
SeriesTerms MakeSeriesTerms(const InletCase& inlet, double area,
                            const TideResponse& response);

// The caller's three series, SeriesLength doubles each.
struct SeriesArrays {
  double* velocity;
  double* seaTide;
  double* bayTide;
};

// RiseSum - the bay's rate of rise over omega at time t (days), before the
// factor F: cos(wd t - lag1) a0 r + cos(2 wd t - lag2) (a0 2) r2. Velocity
// sample j is RiseSum(t_j) * F, and the fast peak evaluates its candidates
// by this same expression.
template <typename Math = Libm>
inline double RiseSum(const SeriesTerms& terms, double t) {
  return Math::Cos(terms.omegaDays * t - terms.lag1) * terms.bayAmp1 +
         Math::Cos(terms.twoOmegaDays * t - terms.lag2) * terms.riseAmp2;
}

// VelocitySeries - velocity[j] = RiseSum(timeAxis[j]) * F, j = 0 .. 96.
template <typename Math = Libm>
void VelocitySeries(const SeriesTerms& terms, const double* timeAxis,
                    double* velocity) {
  for (int j = 0; j < SeriesLength; ++j) {
    velocity[j] = RiseSum<Math>(terms, timeAxis[j]) * terms.factor;
  }
}

// SeaSeries - seaTide[j] = sin(wd t) a0 + sin(2 wd t) a1.
template <typename Math = Libm>
void SeaSeries(const SeriesTerms& terms, const double* timeAxis,
               double* seaTide) {
  for (int j = 0; j < SeriesLength; ++j) {
    const double t = timeAxis[j];
    seaTide[j] = Math::Sin(terms.omegaDays * t) * terms.seaAmp1 +
                 Math::Sin(terms.twoOmegaDays * t) * terms.seaAmp2;
  }
}

// BaySeries - bayTide[j] = (a0 r) sin(wd t - lag1) + sin(2 wd t - lag2) (r2 a0).
template <typename Math = Libm>
void BaySeries(const SeriesTerms& terms, const double* timeAxis,
               double* bayTide) {
  for (int j = 0; j < SeriesLength; ++j) {
    const double t = timeAxis[j];
    bayTide[j] = terms.bayAmp1 * Math::Sin(terms.omegaDays * t - terms.lag1) +
                 Math::Sin(terms.twoOmegaDays * t - terms.lag2) * terms.bayAmp2;
  }
}

extern template void VelocitySeries<Libm>(const SeriesTerms&, const double*, double*);
extern template void SeaSeries<Libm>(const SeriesTerms&, const double*, double*);
extern template void BaySeries<Libm>(const SeriesTerms&, const double*, double*);

// SeriesPeak - the largest of the 97 velocities. The first sample is taken
// without comparison; a later one replaces the maximum only when strictly
// greater, so a NaN first sample gives a NaN peak and a later NaN is ignored.
double SeriesPeak(const double* velocity);

}  // namespace zef

#endif
