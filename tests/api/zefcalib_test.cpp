// The single-section entry point through the public header.
#include <cmath>

#include <gtest/gtest.h>

#include "cases.h"
#include "guarded_block.h"
#include "model/area_prism.h"
#include "model/constants.h"
#include "model/series.h"
#include "model/tide_response.h"

namespace {

using zeftest::CaseInputs;
using zeftest::SectionArg;
using zeftest::SectionBlock;

// Every named case: nothing outside the outputs touched, every output
// written, the time axis in hours, areaOut a copy of the area, and the same
// bits from a second call over other prior contents.
TEST(ZefCalib, EveryNamedCaseWritesEveryOutputAndNothingElse) {
  for (const zeftest::NamedCase& c : zeftest::SectionCases()) {
    SectionBlock first(c.inputs);
    first.Call();
    EXPECT_FALSE(first.CheckFrame()) << c.name << ": " << first.CheckFrame().Describe();
    for (const zeftest::Region& r : first.regions()) {
      if (r.kind != zeftest::Kind::Out) continue;
      const int arg = static_cast<int>(&r - first.regions().data());
      EXPECT_FALSE(first.CheckWritten(arg, 0, r.count)) << c.name << " " << r.name;
    }
    EXPECT_FALSE(first.CheckHours(SectionArg::TimeAxis)) << c.name;
    EXPECT_EQ(first.Bits(SectionArg::AreaOut), first.Bits(SectionArg::Area)) << c.name;
    SectionBlock second(c.inputs, zeftest::SecondFillBits);
    second.Call();
    EXPECT_FALSE(first.CheckSameOutputs(second)) << c.name;
  }
}

TEST(ZefCalib, TypicalSISection) {
  SectionBlock out(zeftest::TypicalSection());
  out.Call();
  EXPECT_EQ(out.Value(SectionArg::HydRadius), 5.0);
  EXPECT_EQ(out.Value(SectionArg::AreaOut), 300.0);
  EXPECT_NEAR(out.Value(SectionArg::AmpRatio), 0.986, 5e-4);
  EXPECT_EQ(out.Value(SectionArg::AmpRatio), zeftest::TypicalSectionAmpRatio);
  EXPECT_NEAR(out.Value(SectionArg::EquilVel), 1.07, 5e-3);
  EXPECT_EQ(out.Value(SectionArg::EquilVel), zeftest::TypicalSectionEquilVel);
  EXPECT_NEAR(zef::PrismFromArea(300.0, zef::SelectAreaPrism(1, 0, 0.0, 1.0)), 4.58e6, 0.005e6);
  EXPECT_EQ(zef::SeriesPeak(out.Array(SectionArg::Velocity)), zeftest::TypicalSectionPeakVel);
}

// Selector 0 changes gravity and the area-prism coefficient but not the
// friction constant, which is 8.0 in both unit systems (the English sweep's
// 3.6 would give another response); selector 2 is SI gravity with the
// English coefficient.
TEST(ZefCalib, UnitSelectorsPickGravityAndCoefficientNotFriction) {
  CaseInputs in = zeftest::TypicalSection();
  in.unitSystem = 0;
  SectionBlock english(in);
  english.Call();
  const zef::InletCase inlet = in.Case();
  EXPECT_EQ(inlet.units.g, zef::GravityEnglish);
  EXPECT_EQ(english.Value(SectionArg::AmpRatio), zef::ComputeResponse(inlet, 300.0, 8.0).ampRatio);
  EXPECT_NE(english.Value(SectionArg::AmpRatio),
            zef::ComputeResponse(inlet, 300.0, zef::SweepFrictionEnglish).ampRatio);
  EXPECT_EQ(english.Value(SectionArg::EquilVel),
            std::pow(300.0 / 7.749999895168003e-06, 0.9523810148239136) *
                3.1415927410125732 / (300.0 * 44712.0));

  SectionBlock si(zeftest::TypicalSection());
  si.Call();
  in.unitSystem = 2;
  SectionBlock two(in);
  two.Call();
  EXPECT_EQ(two.Value(SectionArg::AmpRatio), si.Value(SectionArg::AmpRatio));
  EXPECT_EQ(two.Value(SectionArg::Velocity, 40), si.Value(SectionArg::Velocity, 40));
  EXPECT_EQ(two.Value(SectionArg::EquilVel), english.Value(SectionArg::EquilVel));
}

TEST(ZefCalib, CustomRelation) {
  CaseInputs in = zeftest::TypicalSection();
  in.relationSet = 5;
  in.prismCoef = 1e-4;
  in.prismExp = 0.9;
  SectionBlock out(in);
  out.Call();
  EXPECT_EQ(out.Value(SectionArg::EquilVel),
            std::pow(300.0 / 1e-4, 1.0 / 0.9) * 3.1415927410125732 / (300.0 * 44712.0));
}

// With one constituent the sea tide is a0 sin(2 pi t / T) at the half-hourly
// times t. The model's days axis and its 2 pi are single-precision values:
// over two days the phase is within 3e-6 rad of the exact one.
TEST(ZefCalib, OneConstituentGivesThePureSeaTide) {
  CaseInputs in = zeftest::TypicalSection();
  in.tideAmp2 = 0.0;
  SectionBlock out(in);
  out.Call();
  for (int j = 0; j < zef::SeriesLength; ++j) {
    const double seconds = 1800.0 * j;
    EXPECT_NEAR(out.Value(SectionArg::SeaTide, j),
                0.5 * std::sin(2.0 * 3.141592653589793 * seconds / in.period), 0.5 * 3e-6)
        << j;
  }
}

TEST(ZefCalib, DegenerateInputsFlowIntoTheOutputs) {
  CaseInputs in = zeftest::TypicalSection();
  in.perimeter = 0.0;
  in.tideAmp = 0.0;
  SectionBlock out(in);
  out.Call();
  EXPECT_FALSE(out.CheckFrame());
  EXPECT_TRUE(std::isinf(out.Value(SectionArg::HydRadius)));
  EXPECT_TRUE(std::isnan(out.Value(SectionArg::AmpRatio)));
  EXPECT_EQ(out.Value(SectionArg::AreaOut), 300.0);
  EXPECT_EQ(out.Value(SectionArg::TimeAxis, 96), 48.0);
}

}  // namespace
