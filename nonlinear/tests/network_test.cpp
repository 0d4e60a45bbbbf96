// The network door: one inlet and one basin against the bay's balance;
// larger networks against relations they must satisfy; bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cases.h"
#include "model/area_prism.h"
#include "nonlinear/inlet.h"
#include "nonlinear/network_solve.h"

namespace zef::nl::test {
namespace {

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The single inlet through the network door obeys what the physics asks of
// it, from its own series: the bay fills by what the channel carries and the
// river brings, Ab d(eta_b)/dt = A u + Q, hour by hour (Simpson's rule over
// the half-hourly samples: 3 to 7 % of a typical hour's filling, Ab range /
// 6, from the kink of the flow at slack water; a series half an hour off
// errs by about 25 %), and its equilibrium velocity is the library's of the
// same area and relation.
TEST(NonlinearNetwork, OneInletOneBasinKeepsTheBayBalance) {
  InletCase river = TypicalSI(300.0);
  river.riverFlow = 120.0;
  for (const InletCase& c : {TypicalSI(300.0), TypicalSI(10.1), TypicalEnglish(2000.0), river}) {
    const SectionResult s = EvaluateSection(c);
    const NetworkResult n = SolveNetwork(InletNetwork(c));
    SCOPED_TRACE(testing::Message() << "area " << c.area << " Q " << c.riverFlow);
    ASSERT_TRUE(n.info.converged);
    // Over each hour (two samples), by Simpson's rule.
    const double dt = (s.timeAxis[1] - s.timeAxis[0]) * 3600.0;
    const double hourly = c.bayArea * s.bayRange / 6.0;
    double worst = 0.0;
    for (std::size_t i = 0; i + 2 < s.bayTide.size(); i += 2) {
      const double filled = c.bayArea * (s.bayTide[i + 2] - s.bayTide[i]);
      const double carried =
          c.area * dt / 3.0 * (s.velocity[i] + 4.0 * s.velocity[i + 1] + s.velocity[i + 2]) +
          2.0 * dt * c.riverFlow;
      worst = std::max(worst, std::fabs(filled - carried) / hourly);
    }
    EXPECT_LT(worst, 0.1);
    EXPECT_EQ(s.equilVel, EquilibriumVelocity(c.area, c.sea.period,
                                              SelectAreaPrism(c.unitSystem, 0, 0.0, 1.0)));
    EXPECT_TRUE(Same(n.basins[0].ampRatio, s.ampRatio));
    EXPECT_TRUE(Same(n.channels[0].peakFloodVel, s.peakFloodVel));
  }
}

// Two equal channels side by side are one channel of twice the area and
// twice the perimeter (the same hydraulic radius and loss).
TEST(NonlinearNetwork, ParallelChannelsAddUp) {
  const InletCase half = TypicalSI(150.0);
  Network net = InletNetwork(half);
  net.channels.push_back(net.channels[0]);
  InletCase whole = half;
  whole.area = 300.0;
  whole.perimeter = 100.0;
  const NetworkResult n = SolveNetwork(net);
  const SectionResult s = EvaluateSection(whole);
  EXPECT_NEAR(n.basins[0].ampRatio, s.ampRatio, 1e-8 * s.ampRatio);
  EXPECT_NEAR(n.basins[0].lagHighWater, s.lagHighWater, 1e-7);
  for (const ChannelResult& ch : n.channels) {
    EXPECT_NEAR(ch.peakFloodVel, s.peakFloodVel, 1e-8 * s.peakFloodVel);
    EXPECT_NEAR(2.0 * ch.tidalPrism, s.tidalPrism, 1e-8 * s.tidalPrism);
  }
}

// An inlet whose sea is the common tide times 1.2, 30 degrees later: the bay
// answers as to a tide 1.2 times as high, 30 degrees later.
TEST(NonlinearNetwork, SeaFactorAndLag) {
  const InletCase base = TypicalSI(300.0);
  Network net = InletNetwork(base);
  net.channels[0].seaFactor = 1.2;
  net.channels[0].seaLagDeg = 30.0;
  InletCase higher = base;
  higher.sea.tideAmp *= 1.2;
  higher.sea.tideAmp2 *= 1.2;
  const NetworkResult n = SolveNetwork(net);
  const SectionResult s = EvaluateSection(higher);
  EXPECT_NEAR(n.basins[0].ampRatio, 1.2 * s.ampRatio, 1e-8);
  EXPECT_NEAR(n.basins[0].lagHighWater, s.lagHighWater + 30.0, 1e-6);
  EXPECT_NEAR(n.channels[0].peakFloodVel, s.peakFloodVel, 1e-8 * s.peakFloodVel);
  EXPECT_NEAR(n.channels[0].keuleganK, s.keuleganK, 1e-12 * s.keuleganK);
}

// Sea -> lagoon -> inner bay, each with a river: over a period every basin
// passes on what it receives (A1 mean u1 = -(Q1 + Q2), A2 mean u2 = -Q2),
// and the inner bay lags the lagoon.
TEST(NonlinearNetwork, ChainOfBasinsPassesTheRivers) {
  Network net = InletNetwork(TypicalSI(400.0));
  net.basins[0].riverFlow = 30.0;
  net.basins.push_back({2e6, 20.0});
  Channel inner = net.channels[0];
  inner.from = 0;
  inner.to = 1;
  inner.area = 150.0;
  inner.perimeter = 40.0;
  inner.length = 1500.0;
  net.channels.push_back(inner);
  const NetworkResult n = SolveNetwork(net);
  ASSERT_TRUE(n.info.converged);
  EXPECT_NEAR(400.0 * n.channels[0].meanVelocity, -50.0, 1e-7);
  EXPECT_NEAR(150.0 * n.channels[1].meanVelocity, -20.0, 1e-7);
  EXPECT_GT(n.basins[1].lagHighWater, n.basins[0].lagHighWater);
  EXPECT_GT(n.basins[1].meanLevel, n.basins[0].meanLevel);
}

TEST(NonlinearNetwork, BadInputIsRefusedWithItsName) {
  struct Bad {
    const char* what;
    void (*spoil)(Network&);
    const char* message;
  };
  const Bad bad[] = {
      {"no basin", [](Network& n) { n.basins.clear(); }, "at least one basin"},
      {"no channel", [](Network& n) { n.channels.clear(); }, "at least one channel"},
      {"zero area", [](Network& n) { n.channels[0].area = 0.0; }, "channel 1: area"},
      {"NaN length", [](Network& n) { n.channels[0].length = std::nan(""); }, "channel 1: length"},
      {"negative n", [](Network& n) { n.channels[0].manningN = -0.01; }, "manningN"},
      {"negative river", [](Network& n) { n.basins[0].riverFlow = -1.0; }, "basin 1: riverFlow"},
      {"end out of range", [](Network& n) { n.channels[0].to = 3; }, "to must be a basin"},
      {"self loop", [](Network& n) { n.channels[0].from = 0; }, "joins a basin to itself"},
      {"cut off basin", [](Network& n) { n.basins.push_back({1e6, 0.0}); }, "basin 2: no channel joins it"},
      {"zero period", [](Network& n) { n.sea.period = 0.0; }, "period"},
      {"no tide", [](Network& n) { n.sea.tideAmp = n.sea.tideAmp2 = 0.0; }, "at least one amplitude"},
      {"short record", [](Network& n) { n.sea.record = {{0.0, 1.0, 2.0, 3.0}, {0.0, 1.0, 0.0, 1.0}}; }, "five samples"},
      {"unsorted record", [](Network& n) { n.sea.record = {{0.0, 2.0, 1.0, 3.0, 4.0}, {0.0, 1.0, 0.0, 1.0, 0.0}}; }, "increase strictly"},
      {"short span", [](Network& n) { n.sea.record = {{0.0, 1.0, 2.0, 3.0, 4.0}, {0.0, 1.0, 0.0, 1.0, 0.0}}; }, "spin-up and at least one main period"},
  };
  for (const Bad& b : bad) {
    Network net = InletNetwork(TypicalSI(300.0));
    b.spoil(net);
    SCOPED_TRACE(b.what);
    try {
      SolveNetwork(net);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(RunSweep(TypicalSI(1.0), 0.0), std::invalid_argument);
}

}  // namespace
}  // namespace zef::nl::test
