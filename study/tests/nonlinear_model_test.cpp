// The nonlinear model behind the model interface adds no physics: its
// section and sweep are nonlinear::EvaluateSection's and RunSweep's own
// numbers for the case, to the bit, whichever way the case gives its sea
// tide; the linear model refuses what it cannot take; the JSON form carries
// the nonlinear figures under their own names.
#include <cstddef>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "nonlinear/inlet.h"
#include "nonlinear/tests/cases.h"
#include "study/runs/batch.h"
#include "study/runs/case_table.h"
#include "study/models/model.h"
#include "study/case/number_format.h"
#include "study/runs/reading.h"
#include "study/runs/result_json.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;
namespace nl = zef::nl;

// The typical inlet written out as the nonlinear model's own case, as its
// tests name it.
nl::InletCase TypicalNonlinear(double area) { return nl::test::TypicalSI(area); }

// Every figure of the nonlinear model's record, to the bit.
void ExpectSameFigures(const nl::SectionResult& got, const nl::SectionResult& want) {
  for (const auto& [name, a, b] : std::vector<std::tuple<const char*, double, double>>{
           {"area", got.area, want.area},
           {"ampRatio", got.ampRatio, want.ampRatio},
           {"bayRange", got.bayRange, want.bayRange},
           {"seaRange", got.seaRange, want.seaRange},
           {"peakFloodVel", got.peakFloodVel, want.peakFloodVel},
           {"peakEbbVel", got.peakEbbVel, want.peakEbbVel},
           {"tidalPrism", got.tidalPrism, want.tidalPrism},
           {"lagHighWater", got.lagHighWater, want.lagHighWater},
           {"keuleganK", got.keuleganK, want.keuleganK},
           {"kingK1", got.kingK1, want.kingK1},
           {"kingK2", got.kingK2, want.kingK2},
           {"hydRadius", got.hydRadius, want.hydRadius},
           {"equilVel", got.equilVel, want.equilVel},
           {"riverFlow", got.riverFlow, want.riverFlow},
           {"meanBayLevel", got.meanBayLevel, want.meanBayLevel},
           {"meanVelocity", got.meanVelocity, want.meanVelocity}})
    EXPECT_EQ(a, b) << name;
  EXPECT_EQ(got.timeAxis, want.timeAxis);
  EXPECT_EQ(got.seaTide, want.seaTide);
  EXPECT_EQ(got.bayTide, want.bayTide);
  EXPECT_EQ(got.velocity, want.velocity);
  EXPECT_EQ(got.info.converged, want.info.converged);
}

// The study's section: the model's record, and the common fields its own.
void ExpectSameSection(const SectionResult& got, const nl::SectionResult& want) {
  ASSERT_TRUE(got.nonlinear.has_value());
  ExpectSameFigures(*got.nonlinear, want);
  EXPECT_EQ(got.ampRatio, want.ampRatio);
  EXPECT_EQ(got.hydRadius, want.hydRadius);
  EXPECT_EQ(got.equilVel, want.equilVel);
  EXPECT_EQ(got.areaOut, want.area);
  EXPECT_EQ(got.timeAxis, want.timeAxis);
  EXPECT_EQ(got.seaTide, want.seaTide);
  EXPECT_EQ(got.bayTide, want.bayTide);
  EXPECT_EQ(got.velocity, want.velocity);
}

TEST(NonlinearModel, SectionIsEvaluateSections) {
  CaseInputs c = TypicalInlet();
  c.riverFlow = 20.0;
  nl::InletCase n = TypicalNonlinear(c.area);
  n.riverFlow = 20.0;
  ExpectSameSection(RunSection(c, NonlinearModel()), nl::EvaluateSection(n));

  // The same tide as two constituents: the same terms, the same numbers.
  CaseInputs k = c;
  k.tideAmp = k.tideAmp2 = 0.0;
  k.constituents = {{0.5, 44712, 0.0}, {0.05, 22356, 0.0}};
  ExpectSameSection(RunSection(k, NonlinearModel()), nl::EvaluateSection(n));
}

TEST(NonlinearModel, SweepIsRunSweepsWithItsCrossingInFull) {
  const CaseInputs c = TypicalInlet();
  const nl::SweepResult want = nl::RunSweep(TypicalNonlinear(0.0), c.areaScale);
  const SweepResult r = RunSweep(c, NonlinearModel());
  ASSERT_EQ(r.steps, want.steps);
  ASSERT_TRUE(r.hasEbbVel);
  for (std::size_t i = 0; i < static_cast<std::size_t>(r.steps); ++i) {
    EXPECT_EQ(r.sweepArea[i], want.sweepArea[i]);
    EXPECT_EQ(r.peakVel[i], want.peakVel[i]);
    EXPECT_EQ(r.ebbVel[i], want.ebbVel[i]);
    EXPECT_EQ(r.equilVel[i], want.equilVel[i]);
  }
  EXPECT_EQ(r.stepsConverged, want.allConverged);
  ASSERT_TRUE(r.crossingFound);
  ASSERT_EQ(r.equilibria.size(), 2u);  // unstable, then stable: the crossing
  EXPECT_EQ(r.crossArea, r.equilibria.back().area);
  EXPECT_EQ(r.crossVel, r.equilibria.back().velocity);
  const nl::SectionResult at = nl::EvaluateSection(TypicalNonlinear(r.crossArea));
  ASSERT_TRUE(r.nonlinear.has_value());
  ExpectSameFigures(*r.nonlinear, at);
  EXPECT_EQ(r.ampRatio, at.ampRatio);
  EXPECT_EQ(r.hydRadius, at.hydRadius);
  EXPECT_EQ(r.velocity, at.velocity);
  EXPECT_EQ(r.seaTide, at.seaTide);
  EXPECT_EQ(r.bayTide, at.bayTide);

  // By the ebb peak: the other curve's crossing, evaluated there.
  const SweepResult ebb = RunSweep(c, NonlinearModel(), Criterion::Ebb);
  ASSERT_TRUE(ebb.crossingFound);
  EXPECT_NE(ebb.crossArea, r.crossArea);
  EXPECT_EQ(ebb.nonlinear->peakEbbVel,
            nl::EvaluateSection(TypicalNonlinear(ebb.crossArea)).peakEbbVel);

  const nlohmann::ordered_json j = SweepJson(c, ebb);
  EXPECT_EQ(j["model"], "nonlinear");
  EXPECT_EQ(j["criterion"], "ebb");
  EXPECT_EQ(j["peakEbbVel"].size(), static_cast<std::size_t>(ebb.steps));
  EXPECT_EQ(j["crossing"]["tidalPrism"], ebb.nonlinear->tidalPrism);
  EXPECT_EQ(j["converged"], true);
}

// A river too large for the first trial areas: those steps are marked, left
// out of the equilibria and the reading, and named in one sentence; every
// equilibrium lies among the steps that carry the river and its peak there
// is the section's (checked by a section at the stable one).
TEST(NonlinearModel, SweepWithARiverLeavesOutTheAreasThatCannotCarryIt) {
  CaseInputs c = TypicalInlet();
  c.riverFlow = 50.0;
  const SweepResult r = RunSweep(c, NonlinearModel());
  ASSERT_GT(r.steps, 20);
  ASSERT_EQ(r.firstCarryingStep, 4);  // 0.1 .. 30.1 m^2: heads of 2.6 m and more
  EXPECT_TRUE(Converged(r));
  ASSERT_EQ(r.equilibria.size(), 2u);
  for (const Equilibrium& e : r.equilibria) EXPECT_GE(e.lower, 4u);
  const Equilibrium& stable = r.equilibria.back();
  EXPECT_EQ(stable.kind, EquilibriumKind::Stable);
  CaseInputs at = c;
  at.area = stable.area;
  const SectionResult s = RunSection(at, NonlinearModel());
  EXPECT_NEAR(s.nonlinear->peakFloodVel, s.equilVel, 1e-3 * s.equilVel);
  EXPECT_EQ(RiverSentence(r, c.unitSystem),
            "below 40.1 m^2 the inlet cannot carry the river: at 30.1 m^2 the bay would "
            "stand 2.598 m above the sea to pass it, more than the sea's range");
  const std::vector<AreaRange> ranges = ReadSweep(r);
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.front().from, r.sweepArea[4]);

  const nlohmann::ordered_json j = SweepJson(c, r);
  ASSERT_EQ(j["carriesRiver"].size(), static_cast<std::size_t>(r.steps));
  ASSERT_EQ(j["stepConverged"].size(), static_cast<std::size_t>(r.steps));
  EXPECT_EQ(j["carriesRiver"][3], false);
  EXPECT_EQ(j["carriesRiver"][4], true);
  EXPECT_EQ(j["stepConverged"][3], false);
  EXPECT_EQ(j["stepConverged"][4], true);
  EXPECT_EQ(j["riverHead"][3], r.riverHead[3]);

  // Without a river nothing is left out.
  const SweepResult dry = RunSweep(TypicalInlet(), NonlinearModel());
  EXPECT_EQ(dry.firstCarryingStep, 0);
  EXPECT_TRUE(RiverSentence(dry, 1).empty());
}

TEST(NonlinearModel, JsonOfASectionNamesItsFigures) {
  CaseInputs c = TypicalInlet();
  const SectionResult s = RunSection(c, NonlinearModel());
  std::vector<std::string> keys;
  const nlohmann::ordered_json section = SectionJson(c, s);
  for (const auto& item : section.items()) keys.push_back(item.key());
  const std::vector<std::string> want = {
      "command",     "inputs",      "units",        "model",        "ampRatio",
      "peakFloodVel", "peakEbbVel", "tidalPrism",   "lagHighWater", "keuleganK",
      "kingK1",      "kingK2",      "hydRadius",    "equilVel",     "areaOut",
      "bayRange",    "seaRange",    "meanBayLevel", "meanVelocity", "converged",
      "timeAxis",    "seaTide",     "bayTide",      "velocity"};
  EXPECT_EQ(keys, want);
  // A river flow is listed where the case has one, in the inputs and the
  // figures.
  c.riverFlow = 10.0;
  const nlohmann::ordered_json j = SectionJson(c, RunSection(c, NonlinearModel()));
  EXPECT_EQ(j["inputs"]["riverFlow"], 10.0);
  EXPECT_EQ(j["riverFlow"], 10.0);
}

TEST(NonlinearModel, TheLinearModelRefusesWhatOnlyTheNonlinearTakes) {
  struct Row {
    const char* key;
    CaseInputs in;
  };
  CaseInputs river = TypicalInlet(), tables = TypicalInlet(), record = TypicalInlet();
  river.riverFlow = 1.0;
  tables.constituents = {{0.5, 44712, 0.0}};
  record.seaLevelFile = "tide.csv";
  for (const Row& row : {Row{"riverFlow", river}, Row{"constituent", tables},
                         Row{"seaLevelFile", record}}) {
    const std::vector<CaseError> refused = LinearModel().Refusals(row.in);
    ASSERT_EQ(refused.size(), 1u) << row.key;
    EXPECT_EQ(refused[0].key, row.key);
    EXPECT_EQ(refused[0].what.rfind("needs the nonlinear model: ", 0), 0u) << refused[0].what;
    EXPECT_TRUE(NonlinearModel().Refusals(row.in).empty());
  }
  EXPECT_TRUE(LinearModel().Refusals(TypicalInlet()).empty());
}

// A model column chooses each row's model (an empty cell leaves the
// default); a row's refusal or unknown model stays in its row; the model
// is chosen one way only, and a row takes the harmonic tide only.
TEST(NonlinearModel, TablesChooseTheModelRowByRow) {
  const std::string head =
      "name,model,riverFlow,tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,"
      "channelLength,manningN,period,perimeter,unitSystem,relationSet\n";
  const std::string inlet = ",0.5,0.05,100,5e6,0.1,1,500,0.03,44712,50,SI,0\n";
  std::istringstream in(head + "a,nonlinear,0" + inlet + "b,," + inlet + "c,linear,5" + inlet +
                        "d,quadratic," + inlet);
  std::ostringstream out;
  const CsvBatchStats stats = RunCsvBatch(in, out, CsvBatchOptions{});
  EXPECT_EQ(stats.rows, 4u);
  EXPECT_EQ(stats.badRows, 2u);
  std::istringstream lines(out.str());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 5u);
  const SweepSummary nonlinear = Summarize(RunSweep(TypicalInlet(), NonlinearModel()));
  const SweepSummary linear = Summarize(RunSweep(TypicalInlet()));
  auto ends = [](const std::string& row, const std::string& tail) {
    return row.size() >= tail.size() && row.compare(row.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(ends(rows[1], "," + std::to_string(nonlinear.steps) + "," +
                                FormatShortest(nonlinear.crossArea) + "," +
                                FormatShortest(nonlinear.crossVel) + "," +
                                FormatShortest(nonlinear.ampRatio) + ",ok\r"))
      << rows[1];
  EXPECT_TRUE(ends(rows[2], "," + FormatShortest(linear.crossArea) + "," +
                                FormatShortest(linear.crossVel) + "," +
                                FormatShortest(linear.ampRatio) + ",ok\r"))
      << rows[2];
  EXPECT_TRUE(ends(rows[3], ",,,,error: riverFlow: needs the nonlinear model: the linear "
                            "model has no river flow\r"))
      << rows[3];
  EXPECT_TRUE(ends(rows[4], ",,,,\"error: model: unknown model \"\"quadratic\"\" (use linear or "
                            "nonlinear)\"\r"))
      << rows[4];

  CsvBatchOptions chosen;
  chosen.model = &LinearModel();
  std::istringstream again(head + "a,nonlinear,0" + inlet);
  std::ostringstream ignored;
  EXPECT_THROW(RunCsvBatch(again, ignored, chosen), TableError);
  EXPECT_THROW(ReadColumns({"tideAmp", "seaLevelFile"}), TableError);
  EXPECT_THROW(ReadColumns({"constituent"}), TableError);
  TableLayout layout = ReadColumns({"tideAmp"});
  EXPECT_THROW(AddOverrides(layout, {{"duration", "1e6"}}), TableError);
}

}  // namespace
