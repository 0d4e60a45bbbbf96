#include "nonlinear/trajectory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include <boost/math/tools/roots.hpp>
#include <boost/numeric/odeint.hpp>

#include "nonlinear/fixed_dopri5.h"
#include "nonlinear/one_inlet_rhs.h"

namespace zef::nl {

namespace odeint = boost::numeric::odeint;
namespace ublas = boost::numeric::ublas;

namespace {

// Four-point Gauss-Legendre on [-1, 1].
constexpr std::array<double, 4> GaussNode = {
    -0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
    0.8611363115940526};
// The weights sum to 2, the length of [-1, 1], so a step's integral is half its length times the
// weighted sum.
constexpr std::array<double, 4> GaussWeight = {
    0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
    0.3478548451374538};

// Roots are bracketed to a relative width of about 2^-47, or 7e-15, a little above double
// rounding.
constexpr int RootBits = 48;
constexpr std::uintmax_t RootIterations = 60;

// Taking the address of the first element serves std::vector and ublas::vector alike; the state
// must not be empty.
template <class State>
const double* Data(const State& x) {
  return &x[0];
}
template <class State>
double* Data(State& x) {
  return &x[0];
}

// The right-hand sides for Odeint, counting evaluations.
template <class State>
struct PlainRhs {
  const NetworkSystem* sys;
  void operator()(const State& x, State& dxdt, double t) const {
    sys->CountEvaluation();
    sys->Rhs(Data(x), Data(dxdt), t);
  }
};
template <class State>
struct VariationalRhs {
  const NetworkSystem* sys;
  void operator()(const State& x, State& dxdt, double t) const {
    sys->CountEvaluation();
    sys->RhsVariational(Data(x), Data(dxdt), t);
  }
};
// The explicit stepper, for a tide of whole-number harmonics, carries
// (sin tau, cos tau) as two more state components (last), an exact harmonic
// oscillator d/dtau (s, c) = (c, -s) started at their values at tau0: the
// right-hand side then calls no sine or cosine. Their error is held by the
// step control like that of every other component (absTol + relTol |x|,
// a few 1e-10 over a period), below the sweep's 1e-8
// (tests/convergence_test.cpp).
template <class State, bool Variational>
struct OscillatorRhs {
  const NetworkSystem* sys;
  void operator()(const State& x, State& dxdt, double t) const {
    const std::size_t s = x.size() - 2;
    sys->CountEvaluation();
    if (Variational) {
      sys->RhsVariational(Data(x), Data(dxdt), t, Data(x) + s);
    } else {
      sys->Rhs(Data(x), Data(dxdt), t, Data(x) + s);
    }
    dxdt[s] = x[s + 1];
    dxdt[s + 1] = -x[s];
  }
};
// The implicit stepper integrates the system in autonomous form, with the
// phase as one more state component (last, d/dtau = 1) and d f / d tau as
// its Jacobian column: Odeint's Rosenbrock stepper (Boost 1.74) loses its
// order on a non-autonomous system (its steps grow only as tol^-1/2 on a
// forced oscillator, against tol^-1/4 in autonomous form), so it is given
// none.
template <bool Variational>
struct AutonomousRhs {
  const NetworkSystem* sys;
  void operator()(const ublas::vector<double>& x, ublas::vector<double>& dxdt,
                  double /*t*/) const {
    // The phase is read from the state and not from the stepper's time, so that the stages see it
    // as the Jacobian column assumes.
    const std::size_t last = x.size() - 1;
    sys->CountEvaluation();
    if (Variational) {
      sys->RhsVariational(&x[0], &dxdt[0], x[last]);
    } else {
      sys->Rhs(&x[0], &dxdt[0], x[last]);
    }
    dxdt[last] = 1.0;
  }
};
template <bool Variational>
struct AutonomousJacobian {
  const NetworkSystem* sys;
  std::vector<double> J;  // the non-autonomous Jacobian, row major
  std::vector<double> dfdt;
  void operator()(const ublas::vector<double>& x, ublas::matrix<double>& Jout,
                  double /*t*/, ublas::vector<double>& dfdtOut) {
    // N leaves out the phase, the last component.
    const std::size_t N = x.size() - 1;
    J.resize(N * N);
    dfdt.resize(N);
    if (Variational) {
      sys->JacobianVariational(&x[0], J.data(), dfdt.data(), x[N]);
    } else {
      sys->Jacobian(&x[0], J.data(), dfdt.data(), x[N]);
    }
    // Bordered layout: the N x N Jacobian, the phase derivative as column N, and a zero row N
    // because the phase's rate is the constant 1. The explicit time derivative is returned as
    // zero, since column N already holds it; giving both would count the forcing twice.
    for (std::size_t r = 0; r < N; ++r) {
      for (std::size_t c = 0; c < N; ++c) Jout(r, c) = J[r * N + c];
      Jout(r, N) = dfdt[r];
      dfdtOut[r] = 0.0;
    }
    for (std::size_t c = 0; c <= N; ++c) Jout(N, c) = 0.0;
    dfdtOut[N] = 0.0;
  }
};

// What is observed, step by step. Interp(tau, out) writes the first n
// components of the dense output at tau.
class Observer {
 public:
  // Phi is recorded only in an extrema-only run whose state carries it. The size test is >=
  // because the implicit state has one more entry, the phase. The system and the observation are
  // held by reference and must outlive the observer.
  Observer(const NetworkSystem& sys, const Observation& ob, std::size_t stateSize)
      : sys_(sys), ob_(ob), n_(sys.Size()), m_(sys.Channels()),
        phi_(ob.extremaOnly && stateSize >= n_ + n_ * n_) {
    out_.extrema.assign(n_, {});
    if (phi_) {
      out_.extremumPhi.assign(n_, {});
      full_.resize(n_ + n_ * n_);
    }
    out_.integral.assign(n_, 0.0);
    out_.floodIntegral.assign(m_, 0.0);
    out_.samples.assign(ob.sampleTau.size(), std::vector<double>(n_, 0.0));
    xPrev_.resize(n_);
    dPrev_.resize(n_);
    xHi_.resize(n_);
    dHi_.resize(n_);
    tmp_.resize(n_);
    for (auto& node : nodes_) node.resize(n_);
  }

  // interp(tau, out): the dense output's first out.size() components;
  // rhsAt(tau, c): component c of the derivative there; endX, endD (when
  // given): the state and derivative at tb, the stepper's own (no
  // interpolation, no evaluation).
  template <class Interp, class RhsAt>
  void Step(double ta, double tb, const Interp& interp, const RhsAt& rhsAt,
            const double* endX = nullptr, const double* endD = nullptr) {
    const double lo = std::max(ta, ob_.from);
    const double hi = std::min(tb, ob_.to);
    if (hi < lo) return;
    if (!started_) {
      interp(lo, xPrev_);
      Derivative(xPrev_, lo, dPrev_);
      out_.first = xPrev_;
      started_ = true;
      if (!ob_.extremaOnly) TakeSamples(lo, interp);
    }
    if (!(hi > lo)) return;
    if (endX != nullptr && endD != nullptr && hi == tb) {
      for (std::size_t c = 0; c < n_; ++c) {
        xHi_[c] = endX[c];
        dHi_[c] = endD[c];
      }
    } else {
      interp(hi, xHi_);
      Derivative(xHi_, hi, dHi_);
    }

    // Extrema: the derivative changes sign within the step.
    if (!ob_.extremaOnly) extremumTau_.assign(n_, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t c = 0; c < n_; ++c) {
      const double da = dPrev_[c];
      const double db = dHi_[c];
      const bool isMax = da > 0.0 && db <= 0.0;
      const bool isMin = da < 0.0 && db >= 0.0;
      if (!isMax && !isMin) continue;
      double tau = hi;
      double value = xHi_[c];
      if (db != 0.0) {
        const auto f = [&](double t) { return rhsAt(t, c); };
        tau = Root(f, lo, hi, da, db);
        interp(tau, tmp_);
        value = tmp_[c];
      }
      if (!ob_.extremaOnly) extremumTau_[c] = tau;
      out_.extrema[c].push_back({tau, value, isMax});
      if (phi_) {
        interp(tau, full_);
        const auto row = full_.begin() + static_cast<std::ptrdiff_t>(n_ + c * n_);
        out_.extremumPhi[c].emplace_back(row, row + static_cast<std::ptrdiff_t>(n_));
      }
    }
    if (ob_.extremaOnly) {
      std::swap(xPrev_, xHi_);
      std::swap(dPrev_, dHi_);
      return;
    }

    // Integrals over the step.
    const double half = 0.5 * (hi - lo);
    const double mid = 0.5 * (hi + lo);
    for (std::size_t j = 0; j < 4; ++j) interp(mid + half * GaussNode[j], nodes_[j]);
    for (std::size_t c = 0; c < n_; ++c) {
      double s = 0.0;
      for (std::size_t j = 0; j < 4; ++j) s += GaussWeight[j] * nodes_[j][c];
      out_.integral[c] += half * s;
      if (c >= m_) continue;
      bool pos = xPrev_[c] > 0.0 || xHi_[c] > 0.0;
      bool neg = xPrev_[c] < 0.0 || xHi_[c] < 0.0;
      for (std::size_t j = 0; j < 4; ++j) {
        pos = pos || nodes_[j][c] > 0.0;
        neg = neg || nodes_[j][c] < 0.0;
      }
      if (!neg) {
        out_.floodIntegral[c] += half * s;
      } else if (pos) {
        out_.floodIntegral[c] += SplitFlood(c, lo, hi, interp);
      }
    }

    TakeSamples(hi, interp);
    std::swap(xPrev_, xHi_);
    std::swap(dPrev_, dHi_);
  }

  // What was observed; `last` is the state at the end of the last step in
  // the window.
  Observed Take() {
    if (started_) out_.last = xPrev_;
    return std::move(out_);
  }

 private:
  void Derivative(const std::vector<double>& x, double tau, std::vector<double>& d) {
    sys_.CountEvaluation();
    sys_.Rhs(x.data(), d.data(), tau);
  }

  template <class F>
  static double Root(const F& f, double a, double b, double fa, double fb) {
    // A local copy, because the solver overwrites its iteration limit with the count used.
    std::uintmax_t iterations = RootIterations;
    const auto r = boost::math::tools::toms748_solve(
        f, a, b, fa, fb, boost::math::tools::eps_tolerance<double>(RootBits),
        iterations);
    return 0.5 * (r.first + r.second);
  }

  // The flood integral over a step in which velocity c changes sign: split
  // at the step's extremum of c (if any), then at the zero of each monotone
  // piece, and integrate the positive pieces.
  template <class Interp>
  double SplitFlood(std::size_t c, double lo, double hi, const Interp& interp) {
    std::array<double, 3> cut = {lo, hi, hi};
    std::size_t cuts = 2;
    // NaN, meaning no extremum in this step, fails both comparisons and leaves the two ends as the
    // only cuts.
    const double te = extremumTau_[c];
    if (te > lo && te < hi) {
      cut = {lo, te, hi};
      cuts = 3;
    }
    const auto value = [&](double t) {
      interp(t, tmp_);
      return tmp_[c];
    };
    // Five points at most: three cuts and a zero in each piece. Velocities -1, 2, -1 at lo, te, hi
    // fill all five; without the cut at te the equal signs at the ends would hide the flood
    // between.
    std::array<double, 5> pts{};
    std::size_t np = 0;
    double vPrev = value(cut[0]);
    pts[np++] = cut[0];
    for (std::size_t k = 1; k < cuts; ++k) {
      const double v = value(cut[k]);
      if ((vPrev < 0.0 && v > 0.0) || (vPrev > 0.0 && v < 0.0)) {
        pts[np++] = Root(value, cut[k - 1], cut[k], vPrev, v);
      }
      pts[np++] = cut[k];
      vPrev = v;
    }
    double flood = 0.0;
    for (std::size_t k = 0; k + 1 < np; ++k) {
      const double h = 0.5 * (pts[k + 1] - pts[k]);
      const double m = 0.5 * (pts[k + 1] + pts[k]);
      // Between neighbouring points the velocity keeps one sign, so its midpoint value decides
      // whether the piece is flood.
      if (!(h > 0.0) || !(value(m) > 0.0)) continue;
      double s = 0.0;
      for (std::size_t j = 0; j < 4; ++j) s += GaussWeight[j] * value(m + h * GaussNode[j]);
      flood += h * s;
    }
    return flood;
  }

  // One cursor runs through the sample phases, so they must ascend and not begin before the
  // window. Samples beyond the last observed phase keep their initial zeros.
  template <class Interp>
  void TakeSamples(double upTo, const Interp& interp) {
    while (next_ < ob_.sampleTau.size() && ob_.sampleTau[next_] <= upTo) {
      interp(ob_.sampleTau[next_], out_.samples[next_]);
      ++next_;
    }
  }

  const NetworkSystem& sys_;
  const Observation& ob_;
  std::size_t n_;
  std::size_t m_;
  bool phi_;
  std::vector<double> full_;
  Observed out_;
  bool started_ = false;
  std::size_t next_ = 0;
  std::vector<double> xPrev_, dPrev_, xHi_, dHi_, tmp_;
  std::vector<double> extremumTau_;
  std::array<std::vector<double>, 4> nodes_;
};

// The derivative of component c at the dense state x (all of it) at tau,
// for the general systems.
struct GeneralComponent {
  const NetworkSystem* sys;
  template <class State>
  double operator()(const State& x, double tau, std::size_t c) const {
    return sys->RhsComponent(&x[0], c, tau);
  }
};

// The fixed-size one-inlet right-hand side; it keeps the derivative of
// (v, z) of its last evaluation, which at the end of an accepted step is
// that step's end (Dormand-Prince evaluates its last stage there, and the
// error control accepts or rejects after it): the observer reads it rather
// than evaluating again.
template <class State>
struct FixedRhs {
  const OneInletRhs* rhs;
  std::array<double, 2>* last;
  ZEF_NL_ALWAYS_INLINE void operator()(const State& x, State& d, double t) const {
    (*rhs)(x, d, t);
    (*last)[0] = d[0];
    (*last)[1] = d[1];
  }
};
template <std::size_t N>
struct FixedComponent {
  const OneInletRhs* rhs;
  double operator()(const std::array<double, N>& x, double /*tau*/, std::size_t c) const {
    return rhs->Component(x.data(), c, x[N - 2], x[N - 1]);
  }
};

template <class Stepper, class State, class System, class Component>
RunResult Drive(Stepper stepper, System system, const NetworkSystem& sys,
                const State& x0, double tau0, double tau1,
                const IntegrationSettings& set, const Observation* observe,
                std::size_t extra, const Component& component,
                const double* endDeriv = nullptr) {
  RunResult run;
  State buffer = x0;
  stepper.initialize(buffer, tau0, std::min(set.firstStep, tau1 - tau0));
  std::optional<Observer> obs;
  if (observe != nullptr) obs.emplace(sys, *observe, x0.size() - extra);
  State dense = x0;
  // The first out.size() components (n, or n + n^2 with Phi).
  const auto interp = [&](double t, std::vector<double>& out) {
    stepper.calc_state(t, dense);
    for (std::size_t c = 0; c < out.size(); ++c) out[c] = dense[c];
  };
  const auto rhsAt = [&](double t, std::size_t c) {
    stepper.calc_state(t, dense);
    return component(dense, t, c);
  };
  const double close = 4.0 * std::numeric_limits<double>::epsilon() *
                       std::max(std::fabs(tau1), 1.0);
  while (tau1 - stepper.current_time() > close) {
    const double t = stepper.current_time();
    if (stepper.current_time_step() > tau1 - t) {
      buffer = stepper.current_state();
      stepper.initialize(buffer, t, tau1 - t);
    }
    const std::pair<double, double> span = stepper.do_step(system);
    ++run.steps;
    if (obs) {
      obs->Step(span.first, span.second, interp, rhsAt,
                endDeriv != nullptr ? &stepper.current_state()[0] : nullptr, endDeriv);
    }
  }
  const State& end = stepper.current_state();
  run.end.assign(&end[0], &end[0] + (end.size() - extra));
  if (obs) run.observed = obs->Take();
  return run;
}

}  // namespace

RunResult Integrate(const NetworkSystem& sys, const std::vector<double>& x0,
                    double tau0, double tau1, const IntegrationSettings& set,
                    const Observation* observe) {
  const bool variational = x0.size() != sys.Size();
  const GeneralComponent general{&sys};
  if (set.method == Integrator::Explicit && OneInletRhs::Serves(sys)) {
    const OneInletRhs rhs(sys);
    std::array<double, 2> last{};
    if (variational) {
      using State = std::array<double, 8>;
      State x{};
      std::copy(x0.begin(), x0.end(), x.begin());
      x[6] = std::sin(tau0);
      x[7] = std::cos(tau0);
      return Drive(FixedDopri5<8>(set.absTol, set.relTol), FixedRhs<State>{&rhs, &last}, sys, x,
                   tau0, tau1, set, observe, 2, FixedComponent<8>{&rhs}, last.data());
    }
    using State = std::array<double, 4>;
    State x{};
    std::copy(x0.begin(), x0.end(), x.begin());
    x[2] = std::sin(tau0);
    x[3] = std::cos(tau0);
    return Drive(FixedDopri5<4>(set.absTol, set.relTol), FixedRhs<State>{&rhs, &last}, sys, x,
                 tau0, tau1, set, observe, 2, FixedComponent<4>{&rhs}, last.data());
  }
  if (set.method == Integrator::Explicit) {
    using State = std::vector<double>;
    auto stepper = odeint::make_dense_output(
        set.absTol, set.relTol, odeint::runge_kutta_dopri5<State>());
    if (sys.Tide().AllHarmonic()) {
      State x = x0;
      x.push_back(std::sin(tau0));
      x.push_back(std::cos(tau0));
      if (variational) {
        return Drive(stepper, OscillatorRhs<State, true>{&sys}, sys, x, tau0, tau1, set, observe, 2, general);
      }
      return Drive(stepper, OscillatorRhs<State, false>{&sys}, sys, x, tau0, tau1, set, observe, 2, general);
    }
    if (variational) {
      return Drive(stepper, VariationalRhs<State>{&sys}, sys, x0, tau0, tau1, set, observe, 0, general);
    }
    return Drive(stepper, PlainRhs<State>{&sys}, sys, x0, tau0, tau1, set, observe, 0, general);
  }
  using State = ublas::vector<double>;
  State x(x0.size() + 1);
  std::copy(x0.begin(), x0.end(), x.begin());
  x[x0.size()] = tau0;
  auto stepper = odeint::make_dense_output(set.absTol, set.relTol,
                                           odeint::rosenbrock4<double>());
  RunResult run;
  if (variational) {
    run = Drive(stepper, std::make_pair(AutonomousRhs<true>{&sys}, AutonomousJacobian<true>{&sys, {}, {}}),
                sys, x, tau0, tau1, set, observe, 0, general);
  } else {
    run = Drive(stepper, std::make_pair(AutonomousRhs<false>{&sys}, AutonomousJacobian<false>{&sys, {}, {}}),
                sys, x, tau0, tau1, set, observe, 0, general);
  }
  run.end.pop_back();  // the phase
  return run;
}

}  // namespace zef::nl
