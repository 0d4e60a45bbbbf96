/*
 * Forms the amplitudes and phases shared by the series, instantiates the series for Libm, and
 * finds the velocity peak.
 */
#include "model/series.h"

namespace zef {

SeriesTerms MakeSeriesTerms(const InletCase& inlet, double area,
                            const TideResponse& response) {
  SeriesTerms terms;
  terms.omegaDays = inlet.omegaDays;
  terms.twoOmegaDays = 2.0 * inlet.omegaDays;
  terms.lag1 = response.lag1;
  terms.lag2 = response.lag2;
  terms.seaAmp1 = inlet.tideAmp;
  terms.seaAmp2 = inlet.tideAmp2;
  terms.bayAmp1 = inlet.tideAmp * response.ampRatio;
  terms.bayAmp2 = response.ampRatio2 * inlet.tideAmp;
  // Differentiating sin(2 wd t) brings out a factor 2: with tideAmp 1 and ampRatio2 0.1 this is
  // 0.2, while bayAmp2 stays 0.1.
  terms.riseAmp2 = (inlet.tideAmp * 2.0) * response.ampRatio2;
  terms.factor = (inlet.omega * inlet.bayArea) / area;
  return terms;
}

template void VelocitySeries<Libm>(const SeriesTerms&, const double*, double*);
template void SeaSeries<Libm>(const SeriesTerms&, const double*, double*);
template void BaySeries<Libm>(const SeriesTerms&, const double*, double*);

double SeriesPeak(const double* velocity) {
  double peak = velocity[0];
  for (int j = 1; j < SeriesLength; ++j) {
    // Starting from the first sample rather than zero keeps an all-negative series' peak negative.
    if (velocity[j] > peak) peak = velocity[j];
  }
  return peak;
}

}  // namespace zef
