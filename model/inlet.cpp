/*
 * Evaluates one inlet at a given cross-sectional area. The case record gathers the inputs that
 * stay fixed while the area varies; InletResponseAt turns an area into hydraulic radius and tidal
 * response, and the evaluators build on that response. One fills the velocity, sea and bay series,
 * one fills the velocity series and returns its peak, and one asks for the peak alone. No state is
 * kept between calls, so the case and the time axis must be formed first.
 */
#include "model/inlet.h"

#include "model/constants.h"
#include "model/series.h"
#include "model/sweep_peak.h"

namespace zef {

// For a period of 43200 s, omega is about 1.454e-4 rad/s and omegaDays about 12.57 rad/day; the
// second form multiplies times in days. A zero period is not caught before the divisions.
void InletFrequencies(const double& period, double* omega, double* omegaDays) {
  *omega = TwoPi / period;
  *omegaDays = TwoPi / (period / SecondsPerDay);
}

InletCase MakeInletCase(const double& tideAmp, const double& tideAmp2,
                        const double& bayArea, const double& lossEntry,
                        const double& lossExit, const double& channelLength,
                        const double& manningN, const double& perimeter,
                        const double& period, const double& g) {
  // The record starts uninitialised, so a field added to InletCase must also be assigned here
  // before anything reads it.
  InletCase inlet;
  inlet.tideAmp = tideAmp;
  inlet.tideAmp2 = tideAmp2;
  inlet.bayArea = bayArea;
  inlet.lossEntry = lossEntry;
  inlet.lossExit = lossExit;
  inlet.channelLength = channelLength;
  inlet.manningN = manningN;
  inlet.perimeter = perimeter;
  inlet.g = g;
  InletFrequencies(period, &inlet.omega, &inlet.omegaDays);
  return inlet;
}

TideResponse InletResponseAt(const InletCase& inlet, const double& area,
                             const double& frictionConst, double* hydRadius) {
  // The perimeter stays fixed as the area varies, so R is proportional to area: 500 over 100 gives
  // 5, and 1000 gives 10.
  const double R = area / inlet.perimeter;
  *hydRadius = R;
  return ComputeResponse(inlet.tideAmp, inlet.tideAmp2, area, inlet.bayArea,
                         inlet.lossEntry, inlet.lossExit, inlet.channelLength,
                         inlet.manningN, R, inlet.omega, inlet.g,
                         frictionConst);
}

TideResponse EvaluateInletAt(const InletCase& inlet, const double& area,
                             const double* timeAxis, double* hydRadius,
                             double* ampRatio, double* velocity,
                             double* seaTide, double* bayTide) {
  // The response must come first, because the velocity and bay series take their amplitude ratios
  // and lags from it.
  const TideResponse resp =
      InletResponseAt(inlet, area, SectionFrictionConst, hydRadius);
  *ampRatio = resp.ampRatio;
  VelocitySeries(inlet.omega, inlet.bayArea, area, inlet.tideAmp,
                 resp.ampRatio, inlet.omegaDays, timeAxis, resp.lag1,
                 resp.ampRatio2, resp.lag2, velocity);
  SeaSeries(inlet.tideAmp, inlet.omegaDays, timeAxis, inlet.tideAmp2, seaTide);
  BaySeries(inlet.tideAmp, resp.ampRatio, inlet.omegaDays, timeAxis, resp.lag1,
            resp.ampRatio2, resp.lag2, bayTide);
  return resp;
}

double SweepPeakAt(const InletCase& inlet, const double& area,
                   const double& frictionConst, const double* timeAxis,
                   double* hydRadius, double* ampRatio, double* velocity) {
  const TideResponse resp =
      InletResponseAt(inlet, area, frictionConst, hydRadius);
  *ampRatio = resp.ampRatio;
  VelocitySeries(inlet.omega, inlet.bayArea, area, inlet.tideAmp,
                 resp.ampRatio, inlet.omegaDays, timeAxis, resp.lag1,
                 resp.ampRatio2, resp.lag2, velocity);
  // The peak is the largest signed sample, not the largest magnitude: samples between -2 and 1.5
  // give 1.5.
  return SeriesPeak(velocity);
}

double SweepPeakOnlyAt(const InletCase& inlet, const double& area,
                       const double& frictionConst, const double* timeAxis,
                       double* hydRadius, double* ampRatio) {
  // Uses the same response call as SweepPeakAt, so both start from identical ratios and lags; keep
  // the two in step.
  const TideResponse resp =
      InletResponseAt(inlet, area, frictionConst, hydRadius);
  *ampRatio = resp.ampRatio;
  return FastSeriesPeak(inlet.omega, inlet.bayArea, area, inlet.tideAmp,
                        resp.ampRatio, inlet.omegaDays, timeAxis, resp.lag1,
                        resp.ampRatio2, resp.lag2);
}

}  // namespace zef
