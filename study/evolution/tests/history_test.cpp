// Histories of the area against what does not share their code: a
// fixed-step RK4 of the law over ZefCalib's sections, a closed-form ratio
// integrated by quadrature, the linearisation's e-folding time, the
// stability diagram's reading of events, and a jump of ZefCalib's peak
// found by bisection with the time to reach it by quadrature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <boost/math/quadrature/gauss_kronrod.hpp>

#include "study/evolution/history.h"
#include "study/evolution/tests/evolution_fixture.h"
#include "study/models/velocity_peaks.h"
#include "zefcalc.h"

namespace zef::study {
namespace {

using testing::TypicalEvolution;

const char* const kDoneWhen =
    "[evolution]\nlittoralDrift = 1e5\ntransportExponent = 3\nstartArea = 100\nyears = 50\n"
    "outputStep = 1\n";

// dA/dt of the law from ZefCalib's own section at A (its flood peak and
// equilibrium velocity), in m^2/year.
double ZefCalibRate(const CaseInputs& in, double area, double drift, double p) {
  double tideAmp = in.tideAmp, tideAmp2 = in.tideAmp2, a = area, bayArea = in.bayArea;
  double lossEntry = in.lossEntry, lossExit = in.lossExit, length = in.channelLength;
  double n = in.manningN, period = in.period, perimeter = in.perimeter;
  double prismCoef = in.prismCoef, prismExp = in.prismExp;
  std::int32_t unitSystem = in.unitSystem, relationSet = in.relationSet;
  double hydRadius = 0, ampRatio = 0, equilVel = 0, areaOut = 0;
  double sea[ZEFCALC_SERIES_LENGTH], bay[ZEFCALC_SERIES_LENGTH], time[ZEFCALC_SERIES_LENGTH],
      velocity[ZEFCALC_SERIES_LENGTH];
  ZefCalib(&tideAmp, &tideAmp2, &a, &bayArea, &lossEntry, &lossExit, &length, &n, &hydRadius,
           &period, &unitSystem, &relationSet, sea, bay, time, &perimeter, &ampRatio, velocity,
           &equilVel, &areaOut, &prismCoef, &prismExp);
  double peak = velocity[0];
  for (double v : velocity) peak = std::max(peak, v);
  return drift / in.channelLength * (std::pow(peak / equilVel, p) - 1.0);
}

TEST(History, TypicalInletAgreesWithFixedStepRk4OverZefCalib) {
  const EvolutionCase c = TypicalEvolution(kDoneWhen);
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  ASSERT_EQ(h.points.size(), 51u);
  EXPECT_FALSE(h.closureYear);
  // RK4 with a step of 1/200 year, the law's time scale being ~0.3 year.
  const double step = 1.0 / 200.0;
  double a = 100.0;
  std::vector<double> rk4(21, 0.0);
  rk4[0] = a;
  for (int k = 1; k <= 20 * 200; ++k) {
    auto f = [&](double x) { return ZefCalibRate(c.inputs, x, 1e5, 3.0); };
    const double k1 = f(a), k2 = f(a + 0.5 * step * k1), k3 = f(a + 0.5 * step * k2),
                 k4 = f(a + step * k3);
    a += step / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
    if (k % 200 == 0) rk4[static_cast<std::size_t>(k / 200)] = a;
  }
  for (int year : {1, 5, 20}) {
    const double got = h.points[static_cast<std::size_t>(year)].area;
    EXPECT_NEAR(got / rk4[static_cast<std::size_t>(year)], 1.0, 1e-4) << "year " << year;
  }
  // It approaches the stable equilibrium, near the library's crossing (270).
  ASSERT_FALSE(plan.equilibria.empty());
  const LawEquilibrium& stable = plan.equilibria.back();
  EXPECT_EQ(stable.kind, EquilibriumKind::Stable);
  EXPECT_NEAR(stable.area, plan.sweep.crossArea, 0.01 * plan.sweep.crossArea);
  EXPECT_NEAR(stable.area, 270.0, 3.0);
  EXPECT_NEAR(h.points.back().area / stable.area, 1.0, 1e-6);
}

TEST(History, ConvergesWithTheTolerance) {
  const EvolutionCase c = TypicalEvolution(kDoneWhen);
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const History coarse = RunHistory(plan, {}, false);
  const History fine = RunHistory(plan, {}, false, 1e-12);
  for (std::size_t k = 0; k < coarse.points.size(); ++k)
    EXPECT_NEAR(coarse.points[k].area / fine.points[k].area, 1.0, 1e-8) << k;
}

TEST(History, ClosedFormRatioAgainstQuadratureAndEigenvalue) {
  const testing::BayFollowsSea model;
  EvolutionCase c;
  c.inputs = testing::FollowingCase();
  c.settings.littoralDrift = 2e5;
  c.settings.startArea = 60.0;
  c.settings.years = 10.0;
  c.settings.outputStep = 0.5;
  const EvolutionPlan plan = PlanEvolution(c, model, Criterion::Flood);
  const double star = c.inputs.prismCoef * std::pow(2.0 * 0.5 * 5e6, 0.9);
  ASSERT_EQ(plan.equilibria.size(), 1u);
  EXPECT_NEAR(plan.equilibria[0].area / star, 1.0, 1e-10);
  // lambda = (M / L) p d(A*/A)^(1/m) / dA = -(M / L) (p / m) / A*.
  const double lambda = -2e5 / 500.0 * (3.0 / 0.9) / star;
  EXPECT_NEAR(plan.equilibria[0].eigenvalue / lambda, 1.0, 1e-7);
  const History h = RunHistory(plan);
  // t(A) = integral of dA / f(A) from the start, f the law in closed form.
  auto inverse = [&](double a) {
    return 1.0 / (2e5 / 500.0 * (std::pow(star / a, 3.0 / 0.9) - 1.0));
  };
  // The error in time times the rate is the error in area: within 1e-8 of
  // the area (near A*, where t(A) grows without bound, only that is
  // defined).
  for (std::size_t k = 1; k < h.points.size(); ++k) {
    const double a = h.points[k].area;
    const double years = boost::math::quadrature::gauss_kronrod<double, 31>::integrate(
        inverse, 60.0, a, 15, 1e-14);
    EXPECT_LT(std::fabs(years - h.points[k].time) / inverse(a), 1e-8 * a) << k;
  }
  EXPECT_NEAR(h.points.back().area / star, 1.0, 1e-9);
}

TEST(History, EFoldingTimeOfRecoveryIsTheLinearisations) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 3\noutputStep = 0.001\n");
  EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const LawEquilibrium stable = plan.equilibria.back();
  ASSERT_LT(stable.eigenvalue, 0.0);
  EXPECT_NEAR(stable.timeScale, -1.0 / stable.eigenvalue, 1e-12);
  // A disturbance of 1e-4 decays to 1/e of itself in the e-folding time.
  const double d0 = 1e-4 * stable.area;
  plan.startArea = stable.area + d0;
  const History h = RunHistory(plan, {}, false);
  std::size_t k = 0;
  while (k + 1 < h.points.size() && h.points[k + 1].area - stable.area > d0 / M_E) ++k;
  ASSERT_LT(k + 1, h.points.size());
  // Linear between the two reported years around it.
  const double y0 = h.points[k].area - stable.area, y1 = h.points[k + 1].area - stable.area;
  const double t = h.points[k].time + (y0 - d0 / M_E) / (y0 - y1) * 0.001;
  EXPECT_NEAR(t / stable.timeScale, 1.0, 2e-3);
}

// examples/last_crossing_unstable.toml: the library's flood peak jumps
// from above the equilibrium velocity to below it at about 24.16 m^2 (its
// lag turning by 180 degrees), between the unstable 20.82 and 27.20 m^2;
// at M 1e5 m^3/year the law brings the area to that jump within the year.
TEST(History, HeldAtAJumpOfThePeakThatBothSidesDriveItTo) {
  const std::string tables = "[evolution]\nlittoralDrift = 1e5\nyears = 1\nstartArea = 25\n";
  std::vector<std::string> errors;
  const std::optional<EvolutionCase> c = ReadEvolutionText(
      testing::ExampleText("last_crossing_unstable.toml") + "\n" + tables, "jump", {}, errors);
  ASSERT_TRUE(c) << (errors.empty() ? "" : errors.front());
  // The jump on ZefCalib's own sections, by bisection: the law scours
  // below it and silts above it, by some m^2/year on each side.
  auto rate = [&](double a) { return ZefCalibRate(c->inputs, a, 1e5, 3.0); };
  double lo = 24.0, hi = 24.5;
  ASSERT_GT(rate(lo), 0.0);
  ASSERT_LT(rate(hi), 0.0);
  for (int k = 0; k < 60; ++k) (rate(0.5 * (lo + hi)) > 0.0 ? lo : hi) = 0.5 * (lo + hi);
  EXPECT_GT(rate(lo), 10.0);
  EXPECT_LT(rate(hi), -4.0);
  EvolutionPlan plan = PlanEvolution(*c, LinearModel(), Criterion::Flood);
  // No root of the law there; the sweep's stable equilibrium is the same
  // jump, found on the sweep's curves by the same rule (its chord between
  // the samples about it crossed within a step, 0.1 areaScale, of it).
  for (const LawEquilibrium& e : plan.equilibria) EXPECT_GT(std::fabs(e.area - lo), 1.0);
  const auto stable = std::find_if(plan.sweep.equilibria.begin(), plan.sweep.equilibria.end(),
                                   [](const Equilibrium& q) { return q.kind == EquilibriumKind::Stable; });
  ASSERT_NE(stable, plan.sweep.equilibria.end());
  EXPECT_LT(std::fabs(stable->area - lo), 0.1 * c->inputs.areaScale);
  EXPECT_TRUE(stable->jump);
  EXPECT_NEAR(stable->refinedArea, lo, 0x1p-33 * lo);
  // From above it silts to the jump, from below it scours up to it: held
  // there from the year the quadrature of dA / rate gives.
  for (double start : {25.0, 22.5}) {
    plan.startArea = start;
    const History h = RunHistory(plan);
    ASSERT_EQ(h.heldAtJump.size(), 1u) << start;
    EXPECT_NEAR(h.heldAtJump[0].area, lo, 1e-9 * lo) << start;
    EXPECT_EQ(h.points.back().area, h.heldAtJump[0].area) << start;
    const double years = boost::math::quadrature::gauss_kronrod<double, 31>::integrate(
        [&](double a) { return 1.0 / rate(a); }, start, lo, 15, 1e-12);
    EXPECT_NEAR(h.heldAtJump[0].year / years, 1.0, 1e-6) << start;
    // Each reported year before it on the way, after it at the jump.
    for (const HistoryPoint& p : h.points) {
      if (p.time < h.heldAtJump[0].year)
        EXPECT_GT((p.area - lo) * (start - lo), 0.0) << start << " " << p.time;
      else
        EXPECT_EQ(p.area, h.heldAtJump[0].area) << start << " " << p.time;
    }
  }
}

TEST(History, StartedAtAnEquilibriumStaysThere) {
  const EvolutionCase c =
      TypicalEvolution("[evolution]\nlittoralDrift = 1e5\nyears = 50\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  EXPECT_EQ(plan.startArea, plan.equilibria.back().area);  // the default start
  const History h = RunHistory(plan);
  for (const HistoryPoint& p : h.points)
    EXPECT_NEAR(p.area / plan.startArea, 1.0, 1e-9) << p.time;
}

TEST(History, EventsBelowTheUnstableEquilibriumCloseAboveRecover) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 30\n");
  EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  ASSERT_EQ(plan.equilibria.size(), 2u);
  const LawEquilibrium unstable = plan.equilibria.front();
  ASSERT_EQ(unstable.kind, EquilibriumKind::Unstable);
  const double stable = plan.equilibria.back().area;
  const double length = c.inputs.channelLength;
  for (double factor : {0.95, 1.05}) {
    EvolutionEvent e;
    e.year = 2.0;
    e.volume = (stable - factor * unstable.area) * length;  // leaves factor A_u
    plan.events = {e};
    const History h = RunHistory(plan);
    if (factor < 1.0) {
      ASSERT_TRUE(h.closureYear) << factor;
      EXPECT_GT(*h.closureYear, 2.0);
      EXPECT_TRUE(h.points.back().closed);
      EXPECT_EQ(h.points.back().area, 0.0);
    } else {
      EXPECT_FALSE(h.closureYear);
      EXPECT_NEAR(h.points.back().area / stable, 1.0, 1e-6);
    }
  }
}

// A history drawn at DrawingTimes shows a deposit as a jump of V / L at its
// year, not as a slope from the report before it.
TEST(History, DrawingTimesShowAnEventAsItsJump) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 20\noutputStep = 1\nstartArea = 270\n");
  EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  EvolutionEvent e;
  e.year = 10.0;
  e.volume = 5e4;
  plan.events = {e};
  plan.times = DrawingTimes(plan, 40);
  ASSERT_TRUE(std::is_sorted(plan.times.begin(), plan.times.end()));
  EXPECT_EQ(plan.times.front(), 0.0);
  EXPECT_EQ(plan.times.back(), 20.0);
  const History h = RunHistory(plan, {}, false);
  ASSERT_EQ(h.points.size(), plan.times.size());
  std::size_t at = 0;
  while (h.points[at].time < e.year) ++at;
  ASSERT_GT(at, 0u);
  EXPECT_EQ(h.points[at].time, e.year);
  EXPECT_NEAR(h.points[at - 1].area - h.points[at].area, e.volume / c.inputs.channelLength,
              1e-6 * e.volume / c.inputs.channelLength);
}

TEST(History, DredgingHoldsTheAreaAndCountsTheVolume) {
  // Started at the stable area, dredged to keep 400 m^2: held there from
  // the start, the volume is L times the law's silting at 400 every year.
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 10\ndredgeToArea = 400\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  const History h = RunHistory(plan);
  const double silting = -plan.law.At(0.0, 400.0).rate * c.inputs.channelLength;
  ASSERT_GT(silting, 0.0);
  const double firstFill = (400.0 - plan.startArea) * c.inputs.channelLength;
  for (const HistoryPoint& p : h.points) {
    EXPECT_EQ(p.area, 400.0);
    EXPECT_NEAR(p.volumeDredged, firstFill + silting * p.time, 1e-9 * (firstFill + silting * 10));
  }
  // A fixed volume a year instead: the law with V / L added.
  const EvolutionCase v = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 40\ndredgeVolumePerYear = 5e4\n");
  const History hv = RunHistory(PlanEvolution(v, LinearModel(), Criterion::Flood));
  EXPECT_NEAR(hv.volumeDredged, 5e4 * 40, 1e-6);
  EXPECT_GT(hv.points.back().area, plan.startArea);  // less silting: larger
}

// A deposit larger than the channel holds fills it and no more: dredged
// back to 200 m^2 it costs 200 m^2 over the 500 m channel, and the note
// says so. An event after closure is not applied, and is listed.
TEST(History, DepositsFillTheChannelAndEventsAfterClosureAreListed) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 20\nstartArea = 269.95\ndredgeToArea = 200\n"
      "[[event]]\nyear = 5\nvolume = 2e5\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  ASSERT_GT(plan.law.At(0.0, 200.0).rate, 0.0);  // scours from 200: dredged once
  const History h = RunHistory(plan);
  EXPECT_NEAR(h.volumeDredged, 200.0 * 500.0, 1e-9 * 1e5);
  ASSERT_EQ(h.overfilled.size(), 1u);
  EXPECT_NEAR(h.overfilled[0].area, 269.95, 0.1);
  EXPECT_TRUE(h.unapplied.empty());

  const EvolutionCase closing = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 20\n"
      "[[event]]\nyear = 5\ntoArea = 200\n[[event]]\nyear = 2\ntoArea = 30\n");
  const History hc = RunHistory(PlanEvolution(closing, LinearModel(), Criterion::Flood));
  ASSERT_TRUE(hc.closureYear);
  EXPECT_GT(*hc.closureYear, 2.0);
  EXPECT_LT(*hc.closureYear, 5.0);
  ASSERT_EQ(hc.unapplied.size(), 1u);
  EXPECT_EQ(hc.unapplied[0].year, 5.0);
  EXPECT_EQ(hc.points.back().area, 0.0);
}

}  // namespace
}  // namespace zef::study
