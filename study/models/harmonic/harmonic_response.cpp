#include "study/models/harmonic/harmonic_response.h"

#include <cmath>

#include "study/models/library.h"

namespace zef::study {

HarmonicResponse HarmonicResponseAt(const CaseInputs& inputs, double area) {
  const CaseInputs& c = inputs;
  // The library's constants of the case: gravity, the unit system's
  // friction constant, omega and the area-prism relation.
  const InletCase inlet =
      MakeInletCase({c.tideAmp, c.tideAmp2, c.bayArea, c.lossEntry, c.lossExit,
                     c.channelLength, c.manningN, c.perimeter, c.period, c.unitSystem,
                     c.relationSet, c.prismCoef, c.prismExp});
  const double g = inlet.units.g;
  const double a0 = c.tideAmp, a1 = c.tideAmp2, L = c.channelLength, Ab = c.bayArea;

  HarmonicResponse h;
  h.omega = inlet.omega;
  h.hydRadius = area / c.perimeter;
  const double R = h.hydRadius;
  // The library's order of operations for f, K, beta and theta.
  h.frictionFactor =
      (inlet.units.frictionConst * g * c.manningN * c.manningN) / std::pow(R, OneThird);
  h.lossTotal = (c.lossEntry + c.lossExit) + (h.frictionFactor * L) / (R * 4.0);
  const double x = h.omega / std::sqrt((g * area) / (L * Ab));
  h.beta = x * x;
  h.theta = ((h.beta * 16.0) * ((h.lossTotal * a0 * Ab) / ((area * 2.0) * L))) / ThreePi;

  const double beta = h.beta, theta = h.theta;
  const double D = (1.0 - beta) * (1.0 - beta);
  h.ampRatio = std::sqrt(2.0 / (std::sqrt(D * D + theta * theta) + D));
  const double r = h.ampRatio;
  const double d2 = 1.0 - 4.0 * beta;
  h.ampRatio2 = (a1 / a0) / std::sqrt(((theta * r) * (theta * r) * 64.0) / 25.0 + d2 * d2);
  const double r2 = h.ampRatio2;
  h.lag1 = std::atan2((r * 5.0 - r2 * 2.0) * theta, (1.0 - beta) * 10.0);
  h.lag2 = std::atan2((theta * 8.0) * r, d2 * 5.0);
  h.equilVel = EquilibriumVelocity<Libm>(area, c.period, inlet.relation);

  const double halfPi = 0.5 * Pi;
  const double F = (h.omega * Ab) / area;
  h.sea = {a0, 0.0, a1, 0.0};
  h.bay = {a0 * r, h.lag1, a0 * r2, h.lag2};
  // cos(y) = sin(y + pi/2): the rate of rise as a curve of the same form.
  h.velocity = {F * a0 * r, h.lag1 - halfPi, F * 2.0 * a0 * r2, h.lag2 - halfPi};
  return h;
}

}  // namespace zef::study
