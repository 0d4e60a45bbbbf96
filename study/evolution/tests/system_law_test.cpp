// A system of one inlet follows the single inlet's law: its rates in years
// and its equilibria against `evolve --model nonlinear` (the single inlet's
// nonlinear model under InletLaw), which shares with it only the nonlinear
// hydraulics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/tools/roots.hpp>
#include <boost/numeric/odeint.hpp>

#include "study/evolution/history.h"
#include "study/evolution/inlet_law.h"
#include "study/evolution/system_evolution.h"
#include "study/evolution/tests/evolution_fixture.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
#include "study/uncertainty/sampling.h"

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

namespace zef::study {
namespace {

// The history of a system of one inlet is the single inlet's under the
// nonlinear model (history.h), whose integration it shares no code with.
TEST(SystemHistory, OneInletIsTheSingleInletsHistory) {
  const EvolutionCase single = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 4\noutputStep = 0.5\nstartArea = 300\n"
      "[[event]]\nyear = 2\nvolume = 6e4\n");
  const EvolutionPlan plan = PlanEvolution(single, NonlinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  const SystemModel system(TypicalSystem(1e5), PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 4.0;
  s.outputStep = 0.5;
  SystemEvent e;
  e.inlet = 0;
  e.event.year = 2.0;
  e.event.volume = 6e4;
  s.events = {e};
  const SystemHistory sh = RunSystemHistory(system, s);
  ASSERT_EQ(sh.times, plan.times);
  for (std::size_t k = 0; k < sh.times.size(); ++k)
    EXPECT_NEAR(sh.areas[0][k] / h.points[k].area, 1.0, 1e-6) << sh.times[k];
  EXPECT_FALSE(sh.closureYear[0]);
}

// The last inlet closing: a step that probes it at area 0 leaves no network
// to solve; the closure is still the single inlet's, to a closed area
// small enough for the steps to reach 0.
TEST(SystemHistory, TheLastInletClosesAsTheSingleInlet) {
  const EvolutionCase single = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 2\noutputStep = 0.25\nstartArea = 40\n"
      "closedArea = 0.4\n");
  const EvolutionPlan plan = PlanEvolution(single, NonlinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  ASSERT_TRUE(h.closureYear);
  SystemCase one = TypicalSystem(1e5);
  one.channels[0].channel.area = 40.0;
  SystemEvolutionSettings s;
  s.years = 2.0;
  s.outputStep = 0.25;
  s.closedArea = 0.4;
  const SystemHistory sh = RunSystemHistory(SystemModel(one, PeakCriterion::Flood), s);
  ASSERT_TRUE(sh.closureYear[0]);
  EXPECT_NEAR(*sh.closureYear[0], *h.closureYear, 1e-6 * 2.0);
  EXPECT_EQ(sh.areas[0].back(), 0.0);
}

// Two identical inlets from the same area stay equal, and settle where one
// channel of twice the area and perimeter runs at the equilibrium velocity
// of one of them; an inlet set below its closed area closes, and a later
// event in it is listed, not applied.
TEST(SystemHistory, IdenticalInletsStayTogetherAndClosedOnesStayClosed) {
  SystemCase two = TypicalSystem(1e5);
  two.basins[0].basin.surfaceArea = 1e7;
  two.channels.push_back(two.channels[0]);
  two.channels[1].name = "twin";
  const SystemModel pair(two, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 30.0;
  s.outputStep = 1.0;
  const SystemHistory h = RunSystemHistory(pair, s);
  for (std::size_t k = 0; k < h.times.size(); ++k)
    EXPECT_EQ(h.areas[0][k], h.areas[1][k]) << h.times[k];
  const double a = h.areas[0].back();
  SystemCase one = TypicalSystem(1e5);
  one.basins[0].basin.surfaceArea = 1e7;
  one.channels[0].channel.area = 2.0 * a;
  one.channels[0].channel.perimeter = 100.0;
  const SystemModel::Evaluation e = SystemModel(one, PeakCriterion::Flood).Evaluate({2.0 * a});
  const double ueq = 3.14159265358979 * std::pow(a / 3.039e-5, 1.0 / 1.05) / (a * 44712.0);
  EXPECT_NEAR(e.result.channels[0].peakFloodVel / ueq, 1.0, 1e-5) << a;

  SystemEvent down, later;
  down.inlet = 1;
  down.event.year = 1.0;
  down.event.setsArea = true;
  down.event.toArea = 1.0;  // below its closed area, 3 m^2
  later = down;
  later.event.year = 2.0;
  later.event.toArea = 300.0;
  s.events = {later, down};
  const SystemHistory c = RunSystemHistory(pair, s);
  ASSERT_TRUE(c.closureYear[1]);
  EXPECT_EQ(*c.closureYear[1], 1.0);
  EXPECT_FALSE(c.closureYear[0]);
  ASSERT_EQ(c.unapplied.size(), 1u);
  EXPECT_EQ(c.unapplied[0].event.year, 2.0);
  EXPECT_EQ(c.areas[1].back(), 0.0);
  EXPECT_GT(c.areas[0].back(), 300.0);  // alone it takes the whole bay
}

// Every storm fills its channel (1e8 m^3 over 500 m), so an inlet has
// closed by year t exactly when its first storm came by then, and all but
// one of two have when either's did: the shares counted by hand from the
// generator's draws.
TEST(SystemStorms, ClosureProbabilitiesCountedByHand) {
  SystemCase two = TypicalSystem(1e5);
  two.basins[0].basin.surfaceArea = 1e7;
  two.channels.push_back(two.channels[0]);
  two.channels[1].name = "twin";
  const SystemModel pair(two, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 3.0;
  s.outputStep = 1.0;
  s.stormRate = 0.4;
  std::string problem;
  s.stormVolume = ParseDistribution("uniform:1e8,1e8", problem);
  s.histories = 12;
  s.seed = 5;
  const SystemStormStudy mc = RunSystemStorms(pair, s, 2);
  ASSERT_EQ(mc.times.size(), 4u);
  for (std::size_t k = 0; k < mc.times.size(); ++k) {
    int closed[2] = {0, 0}, either = 0;
    for (std::uint64_t h = 0; h < 12; ++h) {
      bool any = false;
      for (std::uint64_t j = 0; j < 2; ++j) {
        const double first = -std::log(OpenUniform(CounterDraw(5, h, 2 * (j << 32)))) / 0.4;
        if (first <= mc.times[k]) {
          ++closed[j];
          any = true;
        }
      }
      either += any ? 1 : 0;
    }
    for (std::size_t j = 0; j < 2; ++j)
      EXPECT_EQ(mc.probabilityClosed[j][k], closed[j] / 12.0) << j << " " << mc.times[k];
    EXPECT_EQ(mc.probabilityAllButOneClosed[k], either / 12.0) << mc.times[k];
  }
  EXPECT_GT(mc.probabilityAllButOneClosed.back(), 0.5);  // 1 - e^-2.4 = 0.91 expected
  // The same bits on another number of threads.
  const SystemStormStudy again = RunSystemStorms(pair, s, 3);
  EXPECT_EQ(again.median, mc.median);
  EXPECT_EQ(again.probabilityClosed, mc.probabilityClosed);
}

// A file's event that sets an inlet's area sets it in every history: at
// the event's drawing time every quantile is that area, a billionth of the
// horizon before it the storms' spread; and drawing leaves every reported
// figure the same bits.
TEST(SystemStorms, DrawingTimesShowAnEventAsAJump) {
  SystemCase two = TypicalSystem(1e5);
  two.basins[0].basin.surfaceArea = 1e7;
  two.channels.push_back(two.channels[0]);
  two.channels[1].name = "twin";
  const SystemModel pair(two, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 3.0;
  s.outputStep = 1.0;
  s.stormRate = 2.0;
  std::string problem;
  s.stormVolume = ParseDistribution("uniform:2e3,2e4", problem);
  s.histories = 9;
  SystemEvent set;
  set.inlet = 0;
  set.event.year = 1.5;
  set.event.setsArea = true;
  set.event.toArea = 250.0;
  s.events.push_back(set);
  const SystemStormStudy plain = RunSystemStorms(pair, s, 2);
  SystemEvolutionSettings d = s;
  d.drawTimes = SystemDrawingTimes(s, 30);
  ASSERT_EQ(d.drawTimes.size(), 32u);  // 31 even steps (1.5 one of them) and just before 1.5
  const SystemStormStudy drawn = RunSystemStorms(pair, d, 2);
  EXPECT_EQ(drawn.median, plain.median);
  EXPECT_EQ(drawn.q05, plain.q05);
  EXPECT_EQ(drawn.probabilityClosed, plain.probabilityClosed);
  EXPECT_TRUE(plain.drawTimes.empty() && plain.drawMedian.empty());
  ASSERT_EQ(drawn.drawTimes, d.drawTimes);
  const auto after = static_cast<std::size_t>(
      std::find(d.drawTimes.begin(), d.drawTimes.end(), 1.5) - d.drawTimes.begin());
  ASSERT_LT(after, d.drawTimes.size());
  EXPECT_EQ(d.drawTimes[after - 1], 1.5 - 3.0 * 1e-9);
  EXPECT_EQ(drawn.drawQ05[0][after], 250.0);
  EXPECT_EQ(drawn.drawQ95[0][after], 250.0);
  EXPECT_LT(drawn.drawQ05[0][after - 1], drawn.drawQ95[0][after - 1]);
  EXPECT_GT(std::fabs(drawn.drawMedian[0][after - 1] - 250.0), 1.0);
  // At a reported year the drawn quantile is the reported one.
  EXPECT_EQ(drawn.drawMedian[1][10], plain.median[1][1]);  // year 1
  EXPECT_EQ(d.drawTimes[10], 1.0);
}

}  // namespace
}  // namespace zef::study

namespace zef::study {
namespace {

// Dredging per year in a system of one inlet is the single inlet's
// dredgeVolumePerYear (history.h), area and volume dredged alike.
TEST(SystemDredging, OneInletIsTheSingleInletsDredging) {
  const EvolutionCase single = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 6\noutputStep = 0.5\nstartArea = 150\n"
      "dredgeVolumePerYear = 2e4\n");
  const EvolutionPlan plan = PlanEvolution(single, NonlinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  SystemCase one = TypicalSystem(1e5);
  one.channels[0].channel.area = 150.0;
  const SystemModel system(one, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 6.0;
  s.outputStep = 0.5;
  s.dredgeVolumePerYear = {2e4};
  EXPECT_TRUE(Dredged(s));
  const SystemHistory sh = RunSystemHistory(system, s);
  ASSERT_EQ(sh.times, plan.times);
  for (std::size_t k = 0; k < sh.times.size(); ++k)
    EXPECT_NEAR(sh.areas[0][k] / h.points[k].area, 1.0, 1e-6) << sh.times[k];
  ASSERT_EQ(sh.volumeDredged.size(), 1u);
  EXPECT_NEAR(sh.volumeDredged[0] / h.volumeDredged, 1.0, 1e-12);
  // The dredged law's roots: the single inlet's equilibria of the law as run.
  const std::vector<SystemEquilibrium> eq = SystemEquilibriaAsRun(system, s).equilibria;
  std::vector<const SystemEquilibrium*> open;
  for (const SystemEquilibrium& q : eq)
    if (q.areas[0] > 0.0) open.push_back(&q);
  ASSERT_EQ(open.size(), plan.equilibria.size());
  for (std::size_t k = 0; k < open.size(); ++k) {
    EXPECT_NEAR(open[k]->areas[0] / plan.equilibria[k].area, 1.0, 1e-6) << k;
    EXPECT_EQ(open[k]->kind == SystemKind::Stable,
              plan.equilibria[k].kind == EquilibriumKind::Stable);
    EXPECT_NEAR(open[k]->eigenvalues[0].real() / plan.equilibria[k].eigenvalue, 1.0, 1e-5) << k;
  }
  // Dredged more than the drift brings, V > M: (uhat/ueq)^p = 1 - V/M has
  // no root, and both equilibria are gone (the area grows without end).
  s.dredgeVolumePerYear = {1.2e5};
  const std::vector<SystemEquilibrium> heavy = SystemEquilibriaAsRun(system, s).equilibria;
  EXPECT_TRUE(std::all_of(heavy.begin(), heavy.end(),
                          [](const SystemEquilibrium& q) { return q.areas[0] == 0.0; }));
}

// Two identical dredged inlets against the symmetric reduction: each runs
// at the velocity of one channel of twice their area and perimeter
// (the same hydraulic radius) and carries half its prism, so
//   L dA/dt = M ((uhat_2(2A) / ueq(A))^p - 1) + V,
// integrated here on its own with Odeint's Runge-Kutta-Fehlberg 7(8).
TEST(SystemDredging, IdenticalInletsAgainstTheSymmetricReduction) {
  SystemCase two = TypicalSystem(1e5);
  two.basins[0].basin.surfaceArea = 1e7;
  two.channels[0].channel.area = 200.0;
  two.channels.push_back(two.channels[0]);
  two.channels[1].name = "twin";
  const SystemModel pair(two, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 10.0;
  s.outputStep = 1.0;
  s.dredgeVolumePerYear = {3e4, 3e4};
  const SystemHistory h = RunSystemHistory(pair, s);

  SystemCase one = TypicalSystem(1e5);
  one.basins[0].basin.surfaceArea = 1e7;
  one.channels[0].channel.perimeter = 100.0;
  const SystemModel combined(one, PeakCriterion::Flood);
  auto rhs = [&](const std::vector<double>& x, std::vector<double>& dxdt, double) {
    const double a = x[0];
    const SystemModel::Evaluation e = combined.Evaluate({2.0 * a});
    if (!e.found) throw std::runtime_error("no periodic state");
    const double ueq = 3.14159265358979 * std::pow(a / 3.039e-5, 1.0 / 1.05) / (a * 44712.0);
    dxdt = {(1e5 * (std::pow(e.result.channels[0].peakFloodVel / ueq, 3.0) - 1.0) + 3e4) / 500.0};
  };
  std::vector<double> x{200.0};
  double t = 0.0;
  for (std::size_t k = 0; k < h.times.size(); ++k) {
    if (h.times[k] > t)
      boost::numeric::odeint::integrate_adaptive(
          boost::numeric::odeint::make_controlled(1e-10, 1e-10,
                                                  boost::numeric::odeint::runge_kutta_fehlberg78<std::vector<double>>()),
          rhs, x, t, h.times[k], 0.01);
    t = h.times[k];
    EXPECT_EQ(h.areas[0][k], h.areas[1][k]) << t;
    // To 1e-5: the relation's ueq written with its rounded coefficients,
    // as the undredged reduction above (the offset is 1.3e-6 at the end).
    EXPECT_NEAR(h.areas[0][k] / x[0], 1.0, 1e-5) << t;
  }
  EXPECT_EQ(h.volumeDredged, (std::vector<double>{3e5, 3e5}));
  // The dredged pair's symmetric both-open state (a saddle: one basin
  // keeps one inlet, van de Kreeke's result): the reduction's root.
  std::vector<double> dx;
  auto rate = [&](double a) {
    rhs({a}, dx, 0.0);
    return dx[0];
  };
  std::uintmax_t iterations = 100;
  const auto root = boost::math::tools::toms748_solve(
      rate, 0.8 * x[0], 1.2 * x[0], boost::math::tools::eps_tolerance<double>(40), iterations);
  const double a = 0.5 * (root.first + root.second);
  const std::vector<SystemEquilibrium> eq = SystemEquilibriaAsRun(pair, s).equilibria;
  const auto both = std::find_if(eq.begin(), eq.end(), [&](const SystemEquilibrium& q) {
    return std::abs(q.areas[0] / a - 1.0) < 0.1 && std::abs(q.areas[1] / a - 1.0) < 0.1;
  });
  ASSERT_NE(both, eq.end());
  EXPECT_NEAR(both->areas[0] / a, 1.0, 1e-5);
  EXPECT_NEAR(both->areas[1] / a, 1.0, 1e-5);
}

// An inlet that closes is dredged only while open.
TEST(SystemDredging, NoneAfterClosure) {
  SystemCase two = TypicalSystem(1e5);
  two.basins[0].basin.surfaceArea = 1e7;
  two.channels.push_back(two.channels[0]);
  two.channels[1].name = "twin";
  const SystemModel pair(two, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 4.0;
  s.dredgeVolumePerYear = {0.0, 1e4};
  SystemEvent down;
  down.inlet = 1;
  down.event.year = 1.5;
  down.event.setsArea = true;
  down.event.toArea = 1.0;
  s.events = {down};
  const SystemHistory h = RunSystemHistory(pair, s);
  ASSERT_TRUE(h.closureYear[1]);
  EXPECT_EQ(h.volumeDredged, (std::vector<double>{0.0, 1.5e4}));
}

}  // namespace
}  // namespace zef::study

namespace zef::study {
namespace {

// Dredging back to an area in a system of one inlet is the single inlet's
// dredgeToArea (history.h): held at D while the law would take it lower,
// let go when an event lifts it, a deposit past an empty channel dredged
// back for D L and no more.
TEST(SystemDredging, ToAreaOneInletIsTheSingleInlets) {
  const EvolutionCase single = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 6\noutputStep = 0.5\nstartArea = 50\n"
      "closedArea = 20\ndredgeToArea = 40\n"
      "[[event]]\nyear = 3\ntoArea = 150\n[[event]]\nyear = 5\nvolume = 2e5\n");
  const EvolutionPlan plan = PlanEvolution(single, NonlinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  SystemCase one = TypicalSystem(1e5);
  one.channels[0].channel.area = 50.0;
  const SystemModel system(one, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 6.0;
  s.outputStep = 0.5;
  s.dredgeToArea = {40.0};
  SystemEvent up, deposit;
  up.event.year = 3.0;
  up.event.setsArea = true;
  up.event.toArea = 150.0;
  deposit.event.year = 5.0;
  deposit.event.volume = 2e5;
  s.events = {up, deposit};
  const SystemHistory sh = RunSystemHistory(system, s);
  ASSERT_EQ(sh.times, plan.times);
  ASSERT_EQ(sh.dredged.size(), 1u);
  bool held = false;
  for (std::size_t k = 0; k < sh.times.size(); ++k) {
    EXPECT_NEAR(sh.areas[0][k] / h.points[k].area, 1.0, 1e-6) << sh.times[k];
    EXPECT_NEAR(sh.dredged[0][k], h.points[k].volumeDredged, 1e-6 * h.volumeDredged) << sh.times[k];
    held = held || (sh.times[k] < 3.0 && sh.areas[0][k] == 40.0);
  }
  EXPECT_TRUE(held);  // the case goes through every phase
  EXPECT_GT(sh.areas[0][9], 150.0);  // year 4.5: let go, it scoured
  EXPECT_EQ(sh.areas[0].back(), 40.0);  // the deposit emptied it: back to D
  EXPECT_NEAR(sh.volumeDredged[0] / h.volumeDredged, 1.0, 1e-6);
  EXPECT_FALSE(sh.closureYear[0]);
}

// Volumes counted by hand: an inlet held at D = 40 m^2 from the start (the
// law silts it there: below the unstable root) is dredged at -L dA/dt of
// the law at D every year, plus, for a deposit far larger than the channel
// holds, D L (it filled the channel), and for toArea 10, (D - 10) L.
TEST(SystemDredging, ToAreaVolumesCountedByHand) {
  SystemCase c = TypicalSystem(1e5);
  c.channels[0].channel.area = 40.0;
  const SystemModel system(c, PeakCriterion::Flood);
  const double rate = system.Evaluate({40.0}).areaRate[0];
  ASSERT_LT(rate, 0.0);
  SystemEvolutionSettings s;
  s.years = 4.0;
  s.outputStep = 1.0;
  s.dredgeToArea = {40.0};
  SystemEvent deposit, down;
  deposit.event.year = 1.0;
  deposit.event.volume = 1e9;
  down.event.year = 2.5;
  down.event.setsArea = true;
  down.event.toArea = 10.0;
  s.events = {deposit, down};
  const SystemHistory h = RunSystemHistory(system, s);
  const double perYear = -rate * 500.0;
  // (A year's report comes after its event.)
  const std::vector<double> expected{0.0, perYear + 40.0 * 500.0, 2.0 * perYear + 40.0 * 500.0,
                                     3.0 * perYear + 40.0 * 500.0 + 30.0 * 500.0,
                                     4.0 * perYear + 40.0 * 500.0 + 30.0 * 500.0};
  ASSERT_EQ(h.dredged[0].size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(h.areas[0][k], 40.0) << k;
    EXPECT_NEAR(h.dredged[0][k], expected[k], 1e-8 * expected.back()) << k;
  }
  EXPECT_EQ(h.volumeDredged[0], h.dredged[0].back());
}

// The Monte Carlo's expected volume, counted by hand: held at D from the
// start, an inlet is dredged -L dA/dt of the law at D a year and D L for
// each storm (every one far larger than the channel holds), so a history's
// volume by year t is t (-L rate) + N(t) D L with N(t) its storms by then;
// the mean over the histories the same bits for any number of threads.
TEST(SystemDredging, ToAreaExpectedVolumeCountedByHand) {
  SystemCase c = TypicalSystem(1e5);
  c.channels[0].channel.area = 40.0;
  const SystemModel system(c, PeakCriterion::Flood);
  const double perYear = -system.Evaluate({40.0}).areaRate[0] * 500.0;
  SystemEvolutionSettings s;
  s.years = 3.0;
  s.outputStep = 1.0;
  s.dredgeToArea = {40.0};
  s.stormRate = 1.0;
  std::string problem;
  s.stormVolume = ParseDistribution("uniform:1e9,1e9", problem);
  s.histories = 16;
  const SystemStormStudy mc = RunSystemStorms(system, s, 1);
  ASSERT_EQ(mc.expectedDredged.size(), 1u);
  ASSERT_EQ(mc.expectedDredged[0].size(), 4u);
  for (std::size_t k = 0; k < mc.times.size(); ++k) {
    double sum = 0.0;
    for (std::uint64_t h = 0; h < s.histories; ++h) {
      std::size_t storms = 0;
      for (const SystemEvent& e : SystemStormsOf(system, s, h)) storms += e.event.year <= mc.times[k];
      sum += mc.times[k] * perYear + static_cast<double>(storms) * 40.0 * 500.0;
    }
    EXPECT_NEAR(mc.expectedDredged[0][k], sum / 16.0, 1e-8 * sum / 16.0) << mc.times[k];
  }
  EXPECT_GT(mc.expectedDredged[0].back(), 3.0 * perYear);  // storms came
  EXPECT_EQ(RunSystemStorms(system, s, 3).expectedDredged, mc.expectedDredged);
}

// Dredging can create equilibria far from every undredged one. Under a
// tide of 0.25 m the inlet's r = uhat / ueq - 1 peaks at -0.071 (near 134
// m^2): undredged, every area silts up and the only equilibrium is the
// closed inlet. Dredging V = 0.386 M moves the law's rest to r = (1 -
// V/M)^(1/3) - 1 = -0.1496, which r crosses twice: an unstable and a
// stable root, found by the search on the dredged law, and here by
// TOMS 748 on the single inlet's law as run (inlet_law.h, the nonlinear
// model), which shares none of the search.
TEST(SystemDredging, RootsTheDredgingCreatesAreFound) {
  SystemCase c = TypicalSystem(1e5);
  c.sea.tideAmp = 0.25;
  c.sea.tideAmp2 = 0.025;
  const SystemModel system(c, PeakCriterion::Flood);
  const std::vector<SystemEquilibrium> undredged = FindSystemEquilibria(system).equilibria;
  ASSERT_EQ(undredged.size(), 1u);
  EXPECT_EQ(undredged[0].areas[0], 0.0);
  SystemEvolutionSettings s;
  s.years = 1.0;
  s.dredgeVolumePerYear = {3.86e4};
  const std::vector<SystemEquilibrium> eq = SystemEquilibriaAsRun(system, s).equilibria;

  std::string text = testing::ExampleText("typical_si_inlet.toml");
  text.replace(text.find("tideAmp = 0.5"), 13, "tideAmp = 0.25");
  text.replace(text.find("tideAmp2 = 0.05"), 15, "tideAmp2 = 0.025");
  std::vector<std::string> errors;
  const std::optional<EvolutionCase> single = ReadEvolutionText(
      text + "\n[evolution]\nlittoralDrift = 1e5\nyears = 1\ndredgeVolumePerYear = 3.86e4\n",
      "typical", {}, errors);
  ASSERT_TRUE(single) << (errors.empty() ? "" : errors[0]);
  const InletLaw law(NonlinearModel(), Criterion::Flood, single->inputs, single->settings);
  auto rate = [&](double a) { return law.RateAsRun(0.0, a); };
  ASSERT_GT(rate(134.0), 0.0);
  std::vector<double> roots;
  for (const auto& [lo, hi] : {std::pair{20.0, 134.0}, std::pair{134.0, 2000.0}}) {
    std::uintmax_t iterations = 100;
    const auto r = boost::math::tools::toms748_solve(rate, lo, hi,
                                                     boost::math::tools::eps_tolerance<double>(40),
                                                     iterations);
    roots.push_back(0.5 * (r.first + r.second));
  }
  std::vector<const SystemEquilibrium*> open;
  for (const SystemEquilibrium& q : eq)
    if (q.areas[0] > 0.0) open.push_back(&q);
  ASSERT_EQ(open.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(open[k]->areas[0] / roots[k], 1.0, 1e-6) << k;
  EXPECT_EQ(open[0]->kind, SystemKind::Unstable);
  EXPECT_EQ(open[1]->kind, SystemKind::Stable);
  EXPECT_LE(open[1]->residual, 1e-8);
}

}  // namespace
}  // namespace zef::study

namespace zef::study {
namespace {

// Trends in a system of one inlet are the single inlet's (inlet_law.h):
// the tide falling, the bay shrinking and the channel lengthening, as in
// evolve's own trend tests, the areas through time and the year the stable
// equilibrium meets the unstable one and both vanish.
TEST(SystemTrends, OneInletIsTheSingleInlets) {
  const EvolutionCase single = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 50\noutputStep = 2.5\nstartArea = 300\n"
      "closedArea = 20\ntideAmpTrend = -0.005\nbayAreaTrend = -5e4\nchannelLengthTrend = 5\n");
  const EvolutionPlan plan = PlanEvolution(single, NonlinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  ASSERT_TRUE(plan.track.stableLost && plan.track.lossRefined);
  const SystemModel system(TypicalSystem(1e5), PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 50.0;
  s.outputStep = 2.5;
  s.tideAmpTrend = -0.005;
  s.bayAreaTrend = {-5e4};
  s.channelLengthTrend = {5.0};
  ASSERT_TRUE(HasTrends(s));
  const SystemHistory sh = RunSystemHistory(system, s);
  ASSERT_EQ(sh.times, plan.times);
  for (std::size_t k = 0; k < sh.times.size(); ++k) {
    ASSERT_EQ(sh.areas[0][k] == 0.0, h.points[k].closed) << sh.times[k];
    if (!h.points[k].closed) {
      EXPECT_NEAR(sh.areas[0][k] / h.points[k].area, 1.0, 1e-6) << sh.times[k];
    }
  }
  ASSERT_EQ(sh.closureYear[0].has_value(), h.closureYear.has_value());
  ASSERT_TRUE(h.closureYear);  // doomed once the stable root is lost (year 30)
  EXPECT_NEAR(*sh.closureYear[0], *h.closureYear, 1e-6 * 50.0);

  const SystemEquilibriumTrack track = TrackSystemEquilibria(system, s);
  ASSERT_EQ(track.stable.size(), 1u);
  ASSERT_TRUE(track.stable[0].lostYear);
  EXPECT_NEAR(*track.stable[0].lostYear, *plan.track.stableLost, 1e-6 * 50.0);
  EXPECT_NEAR(track.stable[0].areas[0] / plan.track.years.front().equilibria.back().area, 1.0, 1e-6);

  // Drawn, the stable path and the unstable one below it end together at
  // the loss, where the single inlet's two roots meet (its refined area;
  // near a fold the area moves as the root of the year's distance to it,
  // hence the loose bound).
  const std::vector<SystemEquilibriumPath> paths = SystemEquilibriumPaths(track);
  std::vector<const SystemEquilibriumPath*> atLoss;
  for (const SystemEquilibriumPath& p : paths)
    if (p.years.back() == *track.stable[0].lostYear) atLoss.push_back(&p);
  ASSERT_EQ(atLoss.size(), 2u);
  EXPECT_EQ(atLoss[0]->kind, SystemKind::Stable);
  EXPECT_NE(atLoss[1]->kind, SystemKind::Stable);
  for (const SystemEquilibriumPath* p : atLoss) {
    EXPECT_EQ(p->years.front(), 0.0);
    EXPECT_NEAR(p->areas.back()[0] / plan.track.lostArea, 1.0, 2e-2);
  }
}

// The paths drawn through a tracked system's roots, on a track written by
// hand (two inlets, three years): a lost stable root and the saddle it met
// end together at the loss; a root joins the next year's only within a
// factor e and where each is the other's nearest; a new root starts its own.
TEST(SystemTrends, EquilibriumPathsJoinOnlyTheSameRoot) {
  auto root = [](SystemKind kind, double a, double b) {
    SystemEquilibrium e;
    e.kind = kind;
    e.areas = {a, b};
    return e;
  };
  using K = SystemKind;
  SystemEquilibriumTrack track;
  track.years = {0.0, 1.0, 2.0};
  track.equilibria.resize(3);
  track.equilibria[0].equilibria = {root(K::Stable, 500, 0), root(K::Saddle, 100, 0),
                                    root(K::Saddle, 0, 100)};
  // Two saddles near the one of year 0: the nearer continues it.
  track.equilibria[1].equilibria = {root(K::Stable, 400, 0), root(K::Saddle, 150, 0),
                                    root(K::Saddle, 0, 110), root(K::Saddle, 0, 130)};
  // The stable root (400, 0) and the saddle (150, 0) are gone; (0, 110)
  // goes on, (0, 130) has no match within a factor e but one beyond it.
  track.equilibria[2].equilibria = {root(K::Saddle, 0, 115), root(K::Saddle, 0, 400)};
  SystemEquilibriumTrack::Stable st;
  st.areas = {500, 0};
  st.followed = {0, 0};
  st.lostYear = 1.5;
  st.lastAreas = {250, 0};
  track.stable = {st};

  const std::vector<SystemEquilibriumPath> paths = SystemEquilibriumPaths(track);
  struct Expected {
    K kind;
    std::vector<double> years;
    std::vector<std::vector<double>> areas;
  };
  const std::vector<Expected> expected = {
      {K::Stable, {0, 1, 1.5}, {{500, 0}, {400, 0}, {250, 0}}},
      {K::Saddle, {0, 1, 1.5}, {{100, 0}, {150, 0}, {250, 0}}},
      {K::Saddle, {0, 1, 2}, {{0, 100}, {0, 110}, {0, 115}}},
      {K::Saddle, {1}, {{0, 130}}},
      {K::Saddle, {2}, {{0, 400}}},
  };
  ASSERT_EQ(paths.size(), expected.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i].kind, expected[i].kind) << i;
    EXPECT_EQ(paths[i].years, expected[i].years) << i;
    EXPECT_EQ(paths[i].areas, expected[i].areas) << i;
  }
}

// Two identical inlets under trends against the symmetric reduction, the
// trends applied by hand to one channel of twice the area and perimeter
// (each inlet carrying half its prism), integrated on its own with
// Odeint's Runge-Kutta-Fehlberg 7(8): the areas through time, and the
// symmetric equilibrium of the last year's law its root.
TEST(SystemTrends, IdenticalInletsAgainstTheSymmetricReduction) {
  SystemCase two = TypicalSystem(1e5);
  two.basins[0].basin.surfaceArea = 1e7;
  two.channels[0].channel.area = 200.0;
  two.channels.push_back(two.channels[0]);
  two.channels[1].name = "twin";
  const SystemModel pair(two, PeakCriterion::Flood);
  SystemEvolutionSettings s;
  s.years = 10.0;
  s.outputStep = 1.0;
  s.tideAmpTrend = -0.005;
  s.bayAreaTrend = {-2e5};
  s.channelLengthTrend = {10.0, 10.0};
  const SystemHistory h = RunSystemHistory(pair, s);

  auto rate = [](double a, double t) {
    SystemCase one = TypicalSystem(1e5);
    one.sea.tideAmp = 0.5 - 0.005 * t;
    one.basins[0].basin.surfaceArea = 1e7 - 2e5 * t;
    one.channels[0].channel.perimeter = 100.0;
    one.channels[0].channel.length = 500.0 + 10.0 * t;
    const SystemModel::Evaluation e = SystemModel(one, PeakCriterion::Flood).Evaluate({2.0 * a});
    if (!e.found) throw std::runtime_error("no periodic state");
    const double ueq = 3.14159265358979 * std::pow(a / 3.039e-5, 1.0 / 1.05) / (a * 44712.0);
    return 1e5 * (std::pow(e.result.channels[0].peakFloodVel / ueq, 3.0) - 1.0) / (500.0 + 10.0 * t);
  };
  auto rhs = [&](const std::vector<double>& x, std::vector<double>& dxdt, double t) {
    dxdt = {rate(x[0], t)};
  };
  std::vector<double> x{200.0};
  double t = 0.0;
  for (std::size_t k = 0; k < h.times.size(); ++k) {
    if (h.times[k] > t)
      boost::numeric::odeint::integrate_adaptive(
          boost::numeric::odeint::make_controlled(1e-10, 1e-10,
                                                  boost::numeric::odeint::runge_kutta_fehlberg78<std::vector<double>>()),
          rhs, x, t, h.times[k], 0.01);
    t = h.times[k];
    EXPECT_EQ(h.areas[0][k], h.areas[1][k]) << t;
    // To 1e-5, as the undredged reduction (the relation's rounded ueq).
    EXPECT_NEAR(h.areas[0][k] / x[0], 1.0, 1e-5) << t;
  }
  const SystemEquilibriumTrack track = TrackSystemEquilibria(pair, s);
  ASSERT_EQ(track.years.size(), h.times.size());
  std::uintmax_t iterations = 100;
  const auto root = boost::math::tools::toms748_solve(
      [&](double a) { return rate(a, 10.0); }, 100.0, 1000.0,
      boost::math::tools::eps_tolerance<double>(40), iterations);
  const double a = 0.5 * (root.first + root.second);
  const std::vector<SystemEquilibrium>& last = track.equilibria.back().equilibria;
  const auto both = std::find_if(last.begin(), last.end(), [&](const SystemEquilibrium& q) {
    return std::abs(q.areas[0] / a - 1.0) < 0.1 && std::abs(q.areas[1] / a - 1.0) < 0.1;
  });
  ASSERT_NE(both, last.end());
  EXPECT_NEAR(both->areas[0] / a, 1.0, 1e-5);
  EXPECT_NEAR(both->areas[1] / a, 1.0, 1e-5);
}

}  // namespace
}  // namespace zef::study
