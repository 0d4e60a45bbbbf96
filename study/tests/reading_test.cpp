// The reading of a stability diagram: which starting areas go where.
#include "study/runs/reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "study/models/harmonic/harmonic_model.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace zef::study {
namespace {

constexpr EquilibriumKind S = EquilibriumKind::Stable;
constexpr EquilibriumKind U = EquilibriumKind::Unstable;

std::vector<Equilibrium> List(std::initializer_list<std::pair<double, EquilibriumKind>> l) {
  std::vector<Equilibrium> v;
  for (const auto& [a, k] : l) v.push_back({a, 1.0, k, 0});
  return v;
}

// Where an inlet opened at `area` ends: the range that holds it.
const AreaRange& RangeOf(const std::vector<AreaRange>& ranges, double area) {
  const AreaRange* r = RangeHolding(ranges, area);
  if (r != nullptr) return *r;
  ADD_FAILURE() << "no range holds " << area;
  return ranges.front();
}

TEST(Reading, FourEquilibriaEachStableDrawsItsOwnRange) {
  const auto ranges =
      ReadEquilibria(List({{3.81, U}, {11.67, S}, {13.47, U}, {17.09, S}}), 0.1, 199, false);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(RangeOf(ranges, 2.0).fate, Fate::Closes);
  // 12 m^2 lies above the stable 11.67 but below the unstable 13.47: it
  // silts back to 11.67 and does not close.
  EXPECT_EQ(RangeOf(ranges, 12.0).fate, Fate::Settles);
  EXPECT_EQ(RangeOf(ranges, 12.0).settlesAt, 11.67);
  EXPECT_EQ(RangeOf(ranges, 5.0).settlesAt, 11.67);
  EXPECT_EQ(RangeOf(ranges, 14.0).settlesAt, 17.09);
  EXPECT_EQ(RangeOf(ranges, 150.0).settlesAt, 17.09);
  EXPECT_EQ(ReadingSentence(ranges, "m^2"),
            "an inlet smaller than 3.81 m^2 (unstable) tends to close; one between 3.81 "
            "and 13.47 m^2 settles at 11.67 m^2 (stable); one larger than 13.47 m^2 "
            "settles at 17.09 m^2 (stable)");
}

TEST(Reading, LastCrossingUnstableGrowsBeyondTheSweep) {
  const auto ranges = ReadEquilibria(List({{20.82, U}, {24.36, S}, {27.2, U}}), 0.005, 99.5, false);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(RangeOf(ranges, 10.0).fate, Fate::Closes);
  EXPECT_EQ(RangeOf(ranges, 26.0).settlesAt, 24.36);
  EXPECT_EQ(RangeOf(ranges, 50.0).fate, Fate::Grows);
  EXPECT_NE(ReadingSentence(ranges, "m^2").find("one larger than 27.2 m^2 grows beyond the "
                                                "swept range (up to 99.5 m^2)"),
            std::string::npos);
}

TEST(Reading, OneOrNoEquilibrium) {
  struct Case {
    std::vector<Equilibrium> eq;
    bool peakBelow;
    std::vector<Fate> fates;
  };
  const Case cases[] = {
      {List({{270.0, S}}), false, {Fate::Settles}},
      {List({{58.0, U}}), true, {Fate::Closes, Fate::Grows}},
      {List({{58.0, U}, {270.0, S}}), true, {Fate::Closes, Fate::Settles}},
      {{}, true, {Fate::Closes}},
      {{}, false, {Fate::Grows}},
  };
  for (const Case& c : cases) {
    const auto ranges = ReadEquilibria(c.eq, 0.1, 1990, c.peakBelow);
    ASSERT_EQ(ranges.size(), c.fates.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) EXPECT_EQ(ranges[i].fate, c.fates[i]);
    EXPECT_EQ(ranges.front().from, 0.1);
    EXPECT_EQ(ranges.back().to, 1990);
  }
  EXPECT_EQ(ReadingSentence(ReadEquilibria({}, 0.1, 250, true), "m^2"),
            "an inlet of any swept area (0.1 to 250 m^2) tends to close");
}

TEST(Reading, RangeHoldingTheEndsAndBeyond) {
  const auto ranges = ReadEquilibria(List({{58.35, U}, {270.0, S}}), 0.1, 860.1, true);
  EXPECT_EQ(RangeHolding(ranges, 0.1), &ranges[0]);
  EXPECT_EQ(RangeHolding(ranges, 58.35), &ranges[0]);  // the lower of the two that meet
  EXPECT_EQ(RangeHolding(ranges, 58.36), &ranges[1]);
  EXPECT_EQ(RangeHolding(ranges, 860.1), &ranges[1]);
  for (double outside : {0.09, 861.0, std::nan("")}) EXPECT_EQ(RangeHolding(ranges, outside), nullptr);
}

// The fate of an inlet opened at one area follows its range: toward the
// range's stable area, closed below the first unstable one, beyond the
// sweep above the last; at an equilibrium (within 0.1 %) what a small
// change either way does, which with four equilibria is not always to close.
TEST(Reading, StartSentenceReadsTheRangeOfTheArea) {
  struct Case {
    std::vector<Equilibrium> eq;
    double first, last;
    double start;
    const char* sentence;
  };
  const auto typical = List({{58.35, U}, {269.97, S}});
  const auto four = List({{3.81, U}, {11.67, S}, {13.47, U}, {17.09, S}});
  const auto unstableLast = List({{20.82, U}, {24.36, S}, {27.2, U}});
  const Case cases[] = {
      {typical, 0.1, 860.1, 40,
       "An inlet starting at 40 m^2 runs slower than its equilibrium velocity: it silts up and closes."},
      {typical, 0.1, 860.1, 150,
       "An inlet starting at 150 m^2 runs faster than its equilibrium velocity: it scours and grows "
       "to the stable 270 m^2."},
      {typical, 0.1, 860.1, 500,
       "An inlet starting at 500 m^2 runs slower than its equilibrium velocity: it silts and shrinks "
       "back to the stable 270 m^2."},
      {typical, 0.1, 860.1, 270.2,
       "An inlet of 270.2 m^2 is at the stable equilibrium (270 m^2): disturbed either way, it "
       "returns to it."},
      {typical, 0.1, 860.1, 58.4,
       "An inlet of 58.4 m^2 is at the unstable equilibrium (58.35 m^2): a little smaller, it closes; "
       "a little larger, it grows to the stable 270 m^2."},
      // 0.2 % off the unstable equilibrium: no longer at it.
      {typical, 0.1, 860.1, 58.47,
       "An inlet starting at 58.47 m^2 runs faster than its equilibrium velocity: it scours and "
       "grows to the stable 270 m^2."},
      {typical, 0.1, 860.1, 900,
       "An inlet starting at 900 m^2 lies outside the swept areas (0.1 to 860.1 m^2)."},
      {four, 0.005, 99.5, 12,
       "An inlet starting at 12 m^2 runs slower than its equilibrium velocity: it silts and shrinks "
       "back to the stable 11.67 m^2."},
      {four, 0.005, 99.5, 13.47,
       "An inlet of 13.47 m^2 is at the unstable equilibrium (13.47 m^2): a little smaller, it shrinks "
       "back to the stable 11.67 m^2; a little larger, it grows to the stable 17.09 m^2."},
      {unstableLast, 0.005, 99.5, 27.2,
       "An inlet of 27.2 m^2 is at the unstable equilibrium (27.2 m^2): a little smaller, it shrinks "
       "back to the stable 24.36 m^2; a little larger, it grows beyond the swept range (up to "
       "99.5 m^2)."},
      {unstableLast, 0.005, 99.5, 50,
       "An inlet starting at 50 m^2 runs faster than its equilibrium velocity: it scours and grows "
       "beyond the swept range (up to 99.5 m^2)."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartSentence(ReadEquilibria(c.eq, c.first, c.last, false), c.start, "m^2"), c.sentence)
        << c.start;
  const auto ranges = ReadEquilibria(typical, 0.1, 860.1, false);
  for (double bad : {0.0, -5.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(StartSentence(ranges, bad, "m^2"), "");
  EXPECT_EQ(StartSentence({}, 10.0, "m^2"), "");
}

TEST(Reading, ReadSweepTakesTheSweptEnds) {
  SweepResult r;
  EXPECT_TRUE(ReadSweep(r).empty());
  r.steps = 3;
  r.sweepArea = {0.1, 10.1, 20.1};
  r.peakVel = {0.1, 0.2, 0.3};
  r.equilVel = {1.0, 1.0, 1.0};  // the peak stays below: no crossing, it closes
  const auto ranges = ReadSweep(r);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].from, 0.1);
  EXPECT_EQ(ranges[0].to, 20.1);
  EXPECT_EQ(ranges[0].fate, Fate::Closes);
}

// The flood peak of a section of the typical inlet against its equilibrium
// velocity: > 0 where it scours.
double ScourMargin(double area) {
  CaseInputs c = testing::TypicalInlet();
  c.area = area;
  const SectionResult s = RunSection(c);
  return *std::max_element(s.velocity.begin(), s.velocity.end()) - s.equilVel;
}

TEST(Reading, NoVerdictTheSamplesCannotShow) {
  // The typical inlet's true equilibria are 58.35 m^2 (unstable) and 270
  // m^2 (stable), as a fine sweep shows. Coarse sweeps gave false verdicts:
  // at 3000 "any swept area tends to close", though a section at 200 m^2
  // scours; at 1e5 "settles at 2818 m^2", where a section silts; at 2500
  // and 1000 the unstable area 239 and 80.9 m^2; at 6000 to 10000, two or
  // three samples all below the equilibrium velocity, "tends to close".
  EXPECT_GT(ScourMargin(200), 0.2);
  EXPECT_LT(ScourMargin(2818), -0.5);
  struct Row {
    double areaScale;
    const Model& model;
    const char* says;  // in the caveat; nullptr: a verdict
  };
  const Model& linear = DefaultModel();
  const Model& harmonic = HarmonicModel();
  const Row rows[] = {
      {100, linear, nullptr},
      {300, linear, nullptr},
      {1000, linear, "rises from 0.08455 to 1.464 m/s within 1 step (1 to 101 m^2)"},
      {2500, linear, "(e.g. --set areaScale=200)"},
      {3000, linear,
       "rises from 0.1757 to 0.959 m/s within 1 step (3 to 303 m^2), so equilibria there "
       "may be missed or misplaced; no verdict. Sweep again with a smaller areaScale (e.g. "
       "--set areaScale=300)"},
      {6000, linear, "rises from 0 at no area (no area, no flow) to 0.4653 m/s at 606 m^2 "
                     "within 2 steps"},
      {8000, linear, "to 0.3488 m/s at 808 m^2 within 2 steps"},
      {10000, linear, "to 0.3895 m/s at 10 m^2 within 1 step, a rise no sample shows, so "
                      "equilibria there may be missed; no verdict. Sweep again with a smaller "
                      "areaScale (e.g. --set areaScale=100)"},
      {10000, harmonic, "a rise no sample shows"},
      {1e5, linear, "falls from 1.46 to 0.02791 m/s within 1 step (100 to 10100 m^2)"},
  };
  for (const Row& row : rows) {
    CaseInputs c = testing::TypicalInlet();
    c.areaScale = row.areaScale;
    const SweepResult r = RunSweep(c, row.model);
    const Reading reading = ReadResult(c, r, row.model);
    if (row.says == nullptr) {
      EXPECT_TRUE(reading.resolved) << row.areaScale;
      EXPECT_EQ(reading.verdict, ReadingSentence(ReadSweep(r), "m^2"));
      EXPECT_NEAR(LargestStableArea(reading), 269.96, 0.01) << row.areaScale;
      continue;
    }
    EXPECT_FALSE(reading.resolved);
    EXPECT_TRUE(reading.ranges.empty());
    EXPECT_TRUE(std::isnan(LargestStableArea(reading)));
    EXPECT_EQ(reading.verdict.rfind("the samples cannot show the curve: ", 0), 0u)
        << reading.verdict;
    EXPECT_NE(reading.verdict.find(row.says), std::string::npos)
        << row.areaScale << ": " << reading.verdict;
    // The areaScale suggested is one whose own sweep resolves the curves.
    ASSERT_TRUE(std::isfinite(reading.checkedScale)) << row.areaScale;
    c.areaScale = reading.checkedScale;
    EXPECT_TRUE(ReadResult(c, RunSweep(c, row.model), row.model).resolved) << row.areaScale;
  }
  // In feet the same inlet: 10000 m^2 is 107600 ft^2.
  CaseInputs feet = testing::TypicalEnglishInlet();
  for (double scale : {64560.0, 107600.0}) {
    feet.areaScale = scale;
    EXPECT_FALSE(ReadResult(feet, RunSweep(feet), DefaultModel()).resolved) << scale;
  }
}

TEST(Reading, APairOfCrossingsMayHideBetweenSamples) {
  // The largest sample is 0.05 below the equilibrium velocity, and the
  // curve moves 0.3 per step about it: its top may reach above.
  SweepResult r;
  r.steps = 9;
  r.sweepArea = {1, 11, 21, 31, 41, 51, 61, 71, 81};
  r.peakVel = {0.1, 0.3, 0.5, 0.7, 0.95, 0.65, 0.45, 0.3, 0.2};
  r.equilVel.fill(1.0);
  EXPECT_NE(SweepReading(r, "m^2", "m/s")
                .find("the peak velocity at 41 m^2, 0.95 m/s, is below the equilibrium "
                      "velocity (1 m/s) by less than the gap changes over one step"),
            std::string::npos);
  // Well below it, the curve cannot reach it: the inlet closes.
  r.equilVel.fill(2.0);
  EXPECT_EQ(SamplesCaveat(r, "m^2", "m/s"), "");
  EXPECT_NE(SweepReading(r, "m^2", "m/s").find("tends to close"), std::string::npos);
  // A curve still rising at the last step has no fall to judge.
  r.steps = 6;
  r.peakVel = {0.1, 0.4, 0.7, 1.0, 1.3, 1.5};
  r.equilVel.fill(1.0);
  EXPECT_EQ(SamplesCaveat(r, "m^2", "m/s"), "");
}

TEST(Reading, APairIsLookedForWhereTheCurvesComeClosest) {
  // relationSet 3 at manningN 0.1129: at areaScale 300 no sample is above
  // the equilibrium velocity, and the largest (at 90.3 m^2) is far below
  // it; the curves come closest at 270.3 m^2, 0.00016 m/s apart. A finer
  // sweep finds the pair there, checked by a section between them that
  // scours.
  CaseInputs c = testing::TypicalInlet();
  c.relationSet = 3;
  c.manningN = 0.1129;
  c.areaScale = 300;
  const Reading coarse = ReadResult(c, RunSweep(c), DefaultModel());
  EXPECT_FALSE(coarse.resolved);
  EXPECT_NE(coarse.verdict.find("the peak velocity at 270.3 m^2, 0.7532 m/s, is below the "
                                "equilibrium velocity (0.7534 m/s)"),
            std::string::npos)
      << coarse.verdict;
  for (double scale : {30.0, 100.0}) {
    c.areaScale = scale;
    const Reading fine = ReadResult(c, RunSweep(c), DefaultModel());
    ASSERT_TRUE(fine.resolved) << scale;
    ASSERT_EQ(fine.ranges.size(), 2u) << fine.verdict;
    EXPECT_NEAR(fine.ranges[0].to, 257.88, 0.01);
    EXPECT_NEAR(fine.ranges[1].settlesAt, 266.78, 0.01);
  }
  CaseInputs at = c;
  at.area = 262;
  const SectionResult s = RunSection(at);
  EXPECT_GT(*std::max_element(s.velocity.begin(), s.velocity.end()), s.equilVel);
}

}  // namespace
}  // namespace zef::study
