#include "model/series.h"

#include <cmath>

#include "model/constants.h"

namespace zef {

void VelocitySeries(const double& omega, const double& bayArea,
                    const double& area, const double& tideAmp,
                    const double& ampRatio, const double& omegaDays,
                    const double* timeAxis, const double& lag1,
                    const double& ampRatio2, const double& lag2,
                    double* velocity) {
  const double twoOmegaDays = 2.0 * omegaDays;
  const double amp2 = (tideAmp * 2.0) * ampRatio2;
  const double amp1 = tideAmp * ampRatio;
  const double factor = (omega * bayArea) / area;
  for (int j = 0; j < SeriesLength; ++j) {
    const double t = timeAxis[j];
    velocity[j] = (std::cos(omegaDays * t - lag1) * amp1 +
                   std::cos(twoOmegaDays * t - lag2) * amp2) *
                  factor;
  }
}

void SeaSeries(const double& tideAmp, const double& omegaDays,
               const double* timeAxis, const double& tideAmp2,
               double* seaTide) {
  const double twoOmegaDays = 2.0 * omegaDays;
  for (int j = 0; j < SeriesLength; ++j) {
    const double t = timeAxis[j];
    seaTide[j] =
        std::sin(omegaDays * t) * tideAmp + std::sin(twoOmegaDays * t) * tideAmp2;
  }
}

void BaySeries(const double& tideAmp, const double& ampRatio,
               const double& omegaDays, const double* timeAxis,
               const double& lag1, const double& ampRatio2, const double& lag2,
               double* bayTide) {
  const double twoOmegaDays = 2.0 * omegaDays;
  for (int j = 0; j < SeriesLength; ++j) {
    const double t = timeAxis[j];
    bayTide[j] = (tideAmp * ampRatio) * std::sin(omegaDays * t - lag1) +
                 std::sin(twoOmegaDays * t - lag2) * (ampRatio2 * tideAmp);
  }
}

double SeriesPeak(const double* velocity) {
  double peak = velocity[0];
  for (int j = 1; j < SeriesLength; ++j) {
    if (velocity[j] > peak) peak = velocity[j];
  }
  return peak;
}

}  // namespace zef
