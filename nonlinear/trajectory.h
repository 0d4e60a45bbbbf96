// One integration of a network's equations over [tau0, tau1], with what is
// observed of the continuous solution on the way.
//
// Integrators (Boost.Odeint, both error-controlled with dense output):
//  - Explicit: Dormand-Prince 5(4) (runge_kutta_dopri5, make_dense_output);
//    its dense output is the method's fourth-order continuous extension.
//    For the single inlet under a tide of whole-number harmonics
//    (OneInletRhs::Serves) the same method on fixed-size states
//    (fixed_dopri5.h, the same steps as Odeint's), with the one inlet's own
//    right-hand side (one_inlet_rhs.h); the observer then takes each step's
//    end and its derivative from the stepper.
//  - Implicit: Rosenbrock 4(3) (rosenbrock4, with its dense output), for
//    stiff channels: a short or very rough channel relaxes to its
//    quasi-steady flow within seconds, and an explicit method would need
//    steps of that length over the whole tide (its stability, not its
//    accuracy, would set them).
// For a tide of whole-number harmonics (SeaLevel::AllHarmonic) the explicit
// stepper carries (sin tau, cos tau) as two more components, the exact
// oscillator d/dtau (s, c) = (c, -s) started at tau0, and the right-hand
// side reads the sea from them (no transcendental call per stage).
// The error of a step is held below absTol + relTol |x| in every component
// of the dimensionless state (NetworkSystem), the variational part included.
//
// Observed in the window [from, to] of the run, from the dense output (never
// from the step points alone):
//  - every local extremum of every state component: where its derivative
//    (the right-hand side, at the interpolated state) changes sign within a
//    step, located by TOMS 748 to 48 bits on the dense interpolant; two
//    extrema of one component within one step are not seen (steps are a few
//    minutes of tide, far shorter than any feature of it);
//  - the integral over the window of every component, and of the positive
//    part of every channel velocity (the flood), by four-point Gauss-Legendre
//    quadrature on each step, exact for the interpolant's polynomial; a step
//    in which a velocity changes sign is split at its zeros (TOMS 748);
//  - the state at the given sample phases;
//  - the state at both ends of the window.
#ifndef ZEFCALC_NONLINEAR_TRAJECTORY_H
#define ZEFCALC_NONLINEAR_TRAJECTORY_H

#include <vector>

#include "nonlinear/network.h"

namespace zef::nl {

enum class Integrator { Explicit, Implicit };

struct IntegrationSettings {
  double absTol = 1e-10;
  double relTol = 1e-10;
  Integrator method = Integrator::Explicit;
  double firstStep = 0.01;  // radians of the main phase
};

struct Observation {
  double from = 0.0;               // window, tau
  double to = 0.0;
  std::vector<double> sampleTau;   // increasing, inside the window
  // Extrema and the window's ends only: no integrals, no samples (what a
  // sweep reads). When the run carries the variational equations, each
  // extremum's row of Phi is kept as well (Observed::extremumPhi).
  bool extremaOnly = false;
};

struct Extremum {
  double tau;
  double value;
  bool isMax;
};

struct Observed {
  std::vector<std::vector<Extremum>> extrema;  // per state component
  std::vector<double> integral;                // per component, over the window
  std::vector<double> floodIntegral;           // per channel: integral of max(v, 0)
  std::vector<std::vector<double>> samples;    // per sample: the state (n)
  std::vector<double> first;                   // state at `from`
  std::vector<double> last;                    // state at `to`
  // extremaOnly with Phi: per component, per extremum, its row of Phi (n),
  // the value's first-order change per change of the start.
  std::vector<std::vector<std::vector<double>>> extremumPhi;
};

struct RunResult {
  std::vector<double> end;  // the state at tau1 (n, or n + n^2 with Phi)
  long long steps = 0;
  Observed observed;        // when an observation was asked for
};

// Integrate - from x0 at tau0 to tau1 > tau0. x0 holds n entries, or n + n^2
// for the variational equations (Phi started as given, usually I). Throws
// std::runtime_error when the stepper cannot hold the tolerance.
RunResult Integrate(const NetworkSystem& sys, const std::vector<double>& x0,
                    double tau0, double tau1, const IntegrationSettings& set,
                    const Observation* observe);

}  // namespace zef::nl

#endif
