// The periodic state of a network under a tide that repeats after one main
// period: the state x0 at tau = 0 whose trajectory returns to it at tau = 2pi.
//
// Shooting: Newton's method on G(x0) = P(x0) - x0, P the map over one period,
// with the Jacobian dP/dx0 = Phi(2pi) from the variational equations
// integrated beside the state. The first steps integrate at a loose
// tolerance (SolverOptions::looseTol) until the correction is small; then
// at the full tolerance. A Jacobian is formed again only after a step
// longer than 1e-3; shorter steps reuse it (chord steps, which converge at
// a rate of the Jacobian's error, about 1e-4 here), so the full-tolerance
// periods integrate the state alone.
//
// Safeguards, for weakly damped systems (near resonance, large bays behind
// short channels), where Phi(2pi) - I is nearly singular and the first
// Newton steps overshoot:
//  - a step longer than 0.5 (dimensionless, max norm) is shortened to 0.5;
//  - a step after which the residual has grown by more than half is halved
//    and retried (backtracking), up to 8 times;
//  - after maxNewton steps without convergence the state is relaxed by
//    integrating relaxPeriods periods (the transient decays, however slowly,
//    and the state comes nearer), and Newton starts again from there, up to
//    maxRelaxations times.
// Accepted when a correction is no larger than periodicTol; the observation
// is that of the trajectory from the accepted state, which lies within the
// correction of the periodic one. A sweep's steps (Observation::extremaOnly
// with SolverOptions::firstOrderAccept) instead carry Phi in every
// full-tolerance period and accept the first whose correction d is at most
// firstOrderAccept, the observed extrema and ends moved to first order by
// that period's Phi d.
#ifndef ZEFCALC_NONLINEAR_PERIODIC_STATE_H
#define ZEFCALC_NONLINEAR_PERIODIC_STATE_H

#include <vector>

#include "nonlinear/network.h"
#include "nonlinear/solver_options.h"
#include "nonlinear/trajectory.h"

namespace zef::nl {

struct PeriodicState {
  std::vector<double> state;  // dimensionless, at tau = 0
  bool converged = false;
  int periods = 0;            // periods integrated in all
  int relaxations = 0;
  double correction = 0.0;    // the last Newton correction (max norm)
  double firstCorrection = 0.0;  // the first (how near the guess was)
  Observed observed;          // over [0, 2pi] from the accepted state
};

// With observe.extremaOnly and opt.firstOrderAccept > 0, the first-order
// acceptance of SolverOptions::firstOrderAccept instead of periodicTol.
PeriodicState FindPeriodicState(const NetworkSystem& sys,
                                std::vector<double> guess, Integrator method,
                                const SolverOptions& opt,
                                const Observation& observe);

}  // namespace zef::nl

#endif
