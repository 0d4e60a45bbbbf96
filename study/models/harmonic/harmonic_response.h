// The consistent linear response of an inlet and its bay to a sea tide of a
// main constituent and one at twice its frequency.
//
// The library's linearisation (continuity A u = Ab d(bay)/dt and the
// channel's momentum with the quadratic friction replaced by its
// equivalent linear term), with four things made consistent:
//
//  1. the bay's second constituent lags the sea's by its own phase
//     lag2 = atan2(8 theta r, 5 (1 - 4 beta)), with no fixed 184 degrees
//     added;
//  2. both lags take the quadrant-correct arctangent, so that above
//     resonance (beta > 1, or 4 beta > 1 for the second) the lag passes
//     90 degrees instead of turning the velocity's sign:
//     lag1 = atan2((5 r - 2 r2) theta, 10 (1 - beta));
//  3. the friction constant of the unit system in every evaluation (8.0
//     in metres, 3.6 in feet: f = c g n^2 / R^(1/3) is Manning's law in
//     either system, 3.6 ~ 8 / 1.486^2), in a section as in a sweep;
//  4. the amplitude ratio in the form that keeps its digits for small
//     theta: with D = (1 - beta)^2,
//       r^2 = 2 / (sqrt(D^2 + theta^2) + D),
//     the library's (sqrt(D^2 + theta^2) - D) / (theta^2 / 2) multiplied
//     through by its conjugate; it tends to 1 / |1 - beta| as theta -> 0.
//
// Everything else is the library's: gravity, the frequency omega = TwoPi / T
// and theta = 8 beta K a0 Ab / (3 pi A L) with its single-precision
// constants (model/constants.h, through the inlet case), the loss K = ken +
// kex + f L / (4 R), beta = omega^2 L Ab / (g A) and the amplitude of the
// second constituent r2 = (a1 / a0) / sqrt(64 (theta r)^2 / 25 + (1 -
// 4 beta)^2), so that with tideAmp2 = 0, SI units and beta < 1 the answer is
// the library's (its ampRatio to about 1e-15 relative; the test checks
// 1e-12).
//
// The curves against the main phase x = omega t (radians):
//   sea       a0 sin x + a1 sin 2x
//   bay       a0 r sin(x - lag1) + a0 r2 sin(2x - lag2)
//   velocity  (omega Ab / A) d(bay)/dx, positive into the bay.
#ifndef ZEFCALC_STUDY_HARMONIC_RESPONSE_H
#define ZEFCALC_STUDY_HARMONIC_RESPONSE_H

#include "study/case/case_inputs.h"
#include "study/models/tidal_curve.h"

namespace zef::study {

struct HarmonicResponse {
  double omega = 0.0;           // rad/s
  double hydRadius = 0.0;       // A / perimeter, m or ft
  double frictionFactor = 0.0;  // f
  double lossTotal = 0.0;       // K
  double beta = 0.0;
  double theta = 0.0;
  double ampRatio = 0.0;   // r, bay / sea amplitude of the main constituent
  double ampRatio2 = 0.0;  // r2, bay amplitude of the second as a fraction of a0
  double lag1 = 0.0;       // rad, in (-pi, pi]
  double lag2 = 0.0;       // rad, in (-pi, pi]
  double equilVel = 0.0;   // the case's area-prism relation at the area
  TidalCurve sea, bay, velocity;
};

// HarmonicResponseAt - the response of the case's inlet at `area`, with its
// fixed perimeter (a checked case with the harmonic tide).
HarmonicResponse HarmonicResponseAt(const CaseInputs& inputs, double area);

}  // namespace zef::study

#endif
