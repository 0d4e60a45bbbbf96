// The fixed-size one-inlet right-hand side against the network's general
// one (NetworkSystem::Rhs and RhsVariational with the same sin and cos), on
// states spread over what a tide visits, for tides of one to three
// harmonics, a lagged inlet with a sea factor and a river.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "cases.h"
#include "nonlinear/inlet.h"
#include "nonlinear/network.h"
#include "nonlinear/one_inlet_rhs.h"

namespace zef::nl::test {
namespace {

TEST(NonlinearOneInletRhs, MatchesTheNetworkEquations) {
  Network plain = InletNetwork(TypicalSI(300.0));
  Network rich = plain;
  rich.sea.constituents.push_back({0.07, plain.sea.period / 3.0, 40.0});
  rich.channels[0].seaFactor = 1.3;
  rich.channels[0].seaLagDeg = 25.0;
  rich.basins[0].riverFlow = 80.0;
  Network english = InletNetwork(TypicalEnglish(2000.0));
  for (const Network& net : {plain, rich, english}) {
    const NetworkSystem sys(net);
    ASSERT_TRUE(OneInletRhs::Serves(sys));
    const OneInletRhs rhs(sys);
    for (int k = 0; k < 40; ++k) {
      const double tau = 0.37 + 0.61 * k;
      const double sc[2] = {std::sin(tau), std::cos(tau)};
      const std::array<double, 8> x = {std::sin(1.7 * k) * 1.2, std::cos(0.9 * k) * 0.8,
                                       1.0 + 0.1 * k, -0.3, 0.2, 0.9 - 0.05 * k, sc[0], sc[1]};
      std::array<double, 8> d{};
      rhs(x, d, tau);
      std::vector<double> want(6);
      sys.RhsVariational(x.data(), want.data(), tau, sc);
      for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_NEAR(d[c], want[c], 1e-14 * (1.0 + std::fabs(want[c]))) << k << " " << c;
      }
      EXPECT_EQ(d[6], sc[1]);
      EXPECT_EQ(d[7], -sc[0]);
      const std::array<double, 4> y = {x[0], x[1], sc[0], sc[1]};
      std::array<double, 4> e{};
      rhs(y, e, tau);
      EXPECT_EQ(e[0], d[0]);
      EXPECT_EQ(e[1], d[1]);
      for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(rhs.Component(x.data(), c, sc[0], sc[1]), d[c]);
        // And the sea from the true sine, without the oscillator pair.
        EXPECT_NEAR(d[c], sys.RhsComponent(x.data(), c, tau), 1e-14 * (1.0 + std::fabs(d[c])));
      }
    }
  }
  // A network of two channels, or a tide of unrelated periods, is not served.
  Network unrelated = plain;
  unrelated.sea.constituents.push_back({0.1, 45000.0, 0.0});
  EXPECT_FALSE(OneInletRhs::Serves(NetworkSystem(unrelated)));
  Network two = plain;
  two.channels.push_back(two.channels[0]);
  EXPECT_FALSE(OneInletRhs::Serves(NetworkSystem(two)));
}

}  // namespace
}  // namespace zef::nl::test
