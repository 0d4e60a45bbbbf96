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

// Where a river dominates the tide the flood peak is small beside the ebb
// and follows a slow, barely complete reversal of the flow; the integrator's
// error in the velocity, of the order of its tolerance times the velocity
// scale and grown over the period, is then a larger share of the peaks than
// these tolerances are set for. The measure is the river's share of the
// bay's tidal discharge (RiverShare, inlet.h: Q / (w Ab a), a the sea's
// level scale), known from the inputs before anything is solved and the
// same at every area, so that every step and every chunk of a sweep is
// solved alike. Measured on the typical SI and English inlets against
// sweeps at 1e-12, the worst difference of either peak over the larger of
// the two (nonlinear/README.md):
//
//   share          default          3e-11, 1e-6         3e-12, 1e-7
//   0.003 - 0.22   2.5e-10-4.1e-10
//   0.26 - 0.39    5.5e-10-9.0e-10  7e-11-3.1e-10
//   0.44 - 0.73    7.7e-10-4.1e-9   2.7e-10-7.0e-10
//   0.75 - 0.81    2.1e-9-1.16e-8   4.2e-10-8.3e-10     8e-11-2.6e-10
//   0.84 - 1.04    1.5e-9-1.27e-8   4.0e-10-2.9e-9      6e-11-4.7e-10
//   1.06 - 1.23    6.8e-10-4.9e-9   4.0e-10-9.5e-10     1e-11-6e-11
//
// From about 0.84 the error at 3e-11 is erratic from one river to the next
// (1.2e-9 to 2.9e-9 at 345, 355-375 and 400 m^3/s, 5.1e-10 at 350): an
// adaptive integrator's global error follows its tolerance only within a
// factor of several, and here it is grown the most. From about 1.25 no area
// floods. The thresholds rest on these inlets (the weakly damped one of the
// tests keeps within 4.3e-10 with them); an inlet of a long channel into a
// small bay is not foreseen by the share (1.1e-9 to 5.1e-9 from 0.1 to 0.24,
// nonlinear/README.md).
//
// RiverTightening - the tolerances a sweep step solves with from a river's
// share: the integrator's (absTol and relTol) and the first-order
// acceptance no looser than these, from `fromShare` on.
struct RiverTightening {
  double fromShare;
  double integratorTol;
  double firstOrderAccept;
};
constexpr RiverTightening RiverTightenings[] = {
    // From a river a quarter of the bay's tidal discharge. Below it every
    // measured sweep is within 4.1e-10 at the defaults, a margin of 2.4
    // under 1e-9, and rivers up to 0.22 (the typical inlet's 10 and 50
    // m^3/s: 0.026, 0.13) keep the defaults and their bits; above it the
    // default rises to 9e-10 by 0.39 and 2.8e-9 by 0.45. 3e-11: the loosest
    // measured that holds 0.26 to 0.73 within 7.0e-10 (a third more
    // evaluations: 1.66 M against 1.26 M at 350 m^3/s). The acceptance 1e-6: what it leaves, of
    // order |d|^2 times the orbit's second derivative in its start, large at
    // the slow reversal, is at 350 m^3/s and 3e-11 9.9e-10 at 1e-5 and
    // 5.1e-10 at 1e-6 (the integrator's share), for 6 % more evaluations.
    {0.25, 3e-11, 1e-6},
    // From a river three quarters of it, where 3e-11 leaves up to 8.3e-10 at
    // 0.81 and more than 1e-9 from 0.84. 3e-12 and 1e-7 hold 0.75 to 1.23
    // within 4.7e-10, a margin of 2; 1e-11 and 5e-12 do not (1.6e-9 at 360
    // m^3/s with 1e-7, 1.45e-9 at 330 with 1e-6), nor 3e-12 with 1e-6 at 400
    // m^3/s (2.5e-9 at a
    // flood peak of 0.04 m/s, which only the acceptance moves). The cost:
    // 2.76 M evaluations a sweep at 350 m^3/s, x2.2 of the defaults.
    {0.75, 3e-12, 1e-7},
};

// ForRiverShare - the options a sweep step solves with for a river of that
// share: `opt` with every RiverTightening whose fromShare the share reaches
// applied (a tolerance already tighter is kept, and an acceptance of 0, the
// full scheme, stays); `opt` itself below the first.
inline SolverOptions ForRiverShare(SolverOptions opt, double riverShare) {
  for (const RiverTightening& t : RiverTightenings) {
    if (!(riverShare >= t.fromShare)) break;
    opt.absTol = opt.absTol < t.integratorTol ? opt.absTol : t.integratorTol;
    opt.relTol = opt.relTol < t.integratorTol ? opt.relTol : t.integratorTol;
    if (opt.firstOrderAccept > t.firstOrderAccept) opt.firstOrderAccept = t.firstOrderAccept;
  }
  return opt;
}

}  // namespace zef::nl

#endif
