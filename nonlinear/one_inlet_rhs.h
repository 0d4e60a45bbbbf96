// The equations of one inlet and its bay, written out for fixed-size states:
// the right-hand side the explicit stepper integrates for the single inlet
// (a network of one channel from the sea and one basin) under a tide of
// whole-number harmonics of the main constituent.
//
// The same equations as NetworkSystem (network.h), dimensionless:
//   dv/dtau = a (z_sea - z) - b v |v|,   dz/dtau = c v + q,
//   z_sea = sum_k (S_k sin k tau + C_k cos k tau),
// with S_k, C_k the sea's terms of harmonic k folded with the inlet's factor,
// lag and level scale H once (factor amp / H (cos, -sin)(phase + k lag)), and
// sin tau, cos tau read from the oscillator pair the stepper carries
// (trajectory.h), so that an evaluation calls no transcendental function.
// With the variational part the state is (v, z, Phi row by row, s, c), Phi
// the 2 x 2 matrix d(v, z)/d(v0, z0), dPhi/dtau = J Phi,
// J = [[-2 b |v|, -a], [c, 0]]; without it (v, z, s, c).
// Accuracy: the terms are those of NetworkSystem::Rhs reordered (a few ulps
// apart; tests/one_inlet_rhs_test.cpp checks both against each other).
#ifndef ZEFCALC_NONLINEAR_ONE_INLET_RHS_H
#define ZEFCALC_NONLINEAR_ONE_INLET_RHS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "nonlinear/network.h"

// The stepper evaluates this seven times a step: inlined, an evaluation costs
// a third less (GCC otherwise keeps it out of line).
#if defined(__GNUC__)
#define ZEF_NL_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define ZEF_NL_ALWAYS_INLINE inline
#endif

namespace zef::nl {

class OneInletRhs {
 public:
  // Whether sys is one inlet from the sea into one basin under a tide of
  // whole-number harmonics (the systems this right-hand side serves).
  static bool Serves(const NetworkSystem& sys) {
    return sys.Channels() == 1 && sys.Basins() == 1 && sys.Terms(0).from == Sea &&
           sys.Tide().AllHarmonic();
  }

  explicit OneInletRhs(const NetworkSystem& sys) : sys_(&sys) {
    const NetworkSystem::ChannelTerms t = sys.Terms(0);
    a_ = t.a;
    b_ = t.b;
    c_ = sys.Links(0).at(0).c;
    q_ = sys.Inflow(0);
    const double scale = t.factor / sys.LevelScale();
    for (const SeaLevel::Term& term : sys.Tide().Terms()) {
      const auto k = static_cast<std::size_t>(term.harmonic);
      const double ph = term.phase + term.ratio * t.lag;
      sinCoef_[k] += scale * term.amplitude * std::cos(ph);
      cosCoef_[k] -= scale * term.amplitude * std::sin(ph);
      harmonics_ = std::max(harmonics_, k);
    }
  }

  // The sea's level at the inlet, dimensionless, from sin and cos of tau.
  ZEF_NL_ALWAYS_INLINE double SeaZ(double s, double c) const {
    double z = sinCoef_[1] * s + cosCoef_[1] * c;
    double sk = s;
    double ck = c;
    for (std::size_t k = 2; k <= harmonics_; ++k) {
      const double sn = sk * c + ck * s;
      ck = ck * c - sk * s;
      sk = sn;
      z += sinCoef_[k] * sk + cosCoef_[k] * ck;
    }
    return z;
  }

  // (v, z, s, c) -> its derivative.
  ZEF_NL_ALWAYS_INLINE void operator()(const std::array<double, 4>& x, std::array<double, 4>& d,
                  double /*tau*/) const {
    sys_->CountEvaluation();
    const double v = x[0];
    d[0] = a_ * (SeaZ(x[2], x[3]) - x[1]) - b_ * v * std::fabs(v);
    d[1] = c_ * v + q_;
    d[2] = x[3];
    d[3] = -x[2];
  }

  // (v, z, Phi00, Phi01, Phi10, Phi11, s, c) -> its derivative.
  ZEF_NL_ALWAYS_INLINE void operator()(const std::array<double, 8>& x, std::array<double, 8>& d,
                  double /*tau*/) const {
    sys_->CountEvaluation();
    const double v = x[0];
    const double av = std::fabs(v);
    d[0] = a_ * (SeaZ(x[6], x[7]) - x[1]) - b_ * v * av;
    d[1] = c_ * v + q_;
    const double jvv = -2.0 * b_ * av;
    d[2] = jvv * x[2] - a_ * x[4];
    d[3] = jvv * x[3] - a_ * x[5];
    d[4] = c_ * x[2];
    d[5] = c_ * x[3];
    d[6] = x[7];
    d[7] = -x[6];
  }

  // One component of the derivative of (v, z) at the state x (v, z first)
  // and sin, cos of tau.
  double Component(const double* x, std::size_t comp, double s, double c) const {
    if (comp == 0) return a_ * (SeaZ(s, c) - x[1]) - b_ * x[0] * std::fabs(x[0]);
    return c_ * x[0] + q_;
  }

 private:
  const NetworkSystem* sys_;
  double a_ = 0.0;
  double b_ = 0.0;
  double c_ = 0.0;
  double q_ = 0.0;
  std::size_t harmonics_ = 1;
  std::array<double, SeaLevel::MaxHarmonic + 1> sinCoef_{};
  std::array<double, SeaLevel::MaxHarmonic + 1> cosCoef_{};
};

}  // namespace zef::nl

#endif
