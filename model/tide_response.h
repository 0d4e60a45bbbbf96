// Linearised response of a bay, joined to the sea by a frictional inlet, to
// a sea tide of a main constituent and a second one at twice its frequency.
#ifndef ZEFCALC_MODEL_TIDE_RESPONSE_H
#define ZEFCALC_MODEL_TIDE_RESPONSE_H

namespace zef {

struct TideResponse {
  double frictionFactor;  // f, friction factor of the channel
  double lossTotal;       // K, total loss coefficient
  double beta;            // (tidal frequency / natural frequency)^2
  double theta;           // linearised friction parameter
  double ampRatio;        // r, bay / sea amplitude of the main constituent
  double ampRatio2;       // r2, bay amplitude of the second constituent / a0
  double lag1;            // phase lag of the bay's main constituent, radians
  double lag2;            // phase of the bay's second constituent, radians
};

// ComputeResponse - the tidal response at one cross-section.
// Given: sea amplitudes a0 (tideAmp) and a1 (tideAmp2), inlet area, bay area,
// entrance and exit loss coefficients, channel length, Manning n, hydraulic
// radius, omega = 2pi/T in rad/s, gravity and the friction constant.
// Returns: the TideResponse record, evaluated in the fixed order of the
// model. Nothing is checked: a0 = 0 or theta = 0 gives infinities and NaN.
// The one-argument arctangent is used even where 1 - beta or 1 - 4 beta is
// negative; there is no quadrant correction.
TideResponse ComputeResponse(const double& tideAmp, const double& tideAmp2,
                             const double& area, const double& bayArea,
                             const double& lossEntry, const double& lossExit,
                             const double& channelLength,
                             const double& manningN, const double& hydRadius,
                             const double& omega, const double& g,
                             const double& frictionConst);

}  // namespace zef

#endif
