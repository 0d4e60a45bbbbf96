// The single-section entry point through the public header.
#include <cmath>

#include <gtest/gtest.h>

#include "arg_block.h"
#include "model/area_prism.h"
#include "model/constants.h"
#include "model/inlet.h"
#include "model/series.h"
#include "model/time_axis.h"

namespace {

using zeftest::CallSection;
using zeftest::SectionInputs;
using zeftest::SectionOutputs;

TEST(ZefCalib, TypicalSISection) {
  SectionOutputs out;
  CallSection(SectionInputs{}, out);
  EXPECT_TRUE(out.GuardsIntact());
  EXPECT_EQ(out.hydRadius[0], 5.0);
  EXPECT_EQ(out.areaOut[0], 300.0);
  EXPECT_NEAR(out.ampRatio[0], 0.986, 5e-4);
  EXPECT_EQ(out.ampRatio[0], 0x1.f8bded43427e3p-1);
  EXPECT_NEAR(out.equilVel[0], 1.07, 5e-3);
  EXPECT_EQ(out.equilVel[0], 0x1.12e583d200d8ep+0);
  EXPECT_NEAR(zef::PrismFromArea(300.0, 1, 0, 0.0, 0.0), 4.58e6, 0.005e6);
  for (int j = 0; j < zef::SeriesLength; ++j) EXPECT_EQ(out.timeAxis[j], 0.5 * j);
  EXPECT_EQ(zef::SeriesPeak(out.velocity.data()), 0x1.f0c2203ac46p-1);
}

TEST(ZefCalib, CurvesAreThoseOfTheModelAtTheArea) {
  SectionOutputs out;
  CallSection(SectionInputs{}, out);
  zef::InletCase inlet{0.5, 0.05, 5e6, 0.1, 1.0, 500, 0.03, 60, zef::GravitySI, 0, 0};
  zef::InletFrequencies(44712.0, &inlet.omega, &inlet.omegaDays);
  double days[zef::SeriesLength];
  double R, r, v[zef::SeriesLength], sea[zef::SeriesLength], bay[zef::SeriesLength];
  zef::FillTimeDays(days);
  zef::EvaluateInletAt(inlet, 300.0, days, &R, &r, v, sea, bay);
  for (int j = 0; j < zef::SeriesLength; ++j) {
    EXPECT_EQ(out.velocity[j], v[j]) << j;
    EXPECT_EQ(out.seaTide[j], sea[j]) << j;
    EXPECT_EQ(out.bayTide[j], bay[j]) << j;
  }
}

TEST(ZefCalib, EnglishSelectorChangesGravityAndCoefficientNotFriction) {
  SectionInputs in;
  in.unitSystem = 0;
  SectionOutputs out;
  CallSection(in, out);
  EXPECT_TRUE(out.GuardsIntact());
  double omega = 0.0;
  double omegaDays = 0.0;
  zef::InletFrequencies(44712.0, &omega, &omegaDays);
  const zef::TideResponse want = zef::ComputeResponse(
      0.5, 0.05, 300.0, 5e6, 0.1, 1.0, 500.0, 0.03, 5.0, omega,
      32.20000076293945, 8.0);
  EXPECT_EQ(out.ampRatio[0], want.ampRatio);
  EXPECT_EQ(out.equilVel[0],
            std::pow(300.0 / 7.749999895168003e-06, 0.9523810148239136) *
                3.1415927410125732 / (300.0 * 44712.0));

  // Selector 2: SI gravity (same response as 1), English coefficient (as 0).
  SectionOutputs si, two;
  CallSection(SectionInputs{}, si);
  in.unitSystem = 2;
  CallSection(in, two);
  EXPECT_EQ(two.ampRatio[0], si.ampRatio[0]);
  EXPECT_EQ(two.velocity[40], si.velocity[40]);
  EXPECT_EQ(two.equilVel[0], out.equilVel[0]);
}

TEST(ZefCalib, CustomRelation) {
  SectionInputs in;
  in.relationSet = 5;
  in.prismCoef = 1e-4;
  in.prismExp = 0.9;
  SectionOutputs out;
  CallSection(in, out);
  EXPECT_EQ(out.equilVel[0], std::pow(300.0 / 1e-4, 1.0 / 0.9) *
                                 3.1415927410125732 / (300.0 * 44712.0));
}

TEST(ZefCalib, OneConstituentGivesPureSines) {
  SectionInputs in;
  in.tideAmp2 = 0.0;
  SectionOutputs out;
  CallSection(in, out);
  double omega = 0.0;
  double omegaDays = 0.0;
  zef::InletFrequencies(44712.0, &omega, &omegaDays);
  const zef::TideResponse r = zef::ComputeResponse(
      0.5, 0.0, 300.0, 5e6, 0.1, 1.0, 500.0, 0.03, 5.0, omega, zef::GravitySI, 8.0);
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  for (int j = 0; j < zef::SeriesLength; ++j) {
    EXPECT_EQ(out.seaTide[j], std::sin(omegaDays * days[j]) * 0.5) << j;
    EXPECT_EQ(out.bayTide[j],
              (0.5 * r.ampRatio) * std::sin(omegaDays * days[j] - r.lag1)) << j;
  }
}

TEST(ZefCalib, DegenerateInputsFlowIntoTheOutputs) {
  SectionInputs in;
  in.perimeter = 0.0;
  in.tideAmp = 0.0;
  SectionOutputs out;
  CallSection(in, out);
  EXPECT_TRUE(out.GuardsIntact());
  EXPECT_TRUE(std::isinf(out.hydRadius[0]));
  EXPECT_TRUE(std::isnan(out.ampRatio[0]));
  EXPECT_EQ(out.areaOut[0], 300.0);
  EXPECT_EQ(out.timeAxis[96], 48.0);
}

}  // namespace
