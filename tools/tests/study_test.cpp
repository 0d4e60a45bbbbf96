// The study engine: naming of keys in errors, the equilibria list against the
// library's own crossing, the CSV reader, and the parallel batch.
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/study/batch.h"
#include "tools/study/case_check.h"
#include "tools/study/csv.h"
#include "tools/study/equilibria.h"
#include "tools/study/run.h"

namespace {

using namespace zef::study;

// Both area and areaScale are filled in, so one record serves section and sweep checks alike.
// Tests below pin figures that follow from these values, such as the 87 sweep steps, so changing a
// number here means working those out again.
CaseInputs TypicalInlet() {
  CaseInputs c;
  c.tideAmp = 0.5;
  c.tideAmp2 = 0.05;
  c.areaScale = 100;
  c.area = 300;
  c.bayArea = 5e6;
  c.lossEntry = 0.1;
  c.lossExit = 1.0;
  c.channelLength = 500;
  c.manningN = 0.03;
  c.period = 44712;
  c.perimeter = 50;
  c.unitSystem = 1;
  c.relationSet = 0;
  return c;
}

TEST(CaseCheck, ErrorsNameTheKeyAsTheCallerSpelledIt) {
  CaseBuilder b(Mode::Sweep);
  for (Key k : AllKeys()) {
    // Skips area, which a sweep refuses, and the two prism coefficients, which relation set 0 does
    // not need. Setting area would add an error and break the count of one below.
    if (!KeyRequired(k, Mode::Sweep, 0)) continue;
    // GetValue returns the unit system and relation set as doubles, so this also relies on Set
    // taking whole-valued reals for the integer keys.
    b.Set(KeyName(k, KeyStyle::Snake),
          InputValue::FromReal(GetValue(TypicalInlet(), k)));
  }
  // Override is needed because a second Set would be reported as a repeat. The value is a readable
  // number, so its sign is only caught when Finish runs CheckCase.
  b.Override("manning_n", InputValue::FromReal(-0.01));
  EXPECT_FALSE(b.Finish().has_value());
  ASSERT_EQ(b.Errors().size(), 1u);
  EXPECT_EQ(b.Errors()[0].key, "manning_n");

  CaseInputs c = TypicalInlet();
  // NaN compares false with everything, so a plain "value <= 0" test would let it through.
  c.bayArea = std::numeric_limits<double>::quiet_NaN();
  const auto camel = CheckCase(c, Mode::Sweep);
  const auto snake = CheckCase(c, Mode::Sweep, KeyStyle::Snake);
  ASSERT_EQ(camel.size(), 1u);
  ASSERT_EQ(snake.size(), 1u);
  EXPECT_EQ(camel[0].Text(), "bayArea: must be a positive finite number, got nan");
  EXPECT_EQ(snake[0].key, "bay_area");
  EXPECT_TRUE(CheckCase(TypicalInlet(), Mode::Sweep).empty());
  EXPECT_TRUE(CheckCase(TypicalInlet(), Mode::Section).empty());
}

TEST(CaseCheck, RepeatedKeyUnderBothSpellings) {
  CaseBuilder b(Mode::Section);
  EXPECT_TRUE(b.Set("tideAmp", InputValue::FromReal(0.5)));
  // Both spellings lead to the same key, so even an equal value counts as a repeat. The error is
  // filed under the new spelling and quotes the first.
  EXPECT_FALSE(b.Set("tide_amp", InputValue::FromReal(0.5)));
  ASSERT_EQ(b.Errors().size(), 1u);
  EXPECT_EQ(b.Errors()[0].Text(), "tide_amp: given twice (also as tideAmp)");
}

TEST(Equilibria, SyntheticCurves) {
  // One crossing, V rising through E: the library's worked example.
  const double X1[] = {10, 20, 30}, V1[] = {1, 2, 3}, E1[] = {3, 2.5, 1};
  // V - E is -2, -0.5, 2, so the sign changes between samples 1 and 2. Interpolating at 0.5 / 2.5
  // = 0.2 of the interval gives area 20 + 0.2 * 10 = 22 and velocity 2 + 0.2 = 2.2.
  auto one = FindEquilibria(X1, V1, E1, 3);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_DOUBLE_EQ(one[0].area, 22.0);
  EXPECT_DOUBLE_EQ(one[0].velocity, 2.2);
  EXPECT_EQ(one[0].kind, EquilibriumKind::Unstable);
  EXPECT_EQ(one[0].lower, 1u);

  // Up through E and down again, with a sample touching E on the way down.
  const double X2[] = {0, 1, 2, 3, 4}, V2[] = {0, 2, 1, 0.5, 0},
               E2[] = {1, 1, 1, 1, 1};
  // V - E is -1, 1, 0, -0.5, -1. The zero at sample 2 borders two intervals but must yield a
  // single equilibrium.
  auto two = FindEquilibria(X2, V2, E2, 5);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_DOUBLE_EQ(two[0].area, 0.5);
  EXPECT_EQ(two[0].kind, EquilibriumKind::Unstable);
  EXPECT_DOUBLE_EQ(two[1].area, 2.0);  // brackets samples 1 and 2 (V = E)
  EXPECT_EQ(two[1].kind, EquilibriumKind::Stable);

  // Never crossing, and too few samples.
  const double V3[] = {0, 0.5, 0.9};
  EXPECT_TRUE(FindEquilibria(X1, V3, E2, 3).empty());
  EXPECT_TRUE(FindEquilibria(X1, V1, E1, 1).empty());
}

// The last equilibrium is the library's crossing, bit for bit, and the
// step count agrees with the sweep's stop rule.
TEST(Equilibria, LastOneIsTheLibrarysCrossing) {
  struct Case {
    const char* what;
    CaseInputs in;
  };
  std::vector<Case> cases;
  cases.push_back({"typical SI", TypicalInlet()});
  // The lengths and areas are the typical inlet's, rounded to feet and square feet.
  CaseInputs english = TypicalInlet();
  english.unitSystem = 0;
  english.tideAmp = 1.64;
  english.tideAmp2 = 0.164;
  english.areaScale = 1076;
  english.perimeter = 164;
  english.channelLength = 1640;
  english.bayArea = 5.38e7;
  cases.push_back({"English", english});
  CaseInputs custom = TypicalInlet();
  // Any set outside 0..3 makes the sweep read prismCoef and prismExp.
  custom.relationSet = 7;
  custom.prismCoef = 3.2e-5;
  custom.prismExp = 1.04;
  cases.push_back({"custom relation", custom});
  CaseInputs rough = TypicalInlet();
  rough.manningN = 0.05;
  rough.relationSet = 2;
  cases.push_back({"relation set 2", rough});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SweepResult r = RunSweep(c.in);
    ASSERT_TRUE(r.crossingFound);
    ASSERT_FALSE(r.equilibria.empty());
    // Exact equality, so the list has to interpolate with the same arithmetic as the library; a
    // reordered formula could differ in the last bit.
    EXPECT_EQ(r.equilibria.back().area, r.crossArea);
    EXPECT_EQ(r.equilibria.back().velocity, r.crossVel);
    // Upward and downward crossings must alternate; two neighbours of one kind would mean a
    // crossing was missed or counted twice.
    for (std::size_t i = 1; i < r.equilibria.size(); ++i)
      EXPECT_NE(r.equilibria[i].kind, r.equilibria[i - 1].kind);
  }
  const SweepResult typical = RunSweep(TypicalInlet());
  EXPECT_EQ(typical.steps, 87);
  ASSERT_EQ(typical.equilibria.size(), 2u);
  EXPECT_EQ(typical.equilibria[0].kind, EquilibriumKind::Unstable);
  EXPECT_EQ(typical.equilibria[1].kind, EquilibriumKind::Stable);
}

TEST(Csv, QuotedFieldsLineBreaksAndMalformedRecords) {
  std::istringstream in(
      "\xEF\xBB\xBF" "a,b\r\n"
      "\"x, y\",\"say \"\"hi\"\"\"\n"
      "\n"
      "\"two\nlines\",\n"
      "\"open,1\n");
  CsvReader r(in);
  std::vector<std::string> f;
  std::string err;
  ASSERT_TRUE(r.Next(f, err));
  // Neither the byte order mark nor the carriage return may end up in a field.
  EXPECT_EQ(f, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(r.Next(f, err));
  EXPECT_EQ(f, (std::vector<std::string>{"x, y", "say \"hi\""}));
  EXPECT_EQ(r.line(), 2u);
  ASSERT_TRUE(r.Next(f, err));
  EXPECT_EQ(f, (std::vector<std::string>{"two\nlines", ""}));
  EXPECT_EQ(r.line(), 4u);
  EXPECT_TRUE(err.empty());
  // A malformed record still returns true and sets err, so callers must look at both; false means
  // the input has ended.
  ASSERT_TRUE(r.Next(f, err));
  EXPECT_FALSE(err.empty());  // the quote is never closed
  EXPECT_FALSE(r.Next(f, err));

  std::string out;
  AppendCsvField(out, "plain");
  out += ',';
  AppendCsvField(out, "a \"b\",c");
  EXPECT_EQ(out, "plain,\"a \"\"b\"\",c\"");
}

TEST(Batch, ParallelRunsMatchOneThreadInOrder) {
  std::vector<CaseInputs> cases;
  // Every case gets different inputs, so that a result stored in the wrong slot can show up.
  for (int i = 0; i < 64; ++i) {
    CaseInputs c = TypicalInlet();
    c.manningN = 0.02 + 0.0005 * i;
    c.tideAmp = 0.3 + 0.01 * i;
    cases.push_back(c);
  }
  const auto serial = RunCases(cases, 1);
  const auto parallel = RunCases(cases, 8);
  ASSERT_EQ(serial.size(), cases.size());
  ASSERT_EQ(parallel.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(serial[i].steps, parallel[i].steps);
    EXPECT_EQ(serial[i].crossArea, parallel[i].crossArea);
    EXPECT_EQ(serial[i].ampRatio, parallel[i].ampRatio);
    // Ties the batch's summary path to the full sweep, not just to itself.
    EXPECT_EQ(serial[i].crossArea, RunSweep(cases[i]).crossArea);
  }
}

}  // namespace
