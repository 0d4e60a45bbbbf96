// Keulegan's equation in his own variables, marched from rest: the
// independent reference of the tests of every model that follows his
// curves (the nonlinear model without inertia, Keulegan's model).
//
// Given K, Keulegan's repletion coefficient, and q = Q / (Ab w a0), a river
// in his variables (0 without one), the sea sin(tau) and the bay z (both
// over the sea's amplitude a0):
//   dz/dtau = K sign(sin tau - z) sqrt(|sin tau - z|) + q,
// marched by Odeint's classical Runge-Kutta 4 with a fixed step of 2 pi /
// 40,000 from z = 0 over max(40, 8 / K) cycles, enough for the start to
// have decayed (it decays about as exp(-pi K) a cycle), not shot for its
// periodic state as the models are: a second method.
//
// Returned, from the last cycle: the bay's half range (over a0), the lag of
// its high water behind the sea's (degrees; the maximum refined by a
// parabola through the three samples around it) and its mean level (over
// a0). Halving the step moves them, for K from 0.2 to 6, by at most 1.4e-7
// (half range), 3.2e-3 degrees (lag; the flat top of a small K's bay) and
// 6e-15 (mean): the tests' tolerances stand above these.
#ifndef ZEFCALC_NONLINEAR_TESTS_KEULEGAN_MARCH_H
#define ZEFCALC_NONLINEAR_TESTS_KEULEGAN_MARCH_H

namespace zef::nl::test {

struct KeuleganMarch {
  double halfRange;
  double lagDeg;
  double mean;
};
KeuleganMarch MarchKeulegan(double K, double q = 0.0);

}  // namespace zef::nl::test

#endif
