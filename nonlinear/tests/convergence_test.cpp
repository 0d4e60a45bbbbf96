// Every reported figure converged to a relative 1e-8: the default solve
// against one with the integrator's and the periodic state's tolerances a
// hundred times tighter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

}  // namespace
}  // namespace zef::nl::test
