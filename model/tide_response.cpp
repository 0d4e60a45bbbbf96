#include "model/tide_response.h"

#include <cmath>

#include "model/constants.h"

namespace zef {

TideResponse ComputeResponse(const double& tideAmp, const double& tideAmp2,
                             const double& area, const double& bayArea,
                             const double& lossEntry, const double& lossExit,
                             const double& channelLength,
                             const double& manningN, const double& hydRadius,
                             const double& omega, const double& g,
                             const double& frictionConst) {
  TideResponse out;
  const double a0 = tideAmp;
  const double a1 = tideAmp2;
  const double L = channelLength;
  const double Ab = bayArea;
  const double A = area;
  const double R = hydRadius;

  const double f =
      (frictionConst * g * manningN * manningN) / std::pow(R, OneThird);
  const double K = (lossEntry + lossExit) + (f * L) / (R * 4.0);

  const double x = omega / std::sqrt((g * A) / (L * Ab));
  const double beta = x * x;

  const double theta =
      ((beta * 16.0) * ((K * a0 * Ab) / ((A * 2.0) * L))) / ThreePi;

  const double D = (1.0 - beta) * (1.0 - beta);
  const double r =
      std::sqrt((std::sqrt(D * D + theta * theta) - D) / ((theta * theta) * 0.5));

  const double q = a1 / a0;
  const double oneMinus4Beta = 1.0 - 4.0 * beta;
  const double r2 =
      q / std::sqrt(((theta * r) * (theta * r) * 64.0) / 25.0 +
                    oneMinus4Beta * oneMinus4Beta);

  const double lag1 =
      std::atan(((r * 5.0 - r2 * 2.0) * theta) / ((1.0 - beta) * 10.0));
  const double lag2 =
      std::atan(((theta * 8.0) * r) / (oneMinus4Beta * 5.0)) - Lag2Offset;

  out.frictionFactor = f;
  out.lossTotal = K;
  out.beta = beta;
  out.theta = theta;
  out.ampRatio = r;
  out.ampRatio2 = r2;
  out.lag1 = lag1;
  out.lag2 = lag2;
  return out;
}

}  // namespace zef
