// The network door: one inlet and one basin give the single inlet's numbers
// exactly; larger networks against relations they must satisfy; bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cases.h"
#include "nonlinear/inlet.h"
#include "nonlinear/network_solve.h"

namespace zef::nl::test {
namespace {

Network ByHand(const InletCase& c) {
  Network net;
  net.unitSystem = c.unitSystem;
  net.prism = c.prism;
  net.sea = c.sea;
  Basin bay;
  bay.surfaceArea = c.bayArea;
  bay.riverFlow = c.riverFlow;
  net.basins = {bay};
  Channel ch;
  ch.area = c.area;
  ch.perimeter = c.perimeter;
  ch.length = c.channelLength;
  ch.manningN = c.manningN;
  ch.lossEntry = c.lossEntry;
  ch.lossExit = c.lossExit;
  ch.from = Sea;
  ch.to = 0;
  net.channels = {ch};
  return net;
}

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(NonlinearNetwork, OneInletOneBasinIsTheSingleInletExactly) {
  InletCase river = TypicalSI(300.0);
  river.riverFlow = 120.0;
  for (const InletCase& c : {TypicalSI(300.0), TypicalSI(10.1), TypicalEnglish(2000.0), river}) {
    const SectionResult s = EvaluateSection(c);
    const NetworkResult n = SolveNetwork(ByHand(c));
    const ChannelResult& ch = n.channels[0];
    const BasinResult& b = n.basins[0];
    SCOPED_TRACE(testing::Message() << "area " << c.area << " Q " << c.riverFlow);
    EXPECT_TRUE(Same(s.ampRatio, b.ampRatio));
    EXPECT_TRUE(Same(s.lagHighWater, b.lagHighWater));
    EXPECT_TRUE(Same(s.meanBayLevel, b.meanLevel));
    EXPECT_TRUE(Same(s.peakFloodVel, ch.peakFloodVel));
    EXPECT_TRUE(Same(s.peakEbbVel, ch.peakEbbVel));
    EXPECT_TRUE(Same(s.tidalPrism, ch.tidalPrism));
    EXPECT_TRUE(Same(s.keuleganK, ch.keuleganK));
    EXPECT_TRUE(Same(s.equilVel, ch.equilVel));
    EXPECT_EQ(0, std::memcmp(s.velocity.data(), ch.velocity.data(), sizeof s.velocity));
    EXPECT_EQ(0, std::memcmp(s.bayTide.data(), b.level.data(), sizeof s.bayTide));
    EXPECT_EQ(s.info.rhsEvaluations, n.info.rhsEvaluations);
  }
}

// Two equal channels side by side are one channel of twice the area and
// twice the perimeter (the same hydraulic radius and loss).
TEST(NonlinearNetwork, ParallelChannelsAddUp) {
  const InletCase half = TypicalSI(150.0);
  Network net = ByHand(half);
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
  Network net = ByHand(base);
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
  Network net = ByHand(TypicalSI(400.0));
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
    Network net = ByHand(TypicalSI(300.0));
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
