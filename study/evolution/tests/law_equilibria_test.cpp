// The equilibria of the law as run against closed forms and a brute-force
// scan: a stand-in model whose ratio uhat / ueq is a hump with known roots,
// folds and slopes; the typical inlet dredged every year, where the history
// settles; the same inlet under trends, where the stable equilibrium goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "study/evolution/history.h"
#include "study/evolution/law_equilibria.h"
#include "study/evolution/tests/evolution_fixture.h"

namespace zef::study {
namespace {

using testing::TypicalEvolution;

// uhat / ueq = beta 4 s / (1 + s)^2, s = A / A0, beta = bayArea / B0: rising
// then falling with area, the largest ratio beta at A0. With p and the
// dredging V the law is zero where the ratio is c = (1 - V / M)^(1/p):
//   s^2 + (2 - 4 beta / c) s + 1 = 0,
// two roots while beta > c (the smaller unstable, the larger stable), none
// once the bay's trend takes beta below c.
class Hump final : public Model {
 public:
  Hump(double a0, double b0) : a0_(a0), b0_(b0) {}
  double Ratio(const CaseInputs& in, double area) const {
    const double s = area / a0_;
    return in.bayArea / b0_ * 4.0 * s / ((1.0 + s) * (1.0 + s));
  }
  const char* Name() const override { return "hump"; }
  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion) const override {
    return {Ratio(in, area), 1.0};
  }
  SectionResult Section(const CaseInputs& in) const override {
    SectionResult r;
    r.model = Name();
    r.equilVel = 1.0;
    r.areaOut = in.area;
    return r;
  }
  SweepResult Sweep(const CaseInputs& in) const override {
    return testing::StandInSweep(Name(), in, [&](double a) { return Ratio(in, a); },
                                 [](double) { return 1.0; });
  }

 private:
  double a0_, b0_;
};

struct Roots {
  double unstable, stable;
};
Roots HumpRoots(double a0, double beta, double c) {
  const double b = 2.0 - 4.0 * beta / c;
  const double d = std::sqrt(b * b / 4.0 - 1.0);
  return {a0 * (-b / 2.0 - d), a0 * (-b / 2.0 + d)};
}

EvolutionCase HumpCase(double years) {
  EvolutionCase c;
  c.inputs = testing::FollowingCase();  // bayArea 5e6, L 500, areaScale 100
  c.settings.littoralDrift = 1e5;
  c.settings.years = years;
  c.settings.startArea = 1000.0;
  return c;
}

TEST(LawEquilibria, HumpRootsSlopesAndTheFoldYearInClosedForm) {
  // A0 = 5000 m^2 puts the stable root (near 2e4) past the sweep's range
  // (up to 1990 m^2): found on the law all the same.
  const double a0 = 5000.0, b0 = 4e6;
  const Hump model(a0, b0);
  struct Row {
    double perYear, trend;
  };
  for (const Row row : {Row{0.0, 0.0}, Row{2e4, 0.0}, Row{0.0, -2e4}, Row{2e4, -2e4}}) {
    EvolutionCase c = HumpCase(80.0);
    c.settings.dredgeVolumePerYear = row.perYear;
    c.settings.bayAreaTrend = row.trend;
    const EvolutionPlan plan = PlanEvolution(c, model, Criterion::Flood);
    const double cr = std::cbrt(1.0 - row.perYear / 1e5);
    const Roots r = HumpRoots(a0, 5e6 / b0, cr);
    ASSERT_EQ(plan.equilibria.size(), 2u) << row.perYear;
    EXPECT_EQ(plan.equilibria[0].kind, EquilibriumKind::Unstable);
    EXPECT_EQ(plan.equilibria[1].kind, EquilibriumKind::Stable);
    EXPECT_NEAR(plan.equilibria[0].area / r.unstable, 1.0, 1e-10);
    EXPECT_NEAR(plan.equilibria[1].area / r.stable, 1.0, 1e-10);
    // lambda = (M / L) p ratio^(p-1) d ratio / dA at the root.
    for (std::size_t k = 0; k < 2; ++k) {
      const double s = plan.equilibria[k].area / a0;
      const double slope = 5e6 / b0 * 4.0 * (1.0 - s) / std::pow(1.0 + s, 3) / a0;
      const double lambda = 1e5 / 500.0 * 3.0 * cr * cr * slope;
      EXPECT_NEAR(plan.equilibria[k].eigenvalue / lambda, 1.0, 1e-7) << k;
    }
    if (row.trend == 0.0) {
      EXPECT_FALSE(plan.track.stableLost);
      continue;
    }
    // beta (t) = c at bayArea = B0 c.
    const double fold = (b0 * cr - 5e6) / row.trend;
    ASSERT_TRUE(plan.track.stableLost);
    EXPECT_TRUE(plan.track.lossRefined);
    EXPECT_NEAR(*plan.track.stableLost, fold, 1e-6) << row.perYear;
    // Where they met: the double root, s = 1.
    EXPECT_NEAR(plan.track.lostArea / a0, 1.0, 1e-3) << row.perYear;
    // The equilibria through time follow the closed form until then.
    for (const LawEquilibria& y : plan.track.years) {
      if (y.year >= fold) {
        EXPECT_EQ(GoverningStable(y), nullptr) << y.year;
        continue;
      }
      const Roots ry = HumpRoots(a0, (5e6 + row.trend * y.year) / b0, cr);
      ASSERT_NE(GoverningStable(y), nullptr) << y.year;
      if (fold - y.year > 1.0) {
        EXPECT_NEAR(GoverningStable(y)->area / ry.stable, 1.0, 1e-9) << y.year;
        EXPECT_NEAR(ClosureThreshold(y)->area / ry.unstable, 1.0, 1e-9) << y.year;
      }
    }
  }
}

TEST(LawEquilibria, DredgedEveryYearTheHistorySettlesAtTheDredgedLawsRoot) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 40\ndredgeVolumePerYear = 2e4\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  // The start: the inlet before the plan, at the undredged stable area.
  EXPECT_NEAR(plan.startArea, 269.964, 1e-3);
  ASSERT_EQ(plan.equilibria.size(), 2u);
  EXPECT_NEAR(plan.equilibria[0].area, 51.227, 1e-3);
  EXPECT_NEAR(plan.equilibria[1].area, 291.656, 1e-3);
  const History h = RunHistory(plan, {}, false);
  EXPECT_NEAR(h.points.back().area / plan.equilibria[1].area, 1.0, 1e-7);
}

TEST(LawEquilibria, FoundBeyondTheSweepsRangeWhateverTheAreaScale) {
  const EvolutionCase ref =
      TypicalEvolution("[evolution]\nlittoralDrift = 1e5\nyears = 5\n");
  const EvolutionPlan a = PlanEvolution(ref, LinearModel(), Criterion::Flood);
  EvolutionCase small = ref;
  small.inputs.areaScale = 5.0;  // the sweep ends near 100 m^2
  const EvolutionPlan b = PlanEvolution(small, LinearModel(), Criterion::Flood);
  ASSERT_EQ(a.equilibria.size(), 2u);
  ASSERT_EQ(b.equilibria.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k)
    EXPECT_NEAR(b.equilibria[k].area / a.equilibria[k].area, 1.0, 1e-9);
  EXPECT_EQ(b.startArea, b.equilibria[1].area);
}

TEST(LawEquilibria, UnderTrendsTheStableEquilibriumIsLostWhereTheRateStaysNegative) {
  const EvolutionCase c = TypicalEvolution(
      "[evolution]\nlittoralDrift = 1e5\nyears = 50\nstartArea = 270\ntideAmpTrend = -0.005\n"
      "bayAreaTrend = -5e4\nchannelLengthTrend = 5\n");
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  ASSERT_TRUE(plan.track.stableLost);
  const double lost = *plan.track.stableLost;
  EXPECT_GT(lost, 21.0);
  EXPECT_LT(lost, 22.0);
  // A scan of the rate itself, every 0.05 % of the area from 10 to 500
  // m^2: positive somewhere (a stable root above it) just before, nowhere
  // just after.
  auto largest = [&](double year) {
    double m = -HUGE_VAL;
    for (double a = 10.0; a < 500.0; a *= 1.0005) m = std::max(m, plan.law.RateAsRun(year, a));
    return m;
  };
  EXPECT_GT(largest(lost - 2e-3), 0.0);
  EXPECT_LT(largest(lost + 2e-3), 0.0);
}

}  // namespace
}  // namespace zef::study
