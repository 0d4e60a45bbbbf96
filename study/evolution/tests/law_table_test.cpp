// The tabulated law against the direct one: a closed-form ratio, where the
// spline's error is known to be O(h^4), and the nonlinear model of the
// typical inlet, at areas between the nodes that the table's own check
// did not see; the library's peak with its corners is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "study/evolution/history.h"
#include "study/evolution/law_table.h"
#include "study/evolution/storms.h"
#include "study/evolution/tests/evolution_fixture.h"

namespace zef::study {
namespace {

using testing::TypicalEvolution;

// The largest |table - law| of the rate at 997 areas spread over the range
// (none on a node or a midpoint), over the larger of M / L and the rate.
double Measured(const LawTable& t, const InletLaw& law, double lo, double hi) {
  double worst = 0.0;
  const double scale = law.Drift() / law.LengthAt(0.0);
  for (int k = 1; k < 998; ++k) {
    const double a = lo * std::pow(hi / lo, (k + 0.318) / 999.0);
    const double direct = law.At(0.0, a).rate;
    worst = std::max(worst, std::fabs(t.Rate(a) - direct) / std::max(scale, std::fabs(direct)));
  }
  return worst;
}

// ln rho of the closed form, 1/m ln (A* / A), is a straight line in ln A,
// which the spline holds to rounding; a hump's is not.
TEST(LawTable, ClosedFormRatioWithinItsStatedError) {
  const testing::BayFollowsSea model;
  EvolutionSettings s;
  s.littoralDrift = 2e5;
  const InletLaw law(model, Criterion::Flood, testing::FollowingCase(), s);
  const LawTable t(law, 1.0, 2000.0);
  ASSERT_TRUE(t.Accurate()) << t.RelativeError();
  const double seen = Measured(t, law, 1.0, 2000.0);
  EXPECT_LT(seen, TableTolerance);
  // The midpoints hold the largest error of a cubic spline between nodes,
  // so the stated error bounds what is seen elsewhere (to a margin).
  EXPECT_LT(seen, 1.5 * t.RelativeError());
}

TEST(LawTable, NonlinearModelWithinTheToleranceAndTheLibrarysCornersRefused) {
  const EvolutionCase c = TypicalEvolution("[evolution]\nlittoralDrift = 1e5\nyears = 5\n");
  const EvolutionPlan nl = PlanEvolution(c, NonlinearModel(), Criterion::Flood);
  const LawTable t(nl.law, 20.0, 700.0);
  EXPECT_TRUE(t.Accurate()) << t.RelativeError();
  EXPECT_LT(Measured(t, nl.law, 20.0, 700.0), 2.0 * t.RelativeError() + 1e-9);
  const EvolutionPlan lin = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const LawTable tl(lin.law, 20.0, 700.0);
  EXPECT_FALSE(tl.Accurate()) << tl.RelativeError();
}

// The Monte Carlo on the table against the same on the law: the areas to
// the table's tolerance, the closures the same.
TEST(LawTable, StormsOnTheTableAreTheStormsOnTheLaw) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 2\noutputStep = 0.5\nstormRate = 2\n"
      "stormVolume = \"lognormal:5e4,0.8\"\nhistories = 4\n");
  const EvolutionPlan direct = PlanEvolution(c, NonlinearModel(), Criterion::Flood);
  EvolutionPlan tabled = direct;
  // As if the histories were many: the count that makes the table pay.
  ASSERT_NE(TabulateForStorms(tabled, c.settings, 1000000), nullptr);
  const StormStudy a = RunStorms(direct, c.settings, 2);
  const StormStudy b = RunStorms(tabled, c.settings, 2);
  EXPECT_GT(b.tableNodes, 0u);
  EXPECT_EQ(a.probabilityClosed, b.probabilityClosed);
  for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
    for (std::size_t k = 0; k < a.times.size(); ++k)
      EXPECT_NEAR(b.quantiles[q][k], a.quantiles[q][k], 1e-5 * std::max(1.0, a.quantiles[q][k]));
  // Without the many histories it does not pay: the law is kept.
  EvolutionPlan kept = direct;
  EXPECT_EQ(TabulateForStorms(kept, c.settings, 10), nullptr);
  EXPECT_EQ(kept.table, nullptr);
}

}  // namespace
}  // namespace zef::study
