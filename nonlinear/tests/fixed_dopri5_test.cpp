// The fixed-size Dormand-Prince stepper against Odeint's runge_kutta_dopri5
// in make_dense_output on the same problem: the one-inlet equations with
// their variational part over a period, at the typical inlet's area and at
// its stiff first sweep area (where steps are rejected). The same accepted
// steps, the same states and dense output to round-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <boost/numeric/odeint.hpp>

#include "cases.h"
#include "nonlinear/fixed_dopri5.h"
#include "nonlinear/inlet.h"
#include "nonlinear/network.h"
#include "nonlinear/one_inlet_rhs.h"

namespace zef::nl::test {
namespace {

namespace odeint = boost::numeric::odeint;
using State = std::array<double, 8>;

double Worst(const State& a, const State& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    d = std::max(d, std::fabs(a[i] - b[i]) / std::max(1.0, std::fabs(b[i])));
  }
  return d;
}

TEST(NonlinearFixedDopri5, TakesOdeintsStepsToRoundOff) {
  for (const double area : {300.0, 0.1}) {
    SCOPED_TRACE(area);
    const NetworkSystem sys(InletNetwork(TypicalSI(area)));
    const OneInletRhs rhs(sys);
    const auto f = [&rhs](const State& x, State& d, double t) { rhs(x, d, t); };
    // A start off the periodic state (v, z, Phi = I, sin 0, cos 0).
    const State x0 = {0.3, -0.2, 1.0, 0.0, 0.0, 1.0, 0.0, 1.0};
    const double tol = 1e-10;
    const double end = 2.0 * 3.141592653589793;
    auto ref = odeint::make_dense_output(tol, tol, odeint::runge_kutta_dopri5<State>());
    FixedDopri5<8> own(tol, tol);
    ref.initialize(x0, 0.0, 0.01);
    own.initialize(x0, 0.0, 0.01);
    int steps = 0;
    double worst = 0.0;
    while (ref.current_time() < end) {
      const std::pair<double, double> a = ref.do_step(f);
      const std::pair<double, double> b = own.do_step(f);
      ASSERT_EQ(a.first, b.first) << steps;
      ASSERT_EQ(a.second, b.second) << steps;
      ASSERT_EQ(ref.current_time_step(), own.current_time_step()) << steps;
      worst = std::max(worst, Worst(own.current_state(), ref.current_state()));
      for (const double theta : {0.25, 0.5, 0.9}) {
        State p{};
        State q{};
        ref.calc_state(a.first + theta * (a.second - a.first), p);
        own.calc_state(a.first + theta * (a.second - a.first), q);
        worst = std::max(worst, Worst(q, p));
      }
      ++steps;
    }
    EXPECT_GT(steps, 100);
    EXPECT_LT(worst, 1e-14);
  }
}

// The stages' sums and the error norm, two components at a time, against
// the scalar formulas written here, to the bit: on values of every sign and
// magnitude, zeros of both signs among them, for the two state sizes.
template <std::size_t N>
void ExpectLanesAreTheScalarSums() {
  using S = std::array<double, N>;
  std::mt19937_64 rng(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): a reproducible test
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  const auto draw = [&] { return std::ldexp(mantissa(rng), exponent(rng)); };
  for (int trial = 0; trial < 200; ++trial) {
    std::array<S, 7> k{};
    for (S& v : k)
      for (double& x : v) x = draw();
    k[0][0] = 0.0;
    k[1][1] = -0.0;
    std::array<double, 6> b{};
    for (double& x : b) x = draw();
    const S& x = k[6];
    S lanes{};
    dopri5_lanes::Sum<N, 6>(lanes, x, b, {&k[0], &k[1], &k[2], &k[3], &k[4], &k[5]});
    for (std::size_t i = 0; i < N; ++i) {
      const double scalar =
          x[i] + b[0] * k[0][i] + b[1] * k[1][i] + b[2] * k[2][i] + b[3] * k[3][i] +
          b[4] * k[4][i] + b[5] * k[5][i];
      EXPECT_EQ(std::memcmp(&lanes[i], &scalar, sizeof scalar), 0) << trial << " " << i;
    }
    const double ah = std::fabs(draw()), absTol = 1e-10, relTol = 1e-10;
    double scalarErr = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
      const double d = b[0] * k[0][i] + b[1] * k[1][i] + b[2] * k[2][i] + b[3] * k[3][i] +
                       b[4] * k[4][i] + b[5] * k[5][i];
      scalarErr = std::max(scalarErr, std::fabs(d) / (absTol + relTol * (std::fabs(x[i]) +
                                                                         ah * std::fabs(k[0][i]))));
    }
    const double laneErr = dopri5_lanes::ErrorNorm<N>(
        b, {&k[0], &k[1], &k[2], &k[3], &k[4], &k[5]}, x, k[0], ah, absTol, relTol);
    EXPECT_EQ(std::memcmp(&laneErr, &scalarErr, sizeof laneErr), 0) << trial;
  }
}

TEST(NonlinearFixedDopri5, LanesAreTheScalarSumsToTheBit) {
  ExpectLanesAreTheScalarSums<8>();
  ExpectLanesAreTheScalarSums<4>();
}

}  // namespace
}  // namespace zef::nl::test
