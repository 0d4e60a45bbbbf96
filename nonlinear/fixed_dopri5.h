// Dormand-Prince 5(4) with dense output on a fixed-size state: the explicit
// stepper of the one-inlet path (one_inlet_rhs.h), beside Odeint's
// runge_kutta_dopri5 in make_dense_output, which it reproduces step for
// step: the same accepted and rejected steps and the same values to
// round-off (tests/fixed_dopri5_test.cpp). Written out for std::array, each
// stage's sum two components at a time (dopri5_lanes, the scalar loop's
// bits), with no algebra layer between; a restart at the point the stepper
// stands on keeps its derivative (first same as last).
//
// The method: J. R. Dormand and P. J. Prince, "A family of embedded
// Runge-Kutta formulae", J. Comput. Appl. Math. 6 (1980) 19-26, the
// coefficients of RK5(4)7M (the tableau below, a_ij, the fifth-order
// weights c_i and the fourth-order weights, whose difference estimates the
// error). The dense output: the fourth-order continuous extension of
// Hairer, Norsett and Wanner, Solving Ordinary Differential Equations I
// (2nd ed., 1993), II.6, with the same weights as Odeint's.
//
// Step control as Odeint's default for a dense-output stepper with absolute
// and relative tolerances: the error of component i, |err_i| / (absTol +
// relTol (|x_i| + |h| |x'_i|)) at the step's start, its maximum E; E > 1
// rejects the step and shrinks h by max(0.9 E^(-1/3), 0.2); an accepted step
// with E < 0.5 grows h by 0.9 max(E, 5^-5)^(-1/5) (at most fivefold). After
// 500 rejections in a row it throws std::runtime_error.
#ifndef ZEFCALC_NONLINEAR_FIXED_DOPRI5_H
#define ZEFCALC_NONLINEAR_FIXED_DOPRI5_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zef::nl {

namespace dopri5_lanes {

#if defined(__GNUC__)
// Two lanes of doubles (the vector extension of GCC and Clang): each lane
// is the scalar sum's own IEEE operations in the same order, and contraction
// to fused multiply-adds is off (cmake/NumericFlags.cmake), so the results
// are the scalar loop's to the bit, two components at a time.
using Pair = double __attribute__((vector_size(16)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

inline Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }
inline Pair Splat(double a) { return Pair{a, a}; }
inline Pair Abs(Pair v) {
  const PairBits magnitude = {INT64_MAX, INT64_MAX};
  return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & magnitude);
}
#endif

// out[i] = x[i] + b[0] k[0][i] + b[1] k[1][i] + ..., summed left to right.
template <std::size_t N, std::size_t M>
inline void Sum(std::array<double, N>& out, const std::array<double, N>& x,
                const std::array<double, M>& b,
                const std::array<const std::array<double, N>*, M>& k) {
#if defined(__GNUC__)
  if constexpr (N % 2 == 0) {
    for (std::size_t i = 0; i < N; i += 2) {
      Pair acc = Load(&x[i]);
      for (std::size_t j = 0; j < M; ++j) acc = acc + Splat(b[j]) * Load(&(*k[j])[i]);
      Store(&out[i], acc);
    }
    return;
  }
#endif
  for (std::size_t i = 0; i < N; ++i) {
    double acc = x[i];
    for (std::size_t j = 0; j < M; ++j) acc = acc + b[j] * (*k[j])[i];
    out[i] = acc;
  }
}

// The step's error: the largest over i of |sum_j e[j] k[j][i]| /
// (absTol + relTol (|x[i]| + ah |k1[i]|)), the maximum taken in the order of i.
template <std::size_t N>
inline double ErrorNorm(const std::array<double, 6>& e,
                        const std::array<const std::array<double, N>*, 6>& k,
                        const std::array<double, N>& x, const std::array<double, N>& k1,
                        double ah, double absTol, double relTol) {
  double err = 0.0;
#if defined(__GNUC__)
  if constexpr (N % 2 == 0) {
    for (std::size_t i = 0; i < N; i += 2) {
      Pair d = Splat(e[0]) * Load(&(*k[0])[i]);
      for (std::size_t j = 1; j < 6; ++j) d = d + Splat(e[j]) * Load(&(*k[j])[i]);
      const Pair r = Abs(d) / (Splat(absTol) +
                               Splat(relTol) * (Abs(Load(&x[i])) + Splat(ah) * Abs(Load(&k1[i]))));
      err = std::max(err, r[0]);
      err = std::max(err, r[1]);
    }
    return err;
  }
#endif
  for (std::size_t i = 0; i < N; ++i) {
    double d = e[0] * (*k[0])[i];
    for (std::size_t j = 1; j < 6; ++j) d = d + e[j] * (*k[j])[i];
    const double r = std::fabs(d) / (absTol + relTol * (std::fabs(x[i]) + ah * std::fabs(k1[i])));
    err = std::max(err, r);
  }
  return err;
}

}  // namespace dopri5_lanes

template <std::size_t N>
class FixedDopri5 {
 public:
  using State = std::array<double, N>;

  FixedDopri5(double absTol, double relTol) : absTol_(absTol), relTol_(relTol) {}

  void initialize(const State& x0, double t0, double dt0) {
    // A restart where the stepper stands keeps the derivative there.
    if (!(haveDeriv_ && t0 == t_ && x0 == x_[cur_])) {
      x_[cur_] = x0;
      haveDeriv_ = false;
    }
    t_ = t0;
    dt_ = dt0;
  }

  const State& current_state() const { return x_[cur_]; }
  double current_time() const { return t_; }
  double current_time_step() const { return dt_; }
  double previous_time() const { return tOld_; }

  // One accepted step from where the stepper stands: (t before, t after).
  template <class System>
  std::pair<double, double> do_step(System& sys) {
    if (!haveDeriv_) {
      sys(x_[cur_], k1_[cur_], t_);
      haveDeriv_ = true;
    }
    tOld_ = t_;
    for (int fails = 0;; ++fails) {
      if (fails >= MaxFails) {
        throw std::runtime_error(
            "Dormand-Prince: no step size holds the tolerance (500 rejections in a row)");
      }
      if (TryStep(sys)) break;
    }
    cur_ ^= 1U;
    return {tOld_, t_};
  }

  // The dense output at t within the last step.
  void calc_state(double t, State& out) const {
    const double h = t_ - tOld_;
    const double theta = (t - tOld_) / h;
    const double X1 = 5.0 * (2558722523.0 - 31403016.0 * theta) / 11282082432.0;
    const double X3 = 100.0 * (882725551.0 - 15701508.0 * theta) / 32700410799.0;
    const double X4 = 25.0 * (443332067.0 - 31403016.0 * theta) / 1880347072.0;
    const double X5 = 32805.0 * (23143187.0 - 3489224.0 * theta) / 199316789632.0;
    const double X6 = 55.0 * (29972135.0 - 7076736.0 * theta) / 822651844.0;
    const double X7 = 10.0 * (7414447.0 - 829305.0 * theta) / 29380423.0;
    const double tm1 = theta - 1.0;
    const double tsq = theta * theta;
    const double A = tsq * (3.0 - 2.0 * theta);
    const double B = tsq * tm1;
    const double C = tsq * tm1 * tm1;
    const double D = theta * tm1 * tm1;
    const double w1 = h * (A * C1 - C * X1 + D);
    const double w3 = h * (A * C3 + C * X3);
    const double w4 = h * (A * C4 - C * X4);
    const double w5 = h * (A * C5 + C * X5);
    const double w6 = h * (A * C6 - C * X6);
    const double w7 = h * (B + C * X7);
    dopri5_lanes::Sum<N, 6>(out, x_[cur_ ^ 1U], {w1, w3, w4, w5, w6, w7},
                            {&k1_[cur_ ^ 1U], &k3_, &k4_, &k5_, &k6_, &k1_[cur_]});
  }

 private:
  static constexpr int MaxFails = 500;
  // RK5(4)7M: nodes, stages, fifth-order weights (c2 = c7 = 0).
  static constexpr double A2 = 1.0 / 5.0, A3 = 3.0 / 10.0, A4 = 4.0 / 5.0, A5 = 8.0 / 9.0;
  static constexpr double B21 = 1.0 / 5.0;
  static constexpr double B31 = 3.0 / 40.0, B32 = 9.0 / 40.0;
  static constexpr double B41 = 44.0 / 45.0, B42 = -56.0 / 15.0, B43 = 32.0 / 9.0;
  static constexpr double B51 = 19372.0 / 6561.0, B52 = -25360.0 / 2187.0,
                          B53 = 64448.0 / 6561.0, B54 = -212.0 / 729.0;
  static constexpr double B61 = 9017.0 / 3168.0, B62 = -355.0 / 33.0, B63 = 46732.0 / 5247.0,
                          B64 = 49.0 / 176.0, B65 = -5103.0 / 18656.0;
  static constexpr double C1 = 35.0 / 384.0, C3 = 500.0 / 1113.0, C4 = 125.0 / 192.0,
                          C5 = -2187.0 / 6784.0, C6 = 11.0 / 84.0;
  // Fifth-order weights less the fourth-order ones.
  static constexpr double E1 = C1 - 5179.0 / 57600.0, E3 = C3 - 7571.0 / 16695.0,
                          E4 = C4 - 393.0 / 640.0, E5 = C5 - -92097.0 / 339200.0,
                          E6 = C6 - 187.0 / 2100.0, E7 = -1.0 / 40.0;

  // One trial of the step dt_ from (t_, x, k1) of the current slot: true
  // and the other slot's state and derivative (k7), t_ and the next dt_ when
  // accepted; false and a shorter dt_ when not.
  template <class System>
  bool TryStep(System& sys) {
    const double h = dt_;
    const State& x = x_[cur_];
    const State& k1 = k1_[cur_];
    State& xNew = x_[cur_ ^ 1U];
    State& k7 = k1_[cur_ ^ 1U];
    State y;
    dopri5_lanes::Sum<N, 1>(y, x, {h * B21}, {&k1});
    sys(y, k2_, t_ + h * A2);
    dopri5_lanes::Sum<N, 2>(y, x, {h * B31, h * B32}, {&k1, &k2_});
    sys(y, k3_, t_ + h * A3);
    dopri5_lanes::Sum<N, 3>(y, x, {h * B41, h * B42, h * B43}, {&k1, &k2_, &k3_});
    sys(y, k4_, t_ + h * A4);
    dopri5_lanes::Sum<N, 4>(y, x, {h * B51, h * B52, h * B53, h * B54}, {&k1, &k2_, &k3_, &k4_});
    sys(y, k5_, t_ + h * A5);
    dopri5_lanes::Sum<N, 5>(y, x, {h * B61, h * B62, h * B63, h * B64, h * B65},
                            {&k1, &k2_, &k3_, &k4_, &k5_});
    sys(y, k6_, t_ + h);
    dopri5_lanes::Sum<N, 5>(xNew, x, {h * C1, h * C3, h * C4, h * C5, h * C6},
                            {&k1, &k3_, &k4_, &k5_, &k6_});
    sys(xNew, k7, t_ + h);
    double err = dopri5_lanes::ErrorNorm<N>({h * E1, h * E3, h * E4, h * E5, h * E6, h * E7},
                                            {&k1, &k3_, &k4_, &k5_, &k6_, &k7}, x, k1,
                                            std::fabs(h), absTol_, relTol_);
    if (err > 1.0) {
      dt_ = h * std::max(9.0 / 10.0 * std::pow(err, -1.0 / 3.0), 1.0 / 5.0);
      return false;
    }
    t_ += h;
    if (err < 0.5) {
      err = std::max(std::pow(5.0, -5.0), err);
      dt_ = h * (9.0 / 10.0 * std::pow(err, -1.0 / 5.0));
    }
    return true;
  }

  double absTol_;
  double relTol_;
  double t_ = 0.0;
  double tOld_ = 0.0;
  double dt_ = 0.0;
  bool haveDeriv_ = false;
  // Two slots of the state and its derivative, the current one (cur_) and
  // the step's other end.
  unsigned cur_ = 0;
  std::array<State, 2> x_{};
  std::array<State, 2> k1_{};
  State k2_{}, k3_{}, k4_{}, k5_{}, k6_{};
};

}  // namespace zef::nl

#endif
