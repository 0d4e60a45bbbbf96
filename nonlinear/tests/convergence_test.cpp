// Every reported figure converged to a relative 1e-8: the default solve
// against one with the integrator's and the periodic state's tolerances a
// hundred times tighter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "cases.h"
#include "nonlinear/inlet.h"

namespace zef::nl::test {
namespace {

double SeriesDiff(const Series& a, const Series& b) {
  double scale = 0.0;
  double d = 0.0;
  for (std::size_t j = 0; j < a.size(); ++j) {
    scale = std::max({scale, std::fabs(a[j]), std::fabs(b[j])});
    d = std::max(d, std::fabs(a[j] - b[j]));
  }
  return d / scale;
}

TEST(NonlinearConvergence, EveryFigureToOneInAHundredMillion) {
  InletCase river = TypicalSI(200.0);
  river.riverFlow = 150.0;
  InletCase shortChannel = TypicalSI(120.0);
  shortChannel.channelLength = 1.0;
  struct Named {
    const char* name;
    InletCase c;
  };
  const Named cases[] = {
      {"SI 10.1 m2 (stiff)", TypicalSI(10.1)},
      {"SI 100 m2", TypicalSI(100.0)},
      {"SI 300 m2", TypicalSI(300.0)},
      {"SI 860 m2", TypicalSI(860.0)},
      {"English 3000 ft2", TypicalEnglish(3000.0)},
      {"river", river},
      {"1 m channel", shortChannel},
  };
  SolverOptions tight;
  tight.absTol = tight.relTol = 1e-12;
  tight.periodicTol = 1e-12;
  for (const Named& k : cases) {
    const SectionResult a = EvaluateSection(k.c);
    const SectionResult b = EvaluateSection(k.c, tight);
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(a.info.converged && b.info.converged);
    EXPECT_LT(RelDiff(a.ampRatio, b.ampRatio), 1e-8);
    EXPECT_LT(RelDiff(a.peakFloodVel, b.peakFloodVel), 1e-8);
    EXPECT_LT(RelDiff(a.peakEbbVel, b.peakEbbVel), 1e-8);
    EXPECT_LT(RelDiff(a.tidalPrism, b.tidalPrism), 1e-8);
    // The lag to 1e-8 of a whole tide (it may be near 0).
    EXPECT_LT(std::fabs(a.lagHighWater - b.lagHighWater), 360.0 * 1e-8);
    EXPECT_LT(std::fabs(a.meanBayLevel - b.meanBayLevel), 1e-8 * a.bayRange);  // of the range
    EXPECT_LT(SeriesDiff(a.velocity, b.velocity), 1e-8);
    EXPECT_LT(SeriesDiff(a.bayTide, b.bayTide), 1e-8);
  }
}

// The sweep's steps (extrema only, each period accepted to first order at a
// correction of 1e-5, predicted starts) against sweeps with every tolerance
// at 1e-12: every step's peaks and amplitude ratio to a relative `bound`
// (1e-9 unless said), the same steps, every step converged (the reference
// accepts at a correction of 1e-7, whose square is far below its 1e-12, to
// keep the test to seconds; tighter than any of ForRiverShare, which leaves
// it as it is). With `ofGoverning` the peaks are measured against the
// reference's larger of the two. The worst difference is recorded as the
// property "worst" (with a river "worst_q" and its flow). One test per case,
// so that they run side by side.
void ExpectSweepConverged(const InletCase& c, double areaScale, double bound = 1e-9,
                          bool ofGoverning = false) {
  SolverOptions tight;
  tight.absTol = tight.relTol = 1e-12;
  tight.periodicTol = 1e-12;
  tight.firstOrderAccept = 1e-7;
  const SweepResult a = RunSweep(c, areaScale);
  const SweepResult b = RunSweep(c, areaScale, tight);
  ASSERT_EQ(a.steps, b.steps);
  ASSERT_TRUE(a.allConverged && b.allConverged);
  double worst = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(a.steps); ++i) {
    EXPECT_EQ(a.converged[i], b.converged[i]) << i;
    if (!a.carriesRiver[i]) continue;
    EXPECT_TRUE(a.converged[i]) << i;
    const double governing = std::max(b.peakVel[i], b.ebbVel[i]);
    for (const auto& [x, y, peak] : {std::tuple{a.peakVel[i], b.peakVel[i], true},
                                     std::tuple{a.ebbVel[i], b.ebbVel[i], true},
                                     std::tuple{a.ampRatio[i], b.ampRatio[i], false}}) {
      const double d = RelDiff(x, y, peak && ofGoverning ? governing : 1e-300);
      EXPECT_LT(d, bound) << i;
      worst = std::max(worst, d);
    }
  }
  testing::Test::RecordProperty(c.riverFlow > 0.0 ? "worst_q" + testing::PrintToString(c.riverFlow) : "worst",
                                testing::PrintToString(worst));
}

TEST(NonlinearConvergence, SweepOfTheTypicalSIInlet) {
  ExpectSweepConverged(TypicalSI(100.0), 100.0);
}

TEST(NonlinearConvergence, SweepOfTheTypicalEnglishInlet) {
  ExpectSweepConverged(TypicalEnglish(1076.0), 1076.0);
}

// A short smooth channel into a large bay: the case where a looser
// tolerance fails. Swept at areaScale 400 (129 steps, to the stop rule at
// 51,000 m^2; the benchmark's 200 steps at 100 take too long for a test).
TEST(NonlinearConvergence, SweepOfAWeaklyDampedInlet) {
  InletCase weak = TypicalSI(100.0);
  weak.channelLength = 100.0;
  weak.manningN = 0.02;
  weak.bayArea = 2e7;
  weak.perimeter = 200.0;
  ExpectSweepConverged(weak, 400.0);
}

// The typical inlet with rivers from a small one to one that keeps its first
// 14 areas from carrying it. With 350 m^3/s (a river share of 0.91) the flood
// peak is small beside the ebb (0.13 against 1.07 m/s at 590 m^2) and follows
// a slow reversal of the flow; the sweep solves it at the tightened options
// (ForRiverShare: 3e-12 and 1e-7), and both peaks are held to 1e-9 of the
// larger one, the governing peak (measured 3.8e-10; the flood peak of
// itself 3.0e-9). Rivers of 10 and 50 m^3/s lie below the share that
// tightens and are held, as the cases without a river, to 1e-9 of each
// figure itself.
TEST(NonlinearConvergence, SweepsWithARiver) {
  for (const double q : {10.0, 50.0}) {
    SCOPED_TRACE(q);
    InletCase c = TypicalSI(100.0);
    c.riverFlow = q;
    EXPECT_LT(RiverShare(c), RiverTightenings[0].fromShare);
    ExpectSweepConverged(c, 100.0);
  }
  // 355 m^3/s: 2.3e-9 at the first tightening alone, 4.7e-10 at the second.
  for (const double q : {350.0, 355.0}) {
    SCOPED_TRACE(q);
    InletCase large = TypicalSI(100.0);
    large.riverFlow = q;
    EXPECT_GT(RiverShare(large), RiverTightenings[1].fromShare);
    ExpectSweepConverged(large, 100.0, 1e-9, true);
  }
}

}  // namespace
}  // namespace zef::nl::test
