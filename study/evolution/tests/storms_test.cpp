// Monte Carlo over storm histories: with no storms every history is the
// deterministic one; the share closed counted by hand from the draws; the
// same bits on any number of threads.
#include <gtest/gtest.h>

#include <cmath>

#include "study/evolution/storms.h"
#include "study/evolution/tests/evolution_fixture.h"
#include "study/uncertainty/sampling.h"

namespace zef::study {
namespace {

using testing::TypicalEvolution;

TEST(Storms, RateZeroIsTheDeterministicHistory) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nstartArea = 100\nyears = 10\noutputStep = 1\n"
      "stormRate = 0\nstormVolume = \"lognormal:2e4,0.5\"\nhistories = 7\n"
      "[[event]]\nyear = 4\nvolume = 3e4\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  const StormStudy s = RunStorms(plan, c.settings, 3);
  for (std::size_t k = 0; k < plan.times.size(); ++k) {
    for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
      EXPECT_EQ(s.quantiles[q][k], h.points[k].area) << k;
    EXPECT_EQ(s.probabilityClosed[k], 0.0);
  }
  EXPECT_EQ(s.meanStorms, 0.0);
}

TEST(Storms, ClosureProbabilityCountedByHand) {
  // Every storm deposits 2e6 m^3 (4000 m^2 over the 500 m channel): the
  // first one closes the inlet. So the share closed by year t is the share
  // of histories whose first wait, -ln U / rate with U the history's draw
  // 0, is at most t.
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 20\noutputStep = 2\nstormRate = 0.1\n"
      "stormVolume = \"uniform:2e6,2e6\"\nhistories = 40\nseed = 7\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const StormStudy s = RunStorms(plan, c.settings, 2);
  for (std::size_t k = 0; k < plan.times.size(); ++k) {
    int closed = 0;
    for (std::uint64_t h = 0; h < 40; ++h)
      closed += -std::log(OpenUniform(CounterDraw(7, h, 0))) / 0.1 <= plan.times[k] ? 1 : 0;
    EXPECT_EQ(s.probabilityClosed[k], closed / 40.0) << plan.times[k];
  }
  EXPECT_GT(s.probabilityClosed.back(), 0.5);  // 1 - e^-2 = 0.86 expected
  EXPECT_EQ(s.quantiles[0].back(), 0.0);
}

TEST(Storms, SameBitsOnAnyNumberOfThreads) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 10\noutputStep = 1\nstormRate = 0.5\n"
      "stormVolume = \"lognormal:4e4,0.6\"\nhistories = 24\ndredgeToArea = 250\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const StormStudy one = RunStorms(plan, c.settings, 1);
  const StormStudy many = RunStorms(plan, c.settings, 5);
  EXPECT_EQ(one.probabilityClosed, many.probabilityClosed);
  EXPECT_EQ(one.quantiles, many.quantiles);
  EXPECT_EQ(one.expectedDredged, many.expectedDredged);
  EXPECT_GT(one.meanStorms, 2.0);
  EXPECT_GT(one.expectedDredged.back(), 0.0);
  // The quantiles are ordered.
  for (std::size_t k = 0; k < plan.times.size(); ++k)
    for (std::size_t q = 1; q < StormQuantileLevels.size(); ++q)
      EXPECT_LE(one.quantiles[q - 1][k], one.quantiles[q][k]);
}

}  // namespace
}  // namespace zef::study
