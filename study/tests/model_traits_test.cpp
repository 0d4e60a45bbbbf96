// What each registered model says of itself against what it does: the
// figures it lists are those its sections carry, the keys it refuses are
// those it turns away, and its description is there for every front end.
// A model added to the registry without describing itself fails here.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/models/refusals.h"
#include "study/models/trial_sweep.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

TEST(ModelTraits, EveryModelDescribesItself) {
  for (const Model* m : AllModels()) {
    const std::string d = m->Description();
    EXPECT_FALSE(d.empty()) << m->Name();
    EXPECT_NE(d.back(), '.') << m->Name() << ": a description ends without a full stop";
    EXPECT_FALSE(m->Figures().empty()) << m->Name();
    const std::vector<Figure> f = m->Figures();
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end())) << m->Name();
  }
  EXPECT_STREQ(CostName(ModelCost::Instant), "instant");
  EXPECT_STREQ(CostName(ModelCost::Iterative), "iterative");
}

// The figures of a section are those its model lists: each present one is
// listed, and each listed one is present on an inlet with a river where
// the model takes one (the river flow is reported only where it is not 0).
TEST(ModelTraits, FiguresListedAreTheSectionsFigures) {
  for (const Model* m : AllModels()) {
    CaseInputs c = TypicalInlet();
    if (m->Takes(Key::RiverFlow)) c.riverFlow = 20.0;
    const SectionResult s = RunSection(c, *m);
    const std::vector<Figure> listed = m->Figures();
    for (Figure f : ReportedFigures()) {
      const bool isListed = std::find(listed.begin(), listed.end(), f) != listed.end();
      EXPECT_EQ(s.figures.Has(f), isListed) << m->Name() << ": " << FigureName(f).json;
    }
  }
}

// A model refuses exactly the keys it lists, and a refusal names the first
// model that takes the key.
TEST(ModelTraits, RefusedKeysAreTheRefusals) {
  CaseInputs river = TypicalInlet();
  river.riverFlow = 20.0;
  CaseInputs tables = TypicalInlet();
  tables.tideAmp = 0.0;
  tables.tideAmp2 = 0.0;
  tables.constituents = {{0.8, 44712.0, 0.0}};
  const Model* taker = nullptr;
  for (const Model* m : AllModels())
    if (taker == nullptr && m->Takes(Key::RiverFlow)) taker = m;
  ASSERT_NE(taker, nullptr);
  for (const Model* m : AllModels()) {
    for (const auto& [key, c] :
         std::vector<std::pair<Key, CaseInputs>>{{Key::RiverFlow, river},
                                                 {Key::Constituent, tables}}) {
      const std::vector<CaseError> refused = m->Refusals(c);
      if (m->Takes(key)) {
        EXPECT_TRUE(refused.empty()) << m->Name() << " " << KeyName(key);
        continue;
      }
      ASSERT_EQ(refused.size(), 1u) << m->Name() << " " << KeyName(key);
      EXPECT_EQ(refused[0].key, KeyName(key));
      EXPECT_EQ(refused[0].what.rfind(std::string("needs the ") + taker->Name() + " model", 0),
                0u)
          << refused[0].what;
    }
    EXPECT_TRUE(m->Refusals(TypicalInlet()).empty()) << m->Name();
  }
}

// The model a refusal advises instead runs the case: it takes the refused
// key and refuses nothing else of it. A value beyond the nonlinear
// solver's bounds is refused for itself, whatever model takes the key, and
// advises none; nor does a key that no model that takes it can run.
TEST(ModelTraits, AdviceToRunAnotherModelIsTrue) {
  CaseInputs river = TypicalInlet();
  river.riverFlow = 20.0;
  CaseInputs tideBeyondBound = TypicalInlet();
  tideBeyondBound.tideAmp = 200.0;  // metres: above MaxTideAmplitudeMetres
  CaseInputs riverBeyondBound = river;
  riverBeyondBound.tideAmp = 200.0;
  for (const Model* m : AllModels()) {
    for (const CaseInputs* c : {&river, &tideBeyondBound, &riverBeyondBound}) {
      for (const CaseError& e : m->Refusals(*c)) {
        const Model* other = ModelToRunInstead(e, *m, *c);
        const std::optional<Key> key = KeyFromName(e.key);
        ASSERT_TRUE(key.has_value()) << e.key;
        if (m->Takes(*key)) {
          EXPECT_EQ(other, nullptr) << m->Name() << ": " << e.Text();
          continue;
        }
        bool someoneRuns = false;
        for (const Model* n : AllModels())
          someoneRuns = someoneRuns || (n->Takes(*key) && n->Refusals(*c).empty());
        if (!someoneRuns) {
          EXPECT_EQ(other, nullptr) << m->Name() << ": " << e.Text();
          continue;
        }
        ASSERT_NE(other, nullptr) << m->Name() << ": " << e.Text();
        EXPECT_TRUE(other->Takes(*key));
        EXPECT_TRUE(other->Refusals(*c).empty()) << other->Name();
      }
    }
  }
  // The nonlinear model refuses the tide of 200 m by its bound, and the
  // linear one a river; with both, the nonlinear model is no advice.
  const std::vector<CaseError> bound = NonlinearModel().Refusals(tideBeyondBound);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(ModelToRunInstead(bound[0], NonlinearModel(), tideBeyondBound), nullptr);
  const std::vector<CaseError> noRiver = LinearModel().Refusals(river);
  ASSERT_EQ(noRiver.size(), 1u);
  EXPECT_EQ(ModelToRunInstead(noRiver[0], LinearModel(), river), &NonlinearModel());
  const std::vector<CaseError> both = LinearModel().Refusals(riverBeyondBound);
  ASSERT_EQ(both.size(), 1u);
  EXPECT_NE(ModelToRunInstead(both[0], LinearModel(), riverBeyondBound), &NonlinearModel());
}

// The traits front ends decide by, for the models there are: the library's
// conventions are the linear model's alone, and a model that is not
// linearised integrates its periodic state.
TEST(ModelTraits, TheLibrarysModel) {
  EXPECT_TRUE(LinearModel().LibraryConventions());
  EXPECT_TRUE(LinearModel().Linearised());
  EXPECT_EQ(LinearModel().Cost(), ModelCost::Instant);
  EXPECT_FALSE(NonlinearModel().Linearised());
  EXPECT_EQ(NonlinearModel().Cost(), ModelCost::Iterative);
  for (const Model* m : AllModels()) {
    if (m != &LinearModel()) {
      EXPECT_FALSE(m->LibraryConventions()) << m->Name();
    }
    if (!m->Linearised()) {
      EXPECT_EQ(m->Cost(), ModelCost::Iterative) << m->Name();
    }
  }
}

// A stand-in of known curves, V = 2 / x falling through the stop velocity
// 0.33 m/s at x = 6.06, with either cost: the study's sweep of trial areas
// stops at the library's step either way (the first factor 6.101 whose
// peak is below 0.33 and not above the one before), and an iterative
// model's batches over the pool give the same curves as one by one.
class Hyperbola final : public Model {
 public:
  explicit Hyperbola(ModelCost cost) : cost_(cost) {}
  const char* Name() const override { return "hyperbola"; }
  ModelCost Cost() const override { return cost_; }
  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion c) const override {
    const double x = area / in.areaScale;
    return {c == Criterion::Ebb ? 1.0 / x : 2.0 / x, 1.0};
  }
  SectionResult Section(const CaseInputs&) const override { return {}; }
  SweepResult Sweep(const CaseInputs& in) const override { return TrialSweep(in, *this); }

 private:
  ModelCost cost_;
};

TEST(ModelTraits, TrialSweepStopsAsTheLibrarysAtAnyCost) {
  const CaseInputs c = TypicalInlet();
  const SweepResult one = Hyperbola(ModelCost::Instant).Sweep(c);
  const SweepResult many = Hyperbola(ModelCost::Iterative).Sweep(c);
  ASSERT_EQ(one.steps, 62);  // factors 0.001, 0.101, ..., 6.101
  // The library steps its factor in single precision (model/sweep_rule.h).
  EXPECT_NEAR(one.sweepArea[61], 6.101 * c.areaScale, 1e-6 * c.areaScale);
  EXPECT_STREQ(one.model, "hyperbola");
  ASSERT_EQ(many.steps, one.steps);
  for (std::size_t i = 0; i < 62; ++i) {
    EXPECT_EQ(many.peakVel[i], one.peakVel[i]);
    EXPECT_EQ(many.ebbVel[i], 0.5 * one.peakVel[i]);
  }
}

}  // namespace
