// Whether a sign change, closed in on by a bracketing solver, is a root the
// function passes through or a jump across zero.
//
// A root finder (TOMS 748 here) shrinks a bracket [a, b] with f(a) and f(b)
// of opposite sign until it is a few units of its tolerance wide. Where f
// is continuous, |f| at the closed bracket is of the order of the slope
// times that width: for a bracket of 2^-34 of the area (the sweep's
// refinement) or 2^-40 (an inlet's law), about 1e-10 of the function's
// scale, and about 1e-8 where f carries the nonlinear model's own
// tolerance. Where f jumps (the library's peak curve does where
// 1 - 4 beta or 1 - beta changes sign and its principal arctangent turns a
// lag by 180 degrees: a step of the order of the velocity itself), |f| stays
// of the order of its scale at both ends however narrow the bracket. The
// one bound between the two, JumpTolerance = 1e-6 of the scale, is four
// orders from each; the scale is the function's own (the equilibrium
// velocity for peak - equilVel, M / L for the law's rate dA/dt).
//
// The same rule decides the sweep's refined equilibria
// (refined_equilibria.h), the law's equilibria (law_equilibria.h) and the
// evolution's holding at a jump (history.h).
#ifndef ZEFCALC_STUDY_JUMP_RULE_H
#define ZEFCALC_STUDY_JUMP_RULE_H

#include <cmath>

namespace zef::study {

// The largest |f| / scale at a closed bracket that is still a root.
inline constexpr double JumpTolerance = 1e-6;

// MeetsZero - whether `value` (f at the closed bracket) is a root's, of a
// function of that `scale`; false for NaN.
inline bool MeetsZero(double value, double scale) {
  return std::fabs(value) <= JumpTolerance * std::fabs(scale);
}

// JumpsAcrossZero - whether f at the two ends of a closed bracket,
// `below` and `above`, lie on opposite sides of zero and each beyond a
// root's bound: a jump, not a root. False for NaN.
inline bool JumpsAcrossZero(double below, double above, double scale) {
  const double bound = JumpTolerance * std::fabs(scale);
  return (below > bound && above < -bound) || (below < -bound && above > bound);
}

}  // namespace zef::study

#endif
