// The area sweep of the model: what its crossing means, its stop rule and
// no-crossing fallback, and the agreement of its two peak modes.
#include "model/sweep.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "cases.h"
#include "model/section.h"
#include "model/time_axis.h"

namespace zef {
namespace {

struct SweepRun {
  SweepResult result;
  double area[MaxSweepSteps], peakVel[MaxSweepSteps], equilVel[MaxSweepSteps];
  double velocity[SeriesLength], seaTide[SeriesLength], bayTide[SeriesLength];
};

SweepRun SweepOf(const zeftest::CaseInputs& in, PeakMode mode) {
  SweepRun run{};
  double days[SeriesLength];
  FillTimeDays(days);
  run.result = Sweep(in.Case(), in.size, days, mode, {run.area, run.peakVel, run.equilVel},
                     {run.velocity, run.seaTide, run.bayTide});
  return run;
}

bool SameBits(const double* a, const double* b, int n) {
  return std::memcmp(a, b, sizeof(double) * static_cast<std::size_t>(n)) == 0;
}

// Both modes write the same bits everywhere they write (in Full mode the
// velocity series is also written on the way; its final contents agree).
TEST(Sweep, FastAndFullModesAgreeOnEveryNamedCase) {
  for (const zeftest::NamedCase& c : zeftest::InletCases()) {
    const SweepRun fast = SweepOf(c.inputs, PeakMode::Fast);
    const SweepRun full = SweepOf(c.inputs, PeakMode::Full);
    const SweepResult& a = fast.result;
    const SweepResult& b = full.result;
    ASSERT_EQ(a.steps, b.steps) << c.name;
    EXPECT_EQ(a.crossed, b.crossed) << c.name;
    EXPECT_TRUE(SameBits(&a.crossArea, &b.crossArea, 1) && SameBits(&a.crossVel, &b.crossVel, 1) &&
                SameBits(&a.hydRadius, &b.hydRadius, 1) && SameBits(&a.ampRatio, &b.ampRatio, 1))
        << c.name;
    EXPECT_TRUE(SameBits(fast.area, full.area, a.steps)) << c.name;
    EXPECT_TRUE(SameBits(fast.peakVel, full.peakVel, a.steps)) << c.name;
    EXPECT_TRUE(SameBits(fast.equilVel, full.equilVel, a.steps)) << c.name;
    EXPECT_TRUE(SameBits(fast.velocity, full.velocity, SeriesLength)) << c.name;
    if (a.crossed) {
      EXPECT_TRUE(SameBits(fast.seaTide, full.seaTide, SeriesLength)) << c.name;
      EXPECT_TRUE(SameBits(fast.bayTide, full.bayTide, SeriesLength)) << c.name;
    }
  }
}

// Escoffier's equilibrium: at the crossing area the inlet's peak velocity is
// the equilibrium velocity of the area-prism relation, to the error of the
// straight line between the two bracketing steps (one tenth of areaScale
// apart) and of the half-hourly sampling of the peak: about 1e-3 for the
// smallest bay here, 1e-5 for the typical inlet. SI units, where the sweep
// and the evaluation at the crossing share the friction constant 8.
TEST(Sweep, AtTheCrossingThePeakIsTheEquilibriumVelocity) {
  int crossings = 0;
  for (int set = 0; set < BuiltInRelationCount; ++set) {
    for (double bayArea : {2e6, 5e6, 2e7}) {
      zeftest::CaseInputs in = zeftest::TypicalInlet();
      in.relationSet = set;
      in.bayArea = bayArea;
      const SweepRun run = SweepOf(in, PeakMode::Fast);
      if (!run.result.crossed) continue;
      ++crossings;
      const InletCase inlet = in.Case();
      const double area = run.result.crossArea;
      const double equilibrium = EquilibriumVelocity(area, inlet.period, inlet.relation);
      EXPECT_NEAR(SeriesPeak(run.velocity) / equilibrium, 1.0, 2e-3) << set << " " << bayArea;
      EXPECT_NEAR(run.result.crossVel / equilibrium, 1.0, 2e-3) << set << " " << bayArea;
      // The crossing lies between the steps that bracket it.
      int k = 1;
      while (k < run.result.steps && run.area[k] < area) ++k;
      ASSERT_LT(k, run.result.steps);
      EXPECT_GT(area, run.area[k - 1]);
    }
  }
  EXPECT_GE(crossings, 10);
}

// The sweep ends at the first step from the second on whose peak is below
// the stop velocity and not above the previous one, or after the last factor.
TEST(Sweep, StopsAtTheFirstNonRisingPeakBelowTheStopVelocity) {
  struct Case {
    const char* name;
    zeftest::CaseInputs inputs;
    int steps;
  } const cases[] = {
      {"typical SI", zeftest::TypicalInlet(), zeftest::TypicalInletSteps},
      {"English units", zeftest::EnglishInlet(), zeftest::EnglishInletSteps},
      {"all steps", zeftest::AllStepsInlet(), MaxSweepSteps},
  };
  for (const Case& c : cases) {
    const SweepRun run = SweepOf(c.inputs, PeakMode::Fast);
    ASSERT_EQ(run.result.steps, c.steps) << c.name;
    const double stop = c.inputs.Case().units.stopVelocity;
    auto stops = [&](int k) {  // 0-based step k meets the rule
      return k >= 1 && run.peakVel[k] < stop && run.peakVel[k] - run.peakVel[k - 1] <= 0.0;
    };
    for (int k = 0; k + 1 < run.result.steps; ++k) EXPECT_FALSE(stops(k)) << c.name << " " << k;
    if (c.steps < MaxSweepSteps) {
      EXPECT_TRUE(stops(c.steps - 1)) << c.name;
    }
  }
  // The last admissible factor is 19.901000296580605.
  const SweepRun all = SweepOf(zeftest::AllStepsInlet(), PeakMode::Fast);
  EXPECT_EQ(all.area[MaxSweepSteps - 1], 19.901000296580605);
  // The first step never stops the sweep, though its peak is below the stop.
  const SweepRun weak = SweepOf(zeftest::WeakTideInlet(), PeakMode::Fast);
  EXPECT_LT(weak.peakVel[0], StopVelocitySI);
  EXPECT_GE(weak.result.steps, 2);
}

// Without a crossing the sentinels, and the velocity series and hydraulic
// radius of the last step.
TEST(Sweep, WithoutACrossingKeepsTheLastStepsSeries) {
  for (const zeftest::CaseInputs& in : {zeftest::WeakTideInlet(), zeftest::NoCrossingInlet()}) {
    const SweepRun run = SweepOf(in, PeakMode::Fast);
    const SweepResult& r = run.result;
    ASSERT_FALSE(r.crossed);
    EXPECT_EQ(r.crossArea, NoCrossing);
    EXPECT_EQ(r.crossVel, NoCrossing);
    EXPECT_EQ(r.ampRatio, NoCrossing);
    const double last = run.area[r.steps - 1];
    EXPECT_EQ(r.hydRadius, last / in.perimeter);
    EXPECT_EQ(SeriesPeak(run.velocity), run.peakVel[r.steps - 1]);
  }
}

}  // namespace
}  // namespace zef
