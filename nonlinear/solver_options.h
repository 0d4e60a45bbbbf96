// The tolerances of a nonlinear solve, and what they buy.
//
// All tolerances are in the dimensionless variables of NetworkSystem (levels
// over the sea's level scale, velocities over each channel's velocity
// scale, time as the main constituent's phase), so that the same numbers
// serve metres and feet and every size of inlet. With the defaults every
// reported figure is converged to a relative 1e-8 or better (checked by
// tightening all of them: nonlinear/tests/convergence_test.cpp).
#ifndef ZEFCALC_NONLINEAR_SOLVER_OPTIONS_H
#define ZEFCALC_NONLINEAR_SOLVER_OPTIONS_H

namespace zef::nl {

struct SolverOptions {
  double absTol = 1e-10;       // integrator, per step
  double relTol = 1e-10;
  // The periodic state is accepted once the Newton correction to it is no
  // larger than this (max norm).
  double periodicTol = 1e-10;
  // The first Newton steps integrate at this looser tolerance, until the
  // correction falls below looseUntil; then the full tolerance takes over.
  double looseTol = 1e-7;
  double looseUntil = 1e-4;
  int maxNewton = 30;          // Newton steps per attempt
  int maxRelaxations = 3;      // attempts after relaxing the state (below)
  int relaxPeriods = 20;       // periods integrated before a new attempt
  // The implicit (Rosenbrock) stepper is used where the channels' stiffness
  // (NetworkSystem::Stiffness of the linearised velocities, per radian of
  // the main constituent) exceeds this; below it the explicit Dormand-Prince
  // stepper is faster (measured: at the typical inlet's first sweep area,
  // stiffness 9500, it takes half the Rosenbrock stepper's time; a channel of
  // a centimetre, stiffness about 1e7, needs the implicit one).
  double stiffSwitch = 2e4;
  // The same for the single inlet, whose explicit stepper works on fixed-size
  // states (one_inlet_rhs.h): measured on the weakly damped inlet's smallest
  // areas, its time grows with the stiffness (16 ms a solve at 3.6e4, 30 ms
  // at 6.6e4, 41 ms at 9.0e4) while the implicit one's stays near 36 ms.
  double stiffSwitchOneInlet = 8e4;
  // A sweep's steps (RunSweep; sections ignore it): every full-tolerance
  // period carries the variational equations, and the first whose Newton
  // correction d is at most this is accepted, the state moved by d and the
  // observed extrema and ends corrected to first order by that period's
  // Phi (an extremum's shift in time changes its value only to second
  // order), so that what is left is of order |d|^2 = 1e-10. 0: the full
  // scheme (periodicTol) for sweeps too.
  double firstOrderAccept = 1e-5;
};

}  // namespace zef::nl

#endif
