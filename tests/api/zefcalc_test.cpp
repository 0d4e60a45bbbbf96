// The area sweep entry point through the public header: every output in the
// caller's cells is the model's sweep, the curves at the crossing are those
// of ZefCalib there, and the named cases give their pinned figures.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "cases.h"
#include "full_sweep.h"
#include "guarded_block.h"
#include "model/area_prism.h"
#include "model/constants.h"

namespace {

using zeftest::CaseInputs;
using zeftest::SectionArg;
using zeftest::SectionBlock;
using zeftest::SweepArg;
using zeftest::SweepBlock;

// Every named case: nothing outside the outputs touched, every output what
// the model's full-evaluation sweep gives (the sweep entries and how many,
// the crossing or the sentinels, the curves, the caller's sea and bay curves
// kept without a crossing, hours on the time axis), and at a crossing the
// curves of ZefCalib at the crossing area (friction constant 8.0 in both
// unit systems).
TEST(ZefCalc, EveryNamedCaseIsTheModelsSweepInTheCallersCells) {
  for (const zeftest::NamedCase& c : zeftest::InletCases()) {
    SweepBlock out(c.inputs);
    out.Call();
    EXPECT_FALSE(out.CheckFrame()) << c.name << ": " << out.CheckFrame().Describe();
    zeftest::FullSweep full;
    zeftest::RunFullSweep(c.inputs, &full);
    const zeftest::Violation diff = zeftest::DifferenceFromFullSweep(out, full);
    EXPECT_FALSE(diff) << c.name << ": " << diff.Describe();
    if (!full.result.crossed) continue;

    CaseInputs at = c.inputs;
    at.size = out.Value(SweepArg::CrossArea);
    SectionBlock section(at);
    section.Call();
    EXPECT_EQ(out.Bits(SweepArg::HydRadius), section.Bits(SectionArg::HydRadius)) << c.name;
    EXPECT_EQ(out.Bits(SweepArg::AmpRatio), section.Bits(SectionArg::AmpRatio)) << c.name;
    const struct {
      int sweep, section;
    } curves[] = {{SweepArg::Velocity, SectionArg::Velocity},
                  {SweepArg::SeaTide, SectionArg::SeaTide},
                  {SweepArg::BayTide, SectionArg::BayTide}};
    for (const auto& curve : curves) {
      for (int j = 0; j < zef::SeriesLength; ++j) {
        ASSERT_EQ(out.Bits(curve.sweep, j), section.Bits(curve.section, j)) << c.name << " " << j;
      }
    }
  }
}

// Steps, crossing, and the amplitude ratio and hydraulic radius at it.
TEST(ZefCalc, PinnedFiguresOfTheNamedCases) {
  const double none = zef::NoCrossing;
  const double any = std::numeric_limits<double>::quiet_NaN();  // not pinned
  struct Case {
    const char* name;
    CaseInputs inputs;
    int steps;
    double crossArea, crossVel, ampRatio, hydRadius;
  } const cases[] = {
      {"typical SI", zeftest::TypicalInlet(), zeftest::TypicalInletSteps,
       zeftest::TypicalInletCrossArea, zeftest::TypicalInletCrossVel,
       zeftest::TypicalInletAmpRatio, zeftest::TypicalInletHydRadius},
      {"English units", zeftest::EnglishInlet(), zeftest::EnglishInletSteps,
       zeftest::EnglishInletCrossArea, zeftest::EnglishInletCrossVel,
       zeftest::EnglishInletAmpRatio, any},
      {"all 200 steps", zeftest::AllStepsInlet(), zef::MaxSweepSteps, any, any, any, any},
      {"weak tide", zeftest::WeakTideInlet(), 0, none, none, none, any},
      {"no crossing", zeftest::NoCrossingInlet(), zeftest::TypicalInletSteps, none, none,
       none, any},
  };
  for (const Case& c : cases) {
    SweepBlock out(c.inputs);
    out.Call();
    if (c.steps != 0) {
      EXPECT_EQ(out.Steps(), c.steps) << c.name;
    }
    const struct {
      const char* what;
      int arg;
      double want;
    } cells[] = {{"crossArea", SweepArg::CrossArea, c.crossArea},
                 {"crossVel", SweepArg::CrossVel, c.crossVel},
                 {"ampRatio", SweepArg::AmpRatio, c.ampRatio},
                 {"hydRadius", SweepArg::HydRadius, c.hydRadius}};
    for (const auto& cell : cells) {
      if (!std::isnan(cell.want)) {
        EXPECT_EQ(out.Value(cell.arg), cell.want) << c.name << " " << cell.what;
      }
    }
  }
}

// The typical SI inlet to the digits it is known to: the peak rises from
// about 0.018 to about 1.53 at step 15 and falls; the sweep stops after 87
// steps at peaks of about 0.336, 0.332 and 0.328; the crossing is about 270
// m^2 and 1.08 m/s, with r about 0.977 and R about 5.40 m there.
TEST(ZefCalc, TypicalSIInletToTheKnownDigits) {
  SweepBlock out(zeftest::TypicalInlet());
  out.Call();
  const auto peak = [&out](int step) { return out.Value(SweepArg::PeakVel, step - 1); };
  EXPECT_NEAR(peak(1), 0.018, 5e-4);
  int highest = 1;
  for (int k = 2; k <= out.Steps(); ++k) {
    if (peak(k) > peak(highest)) highest = k;
  }
  EXPECT_EQ(highest, 15);
  EXPECT_NEAR(peak(15), 1.53, 5e-3);
  EXPECT_NEAR(peak(85), 0.336, 5e-4);
  EXPECT_NEAR(peak(86), 0.332, 5e-4);
  EXPECT_NEAR(peak(87), 0.328, 5e-4);
  EXPECT_EQ(peak(15), 0x1.87fe2fa6c3e5ap+0);
  EXPECT_EQ(peak(85), 0x1.5792ad96f1b5fp-2);
  EXPECT_EQ(peak(87), 0x1.4f976447462c4p-2);
  EXPECT_NEAR(out.Value(SweepArg::CrossArea), 270.0, 0.5);
  EXPECT_NEAR(out.Value(SweepArg::CrossVel), 1.08, 5e-3);
  EXPECT_NEAR(out.Value(SweepArg::AmpRatio), 0.977, 5e-4);
  EXPECT_NEAR(out.Value(SweepArg::HydRadius), 5.40, 5e-3);
}

TEST(ZefCalc, TrialAreasAreTheFactorsTimesTheScale) {
  for (double scale : {1.0, 3.0}) {
    CaseInputs in = zeftest::AllStepsInlet();
    in.size = scale;
    SweepBlock out(in);
    out.Call();
    ASSERT_EQ(out.Steps(), zef::MaxSweepSteps);
    EXPECT_EQ(out.Value(SweepArg::SweepArea, 0), 0.0010000000474974513 * scale);
    EXPECT_EQ(out.Value(SweepArg::SweepArea, zef::MaxSweepSteps - 1), 19.901000296580605 * scale);
  }
}

TEST(ZefCalc, SelectorTwoIsSIPhysicsWithEnglishCoefficients) {
  SweepBlock si(zeftest::TypicalInlet());
  si.Call();
  CaseInputs in = zeftest::TypicalInlet();
  in.unitSystem = 2;
  SweepBlock two(in);
  two.Call();
  ASSERT_EQ(two.Steps(), zeftest::TypicalInletSteps);  // SI friction and stop velocity
  const zef::AreaPrism english = zef::SelectAreaPrism(0, 0, 0.0, 1.0);
  for (int k = 0; k < two.Steps(); ++k) {
    EXPECT_EQ(two.Value(SweepArg::PeakVel, k), si.Value(SweepArg::PeakVel, k)) << k;
    EXPECT_EQ(two.Value(SweepArg::EquilVel, k),
              zef::EquilibriumVelocity(two.Value(SweepArg::SweepArea, k), in.period, english))
        << k;
  }
  // English coefficients make the equilibrium velocity far larger: no crossing.
  EXPECT_EQ(two.Value(SweepArg::CrossArea), zef::NoCrossing);
}

}  // namespace
