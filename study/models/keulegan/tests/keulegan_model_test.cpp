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
  for (Quantity k : AllQuantities()) EXPECT_TRUE(q.Offers(k)) << QuantityName(k);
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

TEST(KeuleganModel, TakesARiverNotConstituents) {
  CaseInputs c = TypicalInlet();
  c.riverFlow = 10.0;
  EXPECT_TRUE(KeuleganModel().Refusals(c).empty());
  const SectionResult s = RunSection(c, KeuleganModel());
  EXPECT_NEAR(*s.figures.Get(Figure::MeanVelocity), -10.0 / c.area, 1e-9);
  c.riverFlow = 0.0;
  c.tideAmp = 0.0;
  c.tideAmp2 = 0.0;
  c.constituents = {{0.5, 44712.0, 0.0}};
  ASSERT_EQ(KeuleganModel().Refusals(c).size(), 1u);
  EXPECT_EQ(KeuleganModel().Refusals(c)[0].key, "constituent");
}

}  // namespace
}  // namespace zef::study
