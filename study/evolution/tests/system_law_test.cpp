// A system of one inlet follows the single inlet's law: its rates in years
// and its equilibria against `evolve --model nonlinear` (the single inlet's
// nonlinear model under InletLaw), which shares with it only the nonlinear
// hydraulics.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "study/evolution/history.h"
#include "study/evolution/tests/evolution_fixture.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"

namespace zef::study {
namespace {

using testing::TypicalEvolution;

// examples/typical_si_inlet.toml as a system of one inlet.
SystemCase TypicalSystem(double drift) {
  SystemCase c;
  c.unitSystem = 1;
  c.sea.tideAmp = 0.5;
  c.sea.tideAmp2 = 0.05;
  c.sea.period = 44712.0;
  c.basins = {{"bay", {5e6, 0.0}}};
  SystemChannel ch;
  ch.name = "inlet";
  ch.channel.area = 300.0;
  ch.channel.perimeter = 50.0;
  ch.channel.length = 500.0;
  ch.channel.manningN = 0.03;
  ch.channel.lossEntry = 0.1;
  ch.channel.lossExit = 1.0;
  ch.channel.from = nl::Sea;
  ch.channel.to = 0;
  ch.channel.prism = nl::PrismChoice{};
  ch.areaMin = 20.0;
  ch.areaMax = 2000.0;
  c.channels = {ch};
  c.littoralDrift = drift;
  return c;
}

TEST(SystemLaw, OneInletIsTheSingleInletsLawInYears) {
  const EvolutionCase single =
      TypicalEvolution("[evolution]\nlittoralDrift = 1e5\nyears = 5\n");
  const EvolutionPlan plan = PlanEvolution(single, NonlinearModel(), Criterion::Flood);
  const SystemModel system(TypicalSystem(1e5), PeakCriterion::Flood);
  const double scale = 1e5 / 500.0;  // M / L
  for (double area : {40.0, 70.0, 150.0, 300.0, 450.0}) {
    const SystemModel::Evaluation e = system.Evaluate({area});
    ASSERT_TRUE(e.found) << area;
    EXPECT_NEAR(e.areaRate[0], plan.law.At(0.0, area).rate, 1e-6 * scale) << area;
  }
  // The equilibria and their eigenvalues: the same law's.
  const SystemEquilibria eq = FindSystemEquilibria(system);
  std::vector<const SystemEquilibrium*> open;
  for (const SystemEquilibrium& q : eq.equilibria)
    if (q.areas[0] > 0.0) open.push_back(&q);
  ASSERT_EQ(open.size(), plan.equilibria.size());
  for (std::size_t k = 0; k < open.size(); ++k) {
    EXPECT_NEAR(open[k]->areas[0] / plan.equilibria[k].area, 1.0, 1e-6) << k;
    EXPECT_EQ(open[k]->kind == SystemKind::Stable,
              plan.equilibria[k].kind == EquilibriumKind::Stable);
    EXPECT_NEAR(open[k]->eigenvalues[0].real() / plan.equilibria[k].eigenvalue, 1.0, 1e-5) << k;
  }
}

}  // namespace
}  // namespace zef::study
