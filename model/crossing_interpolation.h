// Where two curves sampled at the same two abscissae cross, by straight
// lines between the samples.
//
// A header of its own, with nothing but doubles in and out, so that code
// outside the library that looks for crossings of the same curves (the
// equilibria of a stability diagram) interpolates them with the library's
// arithmetic: built with the project's flags (-ffp-contract=off), it gives
// the library's bits.
#ifndef ZEFCALC_MODEL_CROSSING_INTERPOLATION_H
#define ZEFCALC_MODEL_CROSSING_INTERPOLATION_H

namespace zef {

struct CrossingPoint {
  double area;      // abscissa of the crossing (a sweep's area, m^2 or ft^2)
  double velocity;  // ordinate of both lines there (m/s or ft/s)
};

// InterpolateCrossing - the crossing of the line through (x0, v0) and
// (x1, v1) with the line through (x0, e0) and (x1, e1):
//   slopes  mV = (v0 - v1) / (x0 - x1),  mE = (e0 - e1) / (x0 - x1),
//   intercepts at x0  bV = v0 - mV x0,  bE = e0 - mE x0,
//   area = (bV - bE) / (mE - mV),  velocity = bV + mV area.
// Between sweep steps this is the straight-line estimate of where the curves
// cross: its error is that of linear interpolation over one step, of the
// order of the curves' curvature times the step squared. Equal abscissae or
// parallel lines give infinities or NaN, unreported.
inline CrossingPoint InterpolateCrossing(double x0, double v0, double e0,
                                         double x1, double v1, double e1) {
  const double dX = x0 - x1;
  const double slopeV = (v0 - v1) / dX;
  const double slopeE = (e0 - e1) / dX;
  const double interceptV = v0 - slopeV * x0;
  const double interceptE = e0 - slopeE * x0;
  const double area = (interceptV - interceptE) / (slopeE - slopeV);
  return {area, interceptV + slopeV * area};
}

}  // namespace zef

#endif
