// Time series of one cross-section over the 97 samples of the time axis,
// and the peak of the velocity series. Times are read from timeAxis (days);
// omegaDays = TwoPi / (T / SecondsPerDay) is the main frequency per day.
#ifndef ZEFCALC_MODEL_SERIES_H
#define ZEFCALC_MODEL_SERIES_H

namespace zef {

// VelocitySeries - inlet velocity, the bay's rate of rise times bayArea/area:
//   velocity[j] = (cos(wd t - lag1) a0 r + cos(2 wd t - lag2) 2 a0 r2) * F,
// with F = (omega * bayArea) / area and t = timeAxis[j].
void VelocitySeries(const double& omega, const double& bayArea,
                    const double& area, const double& tideAmp,
                    const double& ampRatio, const double& omegaDays,
                    const double* timeAxis, const double& lag1,
                    const double& ampRatio2, const double& lag2,
                    double* velocity);

// SeaSeries - seaTide[j] = sin(wd t) a0 + sin(2 wd t) a1.
void SeaSeries(const double& tideAmp, const double& omegaDays,
               const double* timeAxis, const double& tideAmp2,
               double* seaTide);

// BaySeries - bayTide[j] = (a0 r) sin(wd t - lag1) + sin(2 wd t - lag2) (r2 a0).
void BaySeries(const double& tideAmp, const double& ampRatio,
               const double& omegaDays, const double* timeAxis,
               const double& lag1, const double& ampRatio2, const double& lag2,
               double* bayTide);

// SeriesPeak - the largest of the 97 velocities. The first sample is taken
// without comparison; a later one replaces the maximum only when strictly
// greater, so a NaN first sample gives a NaN peak and a later NaN is ignored.
double SeriesPeak(const double* velocity);

}  // namespace zef

#endif
