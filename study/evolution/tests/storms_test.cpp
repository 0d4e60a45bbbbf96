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
  // Drawn at the drawing times, the quantiles are the history drawn there:
  // the event of year 4 a jump, the reported figures the same bits.
  EvolutionPlan drawn = plan;
  drawn.times = DrawingTimes(plan, 50);
  const History curve = RunHistory(drawn, {}, false);
  const StormStudy d = RunStorms(plan, c.settings, 2, DefaultTolerance, drawn.times);
  ASSERT_EQ(d.drawTimes, drawn.times);
  for (std::size_t k = 0; k < drawn.times.size(); ++k)
    for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
      EXPECT_EQ(d.drawQuantiles[q][k], curve.points[k].area) << k;
  EXPECT_EQ(d.quantiles, s.quantiles);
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
  // The storms after closure are counted in the mean all the same.
  double storms = 0.0;
  for (std::uint64_t h = 0; h < 40; ++h)
    storms += static_cast<double>(StormsOf(plan, c.settings, h).size());
  EXPECT_EQ(s.meanStorms, storms / 40.0);
}

TEST(Storms, DredgedVolumeIsWhatRestoringTheAreaTakesCountedByHand) {
  // Every storm deposits 2e6 m^3, more than the channel holds: it fills
  // it. Dredged back to 100 m^2 (where the tide scours, so no more is
  // dredged), each storm costs 100 m^2 times the 500 m channel, no more.
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 10\noutputStep = 1\nstormRate = 0.5\n"
      "stormVolume = \"uniform:2e6,2e6\"\nhistories = 30\ndredgeToArea = 100\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const StormStudy s = RunStorms(plan, c.settings, 3);
  for (std::size_t k = 0; k < plan.times.size(); ++k) {
    double sum = 0.0;
    for (std::uint64_t h = 0; h < 30; ++h)
      for (const EvolutionEvent& e : StormsOf(plan, c.settings, h))
        if (e.year <= plan.times[k]) sum += 100.0 * 500.0;
    EXPECT_NEAR(s.expectedDredged[k], sum / 30.0, 1e-9 * 5e4) << plan.times[k];
  }
  EXPECT_EQ(s.probabilityClosed.back(), 0.0);
}

TEST(Storms, ExpectedStormsPerHistoryAreBounded) {
  EvolutionSettings s;
  s.littoralDrift = 1e5;
  s.years = 20;
  std::string problem;
  s.stormVolume = ParseDistribution("lognormal:3e4,0.8", problem);
  CaseInputs in = testing::FollowingCase();
  s.stormRate = MaxExpectedStorms / 20.0;
  EXPECT_TRUE(CheckEvolution(s, in).empty());
  s.stormRate = 1e9;
  const std::vector<CaseError> e = CheckEvolution(s, in);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].key, "stormRate");
  EXPECT_NE(e[0].Text().find("2e+10 storms expected"), std::string::npos) << e[0].Text();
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
