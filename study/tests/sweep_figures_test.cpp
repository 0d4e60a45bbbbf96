// What the tools print beside the library's figures: the relation sets, why
// a sweep ended, the flood and ebb peaks, and the warnings about inputs.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "study/models/library.h"
#include "study/case/case_parse.h"
#include "study/case/case_warnings.h"
#include "study/runs/sweep_warnings.h"
#include "study/case/relations.h"
#include "study/runs/run.h"
#include "study/runs/sweep_end.h"
#include "study/models/velocity_peaks.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

// The study's table of relations is the library's: each coefficient is the
// single-precision value of the printed decimal, each inverse exponent the
// single-precision quotient 1/m, as the model's constants hold them.
TEST(Relations, TheTablePrintedIsTheLibrarys) {
  ASSERT_EQ(BuiltInRelationSets().size(), static_cast<std::size_t>(zef::BuiltInRelationCount));
  for (const BuiltInRelation& r : BuiltInRelationSets()) {
    SCOPED_TRACE(r.set);
    const zef::PrismRelation& lib = zef::BuiltInRelations[r.set];
    EXPECT_EQ(static_cast<double>(static_cast<float>(r.coefSI)), lib.coefSI);
    EXPECT_EQ(static_cast<double>(static_cast<float>(r.coefEnglish)), lib.coefEnglish);
    EXPECT_EQ(static_cast<double>(1.0f / static_cast<float>(r.exponent)), lib.invExponent);
  }
  EXPECT_EQ(StopVelocity(1), zef::StopVelocitySI);
  EXPECT_EQ(StopVelocity(0), zef::StopVelocityEnglish);

  EXPECT_EQ(RelationName(0, 1, 0, 0), "Jarrett 1976, all inlets, Atlantic coast: A = 3.039e-5 P^1.05");
  EXPECT_EQ(RelationName(2, 0, 0, 0), "Jarrett 1976, all inlets, Pacific coast: A = 1.19e-4 P^0.91");
  EXPECT_EQ(RelationName(3, 1, 0, 0), "A = 7.489e-4 P^0.86");
  EXPECT_EQ(RelationName(9, 1, 1e-4, 0.9), "custom: A = prismCoef P^prismExp = 1e-4 P^0.9");
  const std::string help = RelationSetsHelp();
  EXPECT_NE(help.find("  1  c = 9.311e-4 (SI), 5.02e-4 (English), m = 0.84: Jarrett 1976, "
                      "all inlets, Gulf coast\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  3  c = 7.489e-4 (SI), 3.76e-4 (English), m = 0.86\n"), std::string::npos);
}

TEST(SweepEnd, StopRuleOrTheEndOfTheRange) {
  const SweepResult typical = RunSweep(TypicalInlet());
  SweepEnd end = HowSweepEnded(1, typical);
  EXPECT_EQ(end.reason, SweepEndReason::StopVelocity);
  EXPECT_EQ(end.step, 87);
  EXPECT_LT(end.peak, 0.33000001311302185);
  EXPECT_LE(end.peak, typical.peakVel[85]);
  EXPECT_EQ(SweepEndSentence(end, 1),
            "stopped at step 87: the peak velocity (0.3277 m/s) has fallen below the stop "
            "velocity (0.33 m/s) and stopped rising");

  // A large bay keeps the peak above the stop velocity: all 200 steps.
  CaseInputs big = TypicalInlet();
  big.bayArea = 5e8;
  const SweepResult full = RunSweep(big);
  ASSERT_EQ(full.steps, 200);
  end = HowSweepEnded(1, full);
  EXPECT_EQ(end.reason, SweepEndReason::SweepLimit);
  EXPECT_EQ(SweepEndSentence(end, 1),
            "ran all 200 steps, to the end of the swept range (19.9 x areaScale)");
  // On the last step the stop rule and the end of the range may agree; the
  // rule is what ended it.
  SweepResult both = full;
  both.peakVel[199] = 0.1;
  EXPECT_EQ(HowSweepEnded(1, both).reason, SweepEndReason::StopVelocity);
}

// Without the second constituent the velocity is a cosine of amplitude
// a0 r w Ab / A: both peaks are samples of it, so neither is above that
// amplitude, and with 24.8 samples a period neither is more than
// 1 - cos(pi / 24.8), 0.8 %, below it.
TEST(VelocityPeaks, FloodAndEbbOfAPureCosine) {
  CaseInputs c = TypicalInlet();
  c.tideAmp2 = 0.0;
  const SectionResult r = RunSection(c);
  const double omega = 6.2831854820251465 / c.period;
  const double amplitude = c.tideAmp * r.ampRatio * omega * c.bayArea / c.area;
  const std::optional<double> flood = FloodPeak(r.velocity);
  const std::optional<double> ebb = EbbPeak(r.velocity);
  ASSERT_TRUE(flood.has_value());
  ASSERT_TRUE(ebb.has_value());
  for (double peak : {*flood, *ebb}) {
    EXPECT_LE(peak, amplitude * (1 + 1e-12));
    EXPECT_GE(peak, amplitude * std::cos(3.141592653589793 / 24.84));
  }
  // The flood peak is the library's own (SeriesPeak) to the bit.
  EXPECT_EQ(*flood, zef::SeriesPeak(r.velocity.data()));
}

// The one policy for NaN and for a flow that never turns, by series: NaN
// anywhere makes both peaks NaN; a flow that never runs one way has no peak
// that way (0 by PeakOrZero); the larger of a NaN is NaN.
TEST(VelocityPeaks, NaNAndOneWayFlow) {
  const double nan = std::nan("");
  struct Row {
    const char* what;
    std::vector<std::pair<std::size_t, double>> samples;  // over a series of 0.5
    double fill;
    std::optional<double> flood, ebb;  // NaN written as nan
  };
  for (const Row& row : std::vector<Row>{
           {"floods only", {{3, 0.7}}, 0.5, 0.7, std::nullopt},
           {"ebbs only", {{5, -0.9}}, -0.5, std::nullopt, 0.9},
           {"both ways", {{0, -0.2}, {40, 1.25}, {60, -1.5}}, 0.0, 1.25, 1.5},
           {"still water", {}, 0.0, std::nullopt, std::nullopt},
           {"NaN first", {{0, nan}, {40, 1.0}, {60, -1.0}}, 0.0, nan, nan},
           {"NaN later", {{40, 1.0}, {60, -1.0}, {96, nan}}, 0.0, nan, nan}}) {
    SCOPED_TRACE(row.what);
    Series v{};
    v.fill(row.fill);
    for (const auto& [i, x] : row.samples) v[i] = x;
    const auto same = [](const std::optional<double>& got, const std::optional<double>& want) {
      ASSERT_EQ(got.has_value(), want.has_value());
      if (want && std::isnan(*want)) {
        EXPECT_TRUE(std::isnan(*got));
      } else if (want) {
        EXPECT_EQ(*got, *want);
      }
    };
    same(FloodPeak(v), row.flood);
    same(EbbPeak(v), row.ebb);
    if (!row.flood) {
      EXPECT_EQ(PeakOrZero(FloodPeak(v)), 0.0);
    }
  }
  EXPECT_TRUE(std::isnan(LargerPeak(nan, 1.0)));
  EXPECT_TRUE(std::isnan(LargerPeak(1.0, nan)));
  EXPECT_EQ(LargerPeak(0.5, 0.75), 0.75);
}

// A half-circle of radius 10 has the area 50 pi and the wetted perimeter
// 10 pi, the least any cross-section of that area has.
TEST(CaseWarnings, PerimeterAndIgnoredCoefficients) {
  const double pi = 3.141592653589793;
  CaseInputs c = TypicalInlet();
  c.area = 50 * pi;
  c.perimeter = 10 * pi;
  EXPECT_NEAR(LeastPerimeter(c.area), 10 * pi, 1e-12);
  EXPECT_NEAR(LargestArea(c.perimeter), 50 * pi, 1e-12);
  c.perimeter = 10 * pi * (1 + 1e-9);
  EXPECT_FALSE(SectionPerimeter(c).has_value());
  c.perimeter = 10 * pi * (1 - 1e-9);
  ASSERT_TRUE(SectionPerimeter(c).has_value());
  EXPECT_EQ(SectionPerimeter(c)->kind, WarningKind::PerimeterTooSmall);

  const SweepResult typical = RunSweep(TypicalInlet());
  const auto w = SweepPerimeter(TypicalInlet(), typical);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->Text(),
            "perimeter: 50 m can hold at most 397.9 m^2 (a half-circle's area, "
            "perimeter^2/(2 pi)); the trial areas of steps 41 to 87 (400.1 to 860.1 m^2) "
            "are larger, and their hydraulic radius more than any channel of that area "
            "has; the equilibria are all below that area");
  CaseInputs narrow = TypicalInlet();
  narrow.perimeter = 20;
  const auto n = SweepPerimeter(narrow, RunSweep(narrow));
  ASSERT_TRUE(n.has_value());
  EXPECT_NE(n->what.find("; so is the equilibrium at 269.3 m^2 (stable)"), std::string::npos)
      << n->what;
  CaseInputs wide = TypicalInlet();
  wide.perimeter = 80;
  EXPECT_FALSE(SweepPerimeter(wide, RunSweep(wide)).has_value());

  // The coefficients of a custom relation, given with a built-in one.
  for (std::int32_t set : {0, 3, 7}) {
    SCOPED_TRACE(set);
    CaseBuilder b(Mode::Sweep);
    for (Key k : AllKeys())
      if (KeyRequired(k, Mode::Sweep, 0)) b.Set(KeyName(k), InputValue::FromReal(GetValue(TypicalInlet(), k)));
    b.Override("relationSet", InputValue::FromInteger(set));
    b.Set("prism_exp", InputValue::FromReal(0.9));
    b.Set("prismCoef", InputValue::FromReal(1e-4));
    ASSERT_TRUE(b.Finish().has_value());
    if (set == 7) {
      EXPECT_TRUE(b.Warnings().empty());
      continue;
    }
    ASSERT_EQ(b.Warnings().size(), 1u);
    const std::string head = "prismCoef, prism_exp: ignored: relationSet " +
                             std::to_string(set) + " is a built-in relation (A = ";
    EXPECT_EQ(b.Warnings()[0].Text().substr(0, head.size()), head);
  }
}

}  // namespace
