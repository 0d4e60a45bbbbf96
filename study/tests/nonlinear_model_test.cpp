// The nonlinear model behind the model interface: the case reaches the
// model whole (the figures the library forms from the same inputs agree,
// Keulegan's K is the one its definition gives), whichever way the case
// gives its sea tide; its sweep takes the library's trial areas and finds the
// crossing where the curves cross; the linear model refuses what it cannot
// take; the JSON form carries the nonlinear figures under their own names.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "nonlinear/inlet.h"
#include "nonlinear/network_solve.h"
#include "study/runs/batch.h"
#include "study/runs/case_table.h"
#include "study/models/model.h"
#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/runs/reading.h"
#include "study/runs/result_json.h"
#include "study/support/parallel.h"
#include "study/runs/run.h"
#include "study/models/nonlinear_case.h"
#include "study/models/refined_equilibria.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;
namespace nl = zef::nl;


// The section's figures and series, to the bit.
void ExpectSameSection(const SectionResult& got, const SectionResult& want) {
  EXPECT_EQ(got.figures.values, want.figures.values);
  EXPECT_EQ(got.figures.converged, want.figures.converged);
  EXPECT_EQ(got.ampRatio, want.ampRatio);
  EXPECT_EQ(got.hydRadius, want.hydRadius);
  EXPECT_EQ(got.equilVel, want.equilVel);
  EXPECT_EQ(got.timeAxis, want.timeAxis);
  EXPECT_EQ(got.seaTide, want.seaTide);
  EXPECT_EQ(got.bayTide, want.bayTide);
  EXPECT_EQ(got.velocity, want.velocity);
}

double FigureOf(const SectionResult& s, Figure f) {
  EXPECT_TRUE(s.figures.Has(f)) << FigureName(f).json;
  return s.figures.Get(f).value_or(0.0);
}

// The adapter carries every input of the case into the model: the figures
// that the library computes from the same inputs (area over perimeter, the
// relation's velocity, the sea's tide, the time axis) are the library's;
// Keulegan's K, from the losses, the friction and the bay as his definition
// forms it, K = T / (2 pi a0) (A / Ab) sqrt(2 g a0 / F) with F = kEn + kEx
// + f L / (4 R), f = 8 g n^2 / R^(1/3); the river leaves through the inlet
// (A mean(u) = -Q). The same tide given as two constituents is the same
// case.
TEST(NonlinearModel, SectionCarriesTheCaseIntoTheModel) {
  CaseInputs c = TypicalInlet();
  c.riverFlow = 20.0;
  const SectionResult s = RunSection(c, NonlinearModel());
  EXPECT_STREQ(s.model, "nonlinear");
  CaseInputs plain = c;
  plain.riverFlow = 0.0;
  const SectionResult lib = RunSection(plain);  // ZefCalib
  EXPECT_EQ(s.hydRadius, lib.hydRadius);
  EXPECT_NEAR(s.equilVel, lib.equilVel, 1e-12 * lib.equilVel);
  EXPECT_EQ(s.timeAxis, lib.timeAxis);
  for (std::size_t i = 0; i < s.seaTide.size(); ++i)
    EXPECT_NEAR(s.seaTide[i], lib.seaTide[i], 1e-6 * c.tideAmp) << "sample " << i;
  const double g = 9.81;
  const double R = c.area / c.perimeter;
  const double f = 8.0 * g * c.manningN * c.manningN / std::cbrt(R);
  const double F = c.lossEntry + c.lossExit + f * c.channelLength / (4.0 * R);
  const double K = c.period / (2.0 * Pi * c.tideAmp) * (c.area / c.bayArea) *
                   std::sqrt(2.0 * g * c.tideAmp / F);
  EXPECT_NEAR(FigureOf(s, Figure::KeuleganK), K, 1e-7 * K);  // the model takes g in float, 4e-8 high
  EXPECT_NEAR(c.area * FigureOf(s, Figure::MeanVelocity), -c.riverFlow, 1e-6 * c.riverFlow);
  EXPECT_EQ(FigureOf(s, Figure::RiverFlow), c.riverFlow);

  CaseInputs k = c;
  k.tideAmp = k.tideAmp2 = 0.0;
  k.constituents = {{0.5, 44712, 0.0}, {0.05, 22356, 0.0}};
  const SectionResult two = RunSection(k, NonlinearModel());
  ExpectSameSection(two, s);
}

// The adapter's sweep: the library's trial areas (ZefCalc's, bit for bit),
// the crossing where the test's own straight line between the two steps
// that bracket the last sign change of peak - equilibrium velocity puts it,
// and the section evaluated there, whose peak is the curve's (to the
// interpolation's error, about 1e-4 of it), by the flood and the ebb peak.
TEST(NonlinearModel, SweepOnTheLibrarysAreasWithItsCrossingInFull) {
  const CaseInputs c = TypicalInlet();
  const SweepResult lib = RunSweep(c);  // ZefCalc
  const SweepResult r = RunSweep(c, NonlinearModel());
  ASSERT_GE(r.steps, 2);
  ASSERT_TRUE(r.hasEbbVel);
  for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(r.steps, lib.steps)); ++i)
    EXPECT_EQ(r.sweepArea[i], lib.sweepArea[i]) << "step " << i + 1;
  for (const Criterion criterion : {Criterion::Flood, Criterion::Ebb}) {
    const bool flood = criterion == Criterion::Flood;
    const SweepResult w = flood ? r : RunSweep(c, NonlinearModel(), Criterion::Ebb);
    SCOPED_TRACE(flood ? "flood" : "ebb");
    const SweepArray& peak = flood ? w.peakVel : w.ebbVel;
    std::size_t last = 0;  // the step before the last sign change
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(w.steps); ++i)
      if ((peak[i] - w.equilVel[i] > 0.0) != (peak[i + 1] - w.equilVel[i + 1] > 0.0)) last = i;
    const double d0 = peak[last] - w.equilVel[last];
    const double d1 = peak[last + 1] - w.equilVel[last + 1];
    const double t = d0 / (d0 - d1);
    const double area = w.sweepArea[last] + t * (w.sweepArea[last + 1] - w.sweepArea[last]);
    const double vel = peak[last] + t * (peak[last + 1] - peak[last]);
    ASSERT_TRUE(w.crossingFound);
    EXPECT_NEAR(w.crossArea, area, 1e-9 * area);
    EXPECT_NEAR(w.crossVel, vel, 1e-9 * vel);
    EXPECT_EQ(w.crossArea, w.equilibria.back().area);
    ASSERT_TRUE(w.crossing.has_value());
    EXPECT_EQ(w.crossing->areaOut, w.crossArea);
    const double there = FigureOf(*w.crossing, flood ? Figure::FloodPeakVel : Figure::EbbPeakVel);
    EXPECT_NEAR(there, w.crossVel, 1e-3 * w.crossVel);
    EXPECT_EQ(w.ampRatio, w.crossing->ampRatio);
    EXPECT_EQ(w.velocity, w.crossing->velocity);
  }
  EXPECT_EQ(r.equilibria.size(), 2u);  // unstable, then stable: the crossing

  const SweepResult ebb = RunSweep(c, NonlinearModel(), Criterion::Ebb);
  const nlohmann::ordered_json j = SweepJson(c, ebb);
  EXPECT_EQ(j["model"], "nonlinear");
  EXPECT_EQ(j["criterion"], "ebb");
  EXPECT_EQ(j["peakEbbVel"].size(), static_cast<std::size_t>(ebb.steps));
  EXPECT_EQ(j["crossing"]["tidalPrism"], *ebb.crossing->figures.Get(Figure::TidalPrism));
  EXPECT_EQ(j["crossing"]["floodPeakVel"], j["crossing"]["peakFloodVel"]);
  EXPECT_EQ(j["converged"], true);
}

// The sweep's areas go in chunks over the thread pool on every core, or
// one chunk at a time inside a pool's work (a batch): the same bits.
TEST(NonlinearModel, SweepIsTheSameInsideAPoolAndOnEveryCore) {
  const CaseInputs c = TypicalInlet();
  const SweepResult own = RunSweep(c, NonlinearModel());
  SweepResult inPool;
  ParallelFor(1, 2, [&](std::size_t) { inPool = RunSweep(c, NonlinearModel()); });
  ASSERT_EQ(own.steps, inPool.steps);
  EXPECT_EQ(own.peakVel, inPool.peakVel);
  EXPECT_EQ(own.ebbVel, inPool.ebbVel);
  EXPECT_EQ(own.crossArea, inPool.crossArea);
  EXPECT_EQ(own.stepConverged, inPool.stepConverged);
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
  at.area = BestArea(stable);
  const SectionResult s = RunSection(at, NonlinearModel());
  EXPECT_NEAR(*s.figures.Get(Figure::FloodPeakVel), s.equilVel, 1e-8 * s.equilVel);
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

  // At 50 m^3/s the flood peak is the larger at most carrying areas, yet
  // from 40 to 240 m^2 the ebb peak is above the equilibrium velocity: by
  // the larger peak at each area every area settles at one stable area,
  // where the flood reading has an inlet below an unstable one close. The
  // reading says so; by the larger peak there is nothing to add.
  const Reading flood = ReadResult(c, r, NonlinearModel());
  ASSERT_TRUE(flood.resolved);
  ASSERT_EQ(flood.notes.size(), 1u);
  EXPECT_NE(flood.notes[0].find("by the larger peak at each area (criterion max) the reading "
                                "differs: an inlet of any swept area"),
            std::string::npos)
      << flood.notes[0];
  const SweepResult byMax = RunSweep(c, NonlinearModel(), Criterion::Max);
  EXPECT_TRUE(ReadResult(c, byMax, NonlinearModel()).notes.empty());

  // Without a river nothing is left out.
  const SweepResult dry = RunSweep(TypicalInlet(), NonlinearModel());
  EXPECT_EQ(dry.firstCarryingStep, 0);
  EXPECT_TRUE(RiverSentence(dry, 1).empty());
  EXPECT_TRUE(ReadResult(TypicalInlet(), dry, NonlinearModel()).notes.empty());
}

// The refinement solves its areas from the sweep's periodic states at the
// bracket's two trial areas (PeakBetween) rather than from the linearised
// answer (PeakAt): the same equilibria to the refinement's accuracy (2^-34
// of the area), in fewer periods a solve. The typical, the weakly damped
// inlet and the typical one with a river of 50 m^3/s.
TEST(NonlinearModel, RefinementFromTheSweepsStatesIsTheSameInFewerPeriods) {
  CaseInputs weak = TypicalInlet();
  weak.channelLength = 100.0;
  weak.manningN = 0.02;
  weak.bayArea = 2e7;
  weak.perimeter = 200.0;
  CaseInputs river = TypicalInlet();
  river.riverFlow = 50.0;
  for (const CaseInputs& c : {TypicalInlet(), weak, river}) {
    const SweepResult r = RunSweep(c, NonlinearModel());
    ASSERT_EQ(r.stepStates.size(), static_cast<std::size_t>(r.steps));
    ASSERT_FALSE(r.equilibria.empty());
    SweepResult stateless = r;
    stateless.stepStates.clear();
    std::vector<Equilibrium> fromLinear = r.equilibria;
    RefineEquilibria(c, NonlinearModel(), Criterion::Flood, stateless, fromLinear);
    ASSERT_EQ(fromLinear.size(), r.equilibria.size());
    for (std::size_t i = 0; i < fromLinear.size(); ++i) {
      const Equilibrium& e = r.equilibria[i];
      ASSERT_TRUE(e.refined && fromLinear[i].refined);
      EXPECT_NEAR(e.refinedArea, fromLinear[i].refinedArea, 0x1p-34 * e.refinedArea);
      EXPECT_NEAR(e.refinedVelocity, fromLinear[i].refinedVelocity, 1e-10 * e.refinedVelocity);
      // One solve inside the bracket, both ways: the same peaks to the
      // solver's tolerance, fewer periods from the neighbours' states.
      const double lo = r.sweepArea[e.lower], hi = r.sweepArea[e.lower + 1];
      const double area = std::sqrt(lo * hi);
      const nl::InletCase at = NonlinearInletCase(c, area);
      const std::vector<double> start = nl::StartBetween(area, lo, r.stepStates[e.lower], hi,
                                                         r.stepStates[e.lower + 1]);
      ASSERT_EQ(start.size(), 2u);
      nl::SweepContext context;
      context.peakVelocity.assign(1, std::max(r.peakVel[e.lower], r.ebbVel[e.lower]));
      const nl::SectionResult near = nl::SectionFromNetwork(
          at, nl::SolveNetworkPeaks(nl::InletNetwork(at), {}, &start, &context));
      const nl::SectionResult linear = nl::EvaluatePeaks(at);
      ASSERT_TRUE(near.info.converged && linear.info.converged);
      EXPECT_NEAR(near.peakFloodVel, linear.peakFloodVel, 1e-9 * linear.peakFloodVel);
      EXPECT_LT(near.info.periods, linear.info.periods)
          << "area " << area << ": " << near.info.periods << " periods from the states, "
          << linear.info.periods << " from the linearised answer";
    }
  }
}

// The nonlinear model's bay lags by its own dynamics, not a fixed phase
// with a principal arctangent: its peak curve has no jump where the
// library's does (examples/last_crossing_unstable.toml), and every
// equilibrium of that case and the typical inlet is a root.
TEST(NonlinearModel, ItsPeakCurveHasNoJumpWhereTheLibrarysHas) {
  CaseInputs jumpCase = TypicalInlet();
  jumpCase.tideAmp = 0.2;
  jumpCase.tideAmp2 = 1.0;
  jumpCase.areaScale = 5.0;
  jumpCase.perimeter = 20.0;
  jumpCase.channelLength = 3000.0;
  jumpCase.bayArea = 1e6;
  for (const CaseInputs& c : {jumpCase, TypicalInlet()}) {
    const SweepResult r = RunSweep(c, NonlinearModel());
    ASSERT_FALSE(r.equilibria.empty());
    for (const Equilibrium& e : r.equilibria) {
      EXPECT_TRUE(e.refined) << e.area;
      EXPECT_FALSE(e.jump) << e.area;
    }
    for (const std::string& note : ReadResult(c, r, NonlinearModel()).notes)
      EXPECT_EQ(note.find("jumps"), std::string::npos) << note;
  }
  // Over the library's jump (24.15 to 24.16 m^2) its peak moves by about
  // 2e-4 m/s (as its slope there, 0.02 m/s per m^2, gives), the library's
  // by 0.21 m/s.
  CaseInputs at = jumpCase;
  at.area = 24.15;
  const SectionResult below = RunSection(at, NonlinearModel());
  at.area = 24.16;
  const SectionResult above = RunSection(at, NonlinearModel());
  EXPECT_LT(std::fabs(*below.figures.Get(Figure::FloodPeakVel) -
                      *above.figures.Get(Figure::FloodPeakVel)),
            1e-3);
}

TEST(NonlinearModel, JsonOfASectionNamesItsFigures) {
  CaseInputs c = TypicalInlet();
  const SectionResult s = RunSection(c, NonlinearModel());
  std::vector<std::string> keys;
  const nlohmann::ordered_json section = SectionJson(c, s);
  for (const auto& item : section.items()) keys.push_back(item.key());
  const std::vector<std::string> want = {
      "command",      "inputs",       "units",        "model",        "hydRadius",
      "ampRatio",     "equilVel",     "areaOut",      "floodPeakVel", "peakFloodVel",
      "ebbPeakVel",   "peakEbbVel",   "tidalPrism",   "lagHighWater", "keuleganK",
      "kingK1",       "kingK2",       "bayRange",     "seaRange",     "rangeRatio",
      "meanBayLevel", "meanVelocity", "converged",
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
    EXPECT_EQ(refused[0].what.rfind("needs the nonlinear model", 0), 0u) << refused[0].what;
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
  auto has = [](const std::string& row, const std::string& part) {
    return row.find(part) != std::string::npos;
  };
  // The summary and the status, then the reading (RowReading); a refused
  // row has none.
  EXPECT_TRUE(has(rows[1], "," + std::to_string(nonlinear.steps) + "," +
                               FormatShortest(nonlinear.crossArea) + "," +
                               FormatShortest(nonlinear.crossVel) + "," +
                               FormatShortest(nonlinear.ampRatio) + ",ok,stable,"))
      << rows[1];
  EXPECT_TRUE(has(rows[2], "," + FormatShortest(linear.crossArea) + "," +
                               FormatShortest(linear.crossVel) + "," +
                               FormatShortest(linear.ampRatio) + ",ok,stable,"))
      << rows[2];
  EXPECT_TRUE(ends(rows[3], ",,,,error: riverFlow: needs the nonlinear model or keulegan: the "
                            "linear model has no river flow,,,,\r"))
      << rows[3];
  EXPECT_TRUE(ends(rows[4], ",,,,\"error: model: unknown model \"\"quadratic\"\" (use linear, "
                            "harmonic, nonlinear or keulegan)\",,,,\r"))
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

// A sweep read again by another criterion is that criterion's sweep: the
// reader's note on the larger peak compares criteria from one sweep of the
// areas, and must give what a sweep by that criterion gives, bit for bit.
TEST(NonlinearModel, ASweepReadByAnotherCriterionIsThatCriterionsSweep) {
  CaseInputs c = TypicalInlet();
  c.riverFlow = 50.0;
  const SweepResult flood = RunSweep(c, NonlinearModel(), Criterion::Flood);
  for (Criterion other : {Criterion::Max, Criterion::Ebb}) {
    const SweepResult again = SweepByCriterion(c, NonlinearModel(), flood, other);
    const SweepResult fresh = RunSweep(c, NonlinearModel(), other);
    ASSERT_EQ(again.equilibria.size(), fresh.equilibria.size());
    ASSERT_FALSE(fresh.equilibria.empty());
    for (std::size_t i = 0; i < fresh.equilibria.size(); ++i) {
      EXPECT_EQ(again.equilibria[i].area, fresh.equilibria[i].area);
      EXPECT_EQ(again.equilibria[i].refined, fresh.equilibria[i].refined);
      EXPECT_EQ(BestArea(again.equilibria[i]), BestArea(fresh.equilibria[i]));
      EXPECT_EQ(again.equilibria[i].kind, fresh.equilibria[i].kind);
    }
    EXPECT_EQ(again.crossArea, fresh.crossArea);
    EXPECT_EQ(again.crossVel, fresh.crossVel);
    EXPECT_EQ(again.ampRatio, fresh.ampRatio);
    EXPECT_EQ(again.criterion, other);
  }
}
