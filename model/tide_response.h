// Linearised response of a bay, joined to the sea by a frictional inlet, to
// a sea tide of a main constituent and a second one at twice its frequency.
//
// The inlet is a lumped channel: the water in it is accelerated by the
// difference of sea and bay level and slowed by the entrance, exit and
// channel losses, K |u| u / 2g, and the bay fills through it (area A, bay
// area Ab). The quadratic loss is replaced by the linear friction that
// dissipates the same energy over a cycle (Lorentz's 8 / 3pi, see ThreePi),
// which makes the bay's answer to each constituent a damped linear
// oscillator: an amplitude ratio and a phase lag, with beta the squared
// ratio of the tidal to the inlet-bay (Helmholtz) frequency. The friction
// factor is Darcy-Weisbach's from Manning's n, f = c_f g n^2 / R^(1/3), and
// the channel's loss f L / 4R. The second constituent answers the same
// system at twice the frequency (1 - 4 beta), damped by the friction that
// the main constituent's flow sets (8 theta r / 5).
// The response is as accurate as the linearisation: for a bay much larger
// than the inlet and a tide far below the channel depth.
#ifndef ZEFCALC_MODEL_TIDE_RESPONSE_H
#define ZEFCALC_MODEL_TIDE_RESPONSE_H

#include "model/constants.h"
#include "model/inlet_case.h"
#include "model/libm.h"

namespace zef {

// The response at one cross-section; all but R and the lags dimensionless.
struct TideResponse {
  double hydRadius;       // R = area / perimeter, m (ft)
  double frictionFactor;  // f, Darcy-Weisbach friction factor of the channel
  double lossTotal;       // K = entry + exit losses + f L / 4R
  double beta;            // (tidal frequency / natural frequency)^2
  double theta;           // linearised friction parameter
  double ampRatio;        // r, bay / sea amplitude of the main constituent
  double ampRatio2;       // r2, bay amplitude of the second constituent / a0
  double lag1;            // phase lag of the bay's main constituent, rad
  double lag2;            // phase of the bay's second constituent, rad
};

// ComputeResponse - the tidal response of the inlet at one cross-section.
// Given: the inlet case (a0, a1, Ab, the losses, L, n, the perimeter, omega
// and gravity), the inlet area and the friction constant c_f (8.0, or the
// sweep's unit-dependent value).
// Returns: the TideResponse record, evaluated in the fixed order of the
// model. Nothing is checked: a0 = 0 or theta = 0 gives infinities and NaN.
// The one-argument arctangent is used even where 1 - beta or 1 - 4 beta is
// negative; there is no quadrant correction.
template <typename Math = Libm>
TideResponse ComputeResponse(const InletCase& inlet, double area,
                             double frictionConst);
extern template TideResponse ComputeResponse<Libm>(const InletCase&, double,
                                                   double);

template <typename Math>
TideResponse ComputeResponse(const InletCase& inlet, double area,
                             double frictionConst) {
  TideResponse out;
  const double a0 = inlet.tideAmp;
  const double a1 = inlet.tideAmp2;
  const double L = inlet.channelLength;
  const double Ab = inlet.bayArea;
  const double A = area;
  const double g = inlet.units.g;
  const double n = inlet.manningN;
  const double R = A / inlet.perimeter;

  const double f = (frictionConst * g * n * n) / Math::Pow(R, OneThird);
  const double K = (inlet.lossEntry + inlet.lossExit) + (f * L) / (R * 4.0);

  const double x = inlet.omega / Math::Sqrt((g * A) / (L * Ab));
  const double beta = x * x;

  const double theta =
      ((beta * 16.0) * ((K * a0 * Ab) / ((A * 2.0) * L))) / ThreePi;

  // r^2 ((1 - beta)^2 + (theta r / 2)^2) = 1, solved for r.
  const double D = (1.0 - beta) * (1.0 - beta);
  const double r = Math::Sqrt((Math::Sqrt(D * D + theta * theta) - D) /
                              ((theta * theta) * 0.5));

  const double q = a1 / a0;
  const double oneMinus4Beta = 1.0 - 4.0 * beta;
  const double r2 =
      q / Math::Sqrt(((theta * r) * (theta * r) * 64.0) / 25.0 +
                     oneMinus4Beta * oneMinus4Beta);

  const double lag1 =
      Math::Atan(((r * 5.0 - r2 * 2.0) * theta) / ((1.0 - beta) * 10.0));
  const double lag2 =
      Math::Atan(((theta * 8.0) * r) / (oneMinus4Beta * 5.0)) - Lag2Offset;

  out.hydRadius = R;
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

#endif
