// The fixed-size Dormand-Prince stepper against Odeint's runge_kutta_dopri5
// in make_dense_output on the same problem: the one-inlet equations with
// their variational part over a period, at the typical inlet's area and at
// its stiff first sweep area (where steps are rejected). The same accepted
// steps, the same states and dense output to round-off.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

}  // namespace
}  // namespace zef::nl::test
