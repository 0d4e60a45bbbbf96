// Keulegan's model through the study: the registry offers it, its section
// and sweep are its solver's, its sweep meets the nonlinear model's as the
// inertia vanishes, and it refuses what it does not take.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "study/models/keulegan/keulegan_model.h"
#include "study/models/model_registry.h"
#include "study/runs/run.h"
#include "study/support/parallel.h"
#include "typical_case.h"

namespace zef::study {
namespace {

using testing::TypicalInlet;

TEST(KeuleganModel, InTheRegistryWithItsFigures) {
  std::string problem;
  ASSERT_EQ(ModelByName("keulegan", problem), &KeuleganModel());
  const SectionResult s = RunSection(TypicalInlet(), KeuleganModel());
  EXPECT_STREQ(s.model, "keulegan");
  ASSERT_TRUE(s.figures.Has(Figure::KeuleganK));
  EXPECT_FALSE(s.figures.Has(Figure::KingK2));  // no inertia
  EXPECT_TRUE(s.figures.converged.value_or(false));
  const SectionQuantities q = KeuleganModel().Quantities(TypicalInlet());
  for (Figure k : MeasurableFigures()) EXPECT_TRUE(q.Offers(k)) << FigureName(k).json;
}

// With a channel of 1 cm both models are the same inlet: at the crossing
// of Keulegan's sweep the nonlinear model's flood peak meets the
// equilibrium velocity too, within the inertia's share. (The nonlinear
// model's own sweep of so short a channel is stiff, and slow.)
TEST(KeuleganModel, SweepCrossesWhereTheNonlinearOneWouldWithoutInertia) {
  CaseInputs c = TypicalInlet();
  c.channelLength = 0.01;
  const SweepResult k = RunSweep(c, KeuleganModel());
  ASSERT_TRUE(k.crossingFound);
  EXPECT_STREQ(k.model, "keulegan");
  ASSERT_TRUE(k.crossing.has_value());
  EXPECT_EQ(k.crossing->areaOut, k.crossArea);
  EXPECT_NEAR(*k.crossing->figures.Get(Figure::FloodPeakVel), k.crossVel, 1e-2 * k.crossVel);
  const PeakPoint n = NonlinearModel().PeakAt(c, k.crossArea, Criterion::Flood);
  EXPECT_NEAR(n.peak, n.equilVel, 2e-3 * n.equilVel);
  EXPECT_NEAR(n.equilVel, k.crossVel, 1e-4 * k.crossVel);  // crossVel: the chord
}

// Its sweep solves the areas a batch at a time over the pool, or one at a
// time inside a pool: the same bits either way.
TEST(KeuleganModel, SweepIsTheSameBitsOnAnyThreads) {
  CaseInputs c = TypicalInlet();
  c.tideAmp = 0.3;  // a shorter sweep
  const SweepResult many = RunSweep(c, KeuleganModel());
  SweepResult one;
  ParallelFor(1, 1, [&](std::size_t) { one = RunSweep(c, KeuleganModel()); });
  ASSERT_EQ(one.steps, many.steps);
  for (std::size_t i = 0; i < static_cast<std::size_t>(many.steps); ++i) {
    EXPECT_EQ(one.peakVel[i], many.peakVel[i]) << i;
    EXPECT_EQ(one.ebbVel[i], many.ebbVel[i]) << i;
  }
  EXPECT_EQ(one.crossArea, many.crossArea);
}

// It takes every sea tide of the case record and a river: a
// [[constituent]] table of the plain tide gives the plain tide's section,
// and a record is integrated through its spin-up (no periodic state, so
// its period series is the sampled one).
TEST(KeuleganModel, TakesARiverConstituentsAndARecord) {
  CaseInputs c = TypicalInlet();
  c.riverFlow = 10.0;
  EXPECT_TRUE(KeuleganModel().Refusals(c).empty());
  const SectionResult plain = RunSection(c, KeuleganModel());
  EXPECT_NEAR(*plain.figures.Get(Figure::MeanVelocity), -10.0 / c.area, 1e-9);
  CaseInputs tables = c;
  tables.constituents = {{c.tideAmp, c.period, 0.0}};
  if (c.tideAmp2 > 0.0) tables.constituents.push_back({c.tideAmp2, 0.5 * c.period, 0.0});
  tables.tideAmp = 0.0;
  tables.tideAmp2 = 0.0;
  EXPECT_TRUE(KeuleganModel().Refusals(tables).empty());
  const SectionResult t = RunSection(tables, KeuleganModel());
  for (Figure f : KeuleganModel().Figures())
    EXPECT_NEAR(*t.figures.Get(f), *plain.figures.Get(f),
                1e-10 * std::max(1.0, std::fabs(*plain.figures.Get(f))))
        << FigureName(f).json;

  CaseInputs rec = c;
  rec.tideAmp = 0.0;
  rec.tideAmp2 = 0.0;
  rec.seaLevelFile = "sine.csv";  // as if read from it
  for (double time = 0.0; time <= 3.0 * c.period; time += 600.0) {
    rec.seaLevel.time.push_back(time);
    rec.seaLevel.level.push_back(0.5 * std::sin(2.0 * 3.141592653589793 * time / c.period));
  }
  EXPECT_TRUE(KeuleganModel().Refusals(rec).empty());
  const SectionResult r = RunSection(rec, KeuleganModel());
  EXPECT_STREQ(r.model, "keulegan");
  EXPECT_GT(*r.figures.Get(Figure::TidalPrism), 0.0);
  EXPECT_FALSE(KeuleganModel().PeriodSeriesOf(rec, 64).continuous);
}

}  // namespace
}  // namespace zef::study
