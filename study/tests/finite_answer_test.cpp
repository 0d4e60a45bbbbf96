// Cases that pass every check of their inputs and still leave the model
// without a finite answer are refused, with the inputs that explain it.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/models/finite_answer.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

TEST(FiniteAnswer, CasesOfTheLinearModel) {
  struct Row {
    const char* what;
    void (*change)(CaseInputs&);
    std::vector<std::string> words;  // empty: a finite answer
  };
  const std::string frictionless = "manningN, lossEntry and lossExit are all 0: ";
  const std::vector<Row> rows = {
      {"typical", [](CaseInputs&) {}, {}},
      // Losses alone or friction alone resist the flow: finite.
      {"no friction, losses", [](CaseInputs& c) { c.manningN = 0; }, {}},
      {"friction, no losses", [](CaseInputs& c) { c.lossEntry = c.lossExit = 0; }, {}},
      {"neither", [](CaseInputs& c) { c.manningN = c.lossEntry = c.lossExit = 0; },
       {frictionless, "give manningN or a loss coefficient a value above 0"}},
      {"a tide too small for the arithmetic", [](CaseInputs& c) { c.tideAmp = 1e-300; },
       {"the model has no finite answer for these inputs: ", "is nan",
        "far outside an inlet's range here: tideAmp = 1e-300"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CaseInputs c = TypicalInlet();
    row.change(c);
    for (const std::string& why : {SectionNotFinite(c, RunSection(c)),
                                   SweepNotFinite(c, RunSweep(c))}) {
      if (row.words.empty()) {
        EXPECT_EQ(why, "");
      }
      for (const std::string& w : row.words) EXPECT_NE(why.find(w), std::string::npos) << why;
    }
    if (row.words.size() == 2) {
      EXPECT_EQ(SweepNotFinite(c, RunSweep(c)).rfind(frictionless, 0), 0u);
    }
  }
}

// Each reported figure counts, and the message says where the first one
// that is not finite is.
TEST(FiniteAnswer, FirstFigureNotFinite) {
  const CaseInputs c = TypicalInlet();
  const SweepResult good = RunSweep(c);
  ASSERT_TRUE(good.crossingFound);
  const double inf = std::numeric_limits<double>::infinity();

  SweepResult r = good;
  r.sweepArea[2] = inf;
  EXPECT_EQ(SweepNotFinite(c, r),
            "areaScale 100 is too large: the trial areas overflow to inf from step 3 on "
            "(the sweep goes up to 19.9 x areaScale)");
  r = good;
  r.equilVel[4] = -inf;
  EXPECT_NE(SweepNotFinite(c, r).find("equilVel is -inf at step 5 (trial area 40.1 m^2)"),
            std::string::npos);
  r = good;
  r.bayTide[96] = inf;
  EXPECT_NE(SweepNotFinite(c, r).find("bayTide is inf"), std::string::npos);
  r.crossingFound = false;  // the tides are not reported without a crossing
  EXPECT_EQ(SweepNotFinite(c, r), "");
  r = good;
  r.peakVel[static_cast<std::size_t>(r.steps)] = inf;  // beyond the steps made: not reported
  EXPECT_EQ(SweepNotFinite(c, r), "");

  SectionResult s = RunSection(c);
  s.velocity[10] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(SectionNotFinite(c, s),
            "the model has no finite answer for these inputs: velocity is nan");
}

}  // namespace
