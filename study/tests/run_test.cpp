// Runs of one case: the equilibria list against the library's own crossing,
// and the JSON form of the results.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/models/equilibria.h"
#include "study/runs/result_json.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;

using zef::study::testing::TypicalInlet;

TEST(Equilibria, SyntheticCurves) {
  // One crossing, V rising through E: the library's worked example.
  const double X1[] = {10, 20, 30}, V1[] = {1, 2, 3}, E1[] = {3, 2.5, 1};
  auto one = FindEquilibria(X1, V1, E1, 3);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_DOUBLE_EQ(one[0].area, 22.0);
  EXPECT_DOUBLE_EQ(one[0].velocity, 2.2);
  EXPECT_EQ(one[0].kind, EquilibriumKind::Unstable);
  EXPECT_EQ(one[0].lower, 1u);

  // Up through E and down again, with a sample touching E on the way down.
  const double X2[] = {0, 1, 2, 3, 4}, V2[] = {0, 2, 1, 0.5, 0},
               E2[] = {1, 1, 1, 1, 1};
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
  cases.push_back({"English", zef::study::testing::TypicalEnglishInlet()});
  CaseInputs custom = TypicalInlet();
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
    EXPECT_EQ(r.equilibria.back().area, r.crossArea);
    EXPECT_EQ(r.equilibria.back().velocity, r.crossVel);
    for (std::size_t i = 1; i < r.equilibria.size(); ++i)
      EXPECT_NE(r.equilibria[i].kind, r.equilibria[i - 1].kind);
  }
  const SweepResult typical = RunSweep(TypicalInlet());
  EXPECT_EQ(typical.steps, 87);
  ASSERT_EQ(typical.equilibria.size(), 2u);
  EXPECT_EQ(typical.equilibria[0].kind, EquilibriumKind::Unstable);
  EXPECT_EQ(typical.equilibria[1].kind, EquilibriumKind::Stable);
}

// The keys every front end prints, nulls where JSON has no number or the
// sweep found no crossing, and the inputs a case takes.
TEST(ResultJson, NullsAndInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SweepResult none;  // as a sweep without a crossing leaves it
  none.steps = 2;
  none.sweepArea[0] = 1.0;
  none.sweepArea[1] = 2.0;
  none.peakVel[1] = nan;
  none.hydRadius = std::numeric_limits<double>::infinity();
  const auto j = SweepJson(TypicalInlet(), none);
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "command", "inputs", "units", "steps", "stop", "sweepArea",
                      "peakVel", "equilVel", "crossingFound", "crossArea",
                      "crossVel", "ampRatio", "hydRadius", "floodPeakVel",
                      "ebbPeakVel", "equilibria", "timeAxis", "velocity",
                      "seaTide", "bayTide"}));
  EXPECT_EQ(j["sweepArea"].size(), 2u);
  EXPECT_TRUE(j["peakVel"][1].is_null());
  EXPECT_TRUE(j["hydRadius"].is_null());
  for (const char* k : {"crossArea", "crossVel", "ampRatio", "floodPeakVel", "ebbPeakVel",
                        "seaTide", "bayTide"})
    EXPECT_TRUE(j[k].is_null()) << k;
  EXPECT_FALSE(j["inputs"].contains("area"));
  EXPECT_FALSE(j["inputs"].contains("prismCoef"));
  EXPECT_EQ(j["units"]["area"], "m^2");

  CaseInputs custom = TypicalInlet();
  custom.relationSet = 9;
  custom.prismCoef = 3.2e-5;
  custom.prismExp = 1.04;
  custom.unitSystem = 0;
  const SweepResult r = RunSweep(custom);
  const auto k = SweepJson(custom, r);
  EXPECT_EQ(k["inputs"]["prismExp"], 1.04);
  EXPECT_EQ(k["units"]["system"], "English");
  if (r.crossingFound) {
    EXPECT_EQ(k["crossArea"].get<double>(), r.crossArea);
  }

  const auto s = SectionJson(TypicalInlet(), RunSection(TypicalInlet()));
  EXPECT_EQ(s["command"], "section");
  EXPECT_TRUE(s["inputs"].contains("area"));
  EXPECT_FALSE(s["inputs"].contains("areaScale"));
  EXPECT_EQ(s["timeAxis"].size(), static_cast<std::size_t>(ZEFCALC_SERIES_LENGTH));
}

}  // namespace
