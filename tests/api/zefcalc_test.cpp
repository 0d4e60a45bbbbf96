// The area sweep entry point through the public header.
#include <cmath>

#include <gtest/gtest.h>

#include "arg_block.h"
#include "model/area_prism.h"
#include "model/constants.h"
#include "model/inlet.h"
#include "model/time_axis.h"

namespace {

using zeftest::CallSection;
using zeftest::CallSweep;
using zeftest::SectionInputs;
using zeftest::SectionOutputs;
using zeftest::SweepInputs;
using zeftest::SweepOutputs;

// The inlet at one area as ZefCalib evaluates it, for the crossing branch.
SectionOutputs SectionAt(const SweepInputs& in, double area) {
  SectionInputs s;
  s.tideAmp = in.tideAmp;
  s.tideAmp2 = in.tideAmp2;
  s.area = area;
  s.bayArea = in.bayArea;
  s.lossEntry = in.lossEntry;
  s.lossExit = in.lossExit;
  s.channelLength = in.channelLength;
  s.manningN = in.manningN;
  s.period = in.period;
  s.perimeter = in.perimeter;
  s.unitSystem = in.unitSystem;
  s.relationSet = in.relationSet;
  s.prismCoef = in.prismCoef;
  s.prismExp = in.prismExp;
  SectionOutputs out;
  CallSection(s, out);
  return out;
}

// Every sweep entry recomputed from the model: trial area, the peak with the
// sweep's friction constant, and the equilibrium velocity.
void ExpectSweepEntriesFromTheModel(const SweepInputs& in, const SweepOutputs& out,
                                    int steps, double frictionConst) {
  const zef::UnitValues units = zef::UnitConstants(in.unitSystem);
  zef::InletCase inlet{in.tideAmp,  in.tideAmp2,      in.bayArea,
                       in.lossEntry, in.lossExit,     in.channelLength,
                       in.manningN, in.perimeter,     units.g,
                       0.0,         0.0};
  zef::InletFrequencies(in.period, &inlet.omega, &inlet.omegaDays);
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  double factor = zef::SweepStart;
  for (int k = 0; k < steps; ++k) {
    const double A = factor * in.areaScale;
    double R, r, v[zef::SeriesLength];
    const double peak = zef::SweepPeakAt(inlet, A, frictionConst, days, &R, &r, v);
    ASSERT_EQ(out.sweepArea[k], A) << k;
    ASSERT_EQ(out.peakVel[k], peak) << k;
    ASSERT_EQ(out.equilVel[k],
              zef::EquilibriumVelocity(A, in.period, in.unitSystem, in.relationSet,
                                       in.prismCoef, in.prismExp))
        << k;
    factor = factor + zef::SweepStep;
  }
}

void ExpectHoursAxis(const SweepOutputs& out) {
  for (int j = 0; j < zef::SeriesLength; ++j) EXPECT_EQ(out.timeAxis[j], 0.5 * j) << j;
}

TEST(ZefCalc, TypicalSIInlet) {
  const SweepInputs in;
  SweepOutputs out;
  CallSweep(in, out);
  EXPECT_TRUE(out.GuardsIntact());
  const int steps = out.Steps();
  ASSERT_EQ(steps, 87);
  EXPECT_TRUE(out.sweepArea.UntouchedFrom(87));
  EXPECT_TRUE(out.peakVel.UntouchedFrom(87));
  EXPECT_TRUE(out.equilVel.UntouchedFrom(87));

  // A first peak already below the stop velocity did not end the sweep.
  EXPECT_NEAR(out.peakVel[0], 0.018, 5e-4);
  EXPECT_LT(out.peakVel[0], zef::StopVelocitySI);
  int highest = 0;
  for (int k = 1; k < steps; ++k)
    if (out.peakVel[k] > out.peakVel[highest]) highest = k;
  EXPECT_EQ(highest + 1, 15);
  EXPECT_NEAR(out.peakVel[14], 1.53, 5e-3);
  EXPECT_EQ(out.peakVel[14], 0x1.87fe2fa6c3e5ap+0);
  EXPECT_NEAR(out.peakVel[84], 0.336, 5e-4);
  EXPECT_NEAR(out.peakVel[85], 0.332, 5e-4);
  EXPECT_NEAR(out.peakVel[86], 0.328, 5e-4);
  EXPECT_EQ(out.peakVel[84], 0x1.5792ad96f1b5fp-2);
  EXPECT_EQ(out.peakVel[86], 0x1.4f976447462c4p-2);
  // Step 86 was still above the stop velocity; 87 is the first below it.
  EXPECT_GE(out.peakVel[85], zef::StopVelocitySI);

  EXPECT_NEAR(out.crossArea[0], 270.0, 0.5);
  EXPECT_NEAR(out.crossVel[0], 1.08, 5e-3);
  EXPECT_NEAR(out.ampRatio[0], 0.977, 5e-4);
  EXPECT_NEAR(out.hydRadius[0], 5.40, 5e-3);
  EXPECT_EQ(out.crossArea[0], 0x1.0df7a0601d4edp+8);
  EXPECT_EQ(out.crossVel[0], 0x1.1447eafbdc61ap+0);
  EXPECT_EQ(out.ampRatio[0], 0x1.f436300967e4cp-1);
  EXPECT_EQ(out.hydRadius[0], 0x1.598ee1c2b4dfcp+2);
  ExpectHoursAxis(out);
  ExpectSweepEntriesFromTheModel(in, out, steps, 8.0);

  // The curves belong to the crossing area, evaluated as a single section.
  const SectionOutputs at = SectionAt(in, out.crossArea[0]);
  EXPECT_EQ(out.hydRadius[0], at.hydRadius[0]);
  EXPECT_EQ(out.ampRatio[0], at.ampRatio[0]);
  for (int j = 0; j < zef::SeriesLength; ++j) {
    EXPECT_EQ(out.velocity[j], at.velocity[j]) << j;
    EXPECT_EQ(out.seaTide[j], at.seaTide[j]) << j;
    EXPECT_EQ(out.bayTide[j], at.bayTide[j]) << j;
  }
}

TEST(ZefCalc, PeakThatNeverFallsBelowTheStopVelocityRunsAllSteps) {
  SweepInputs in;
  in.areaScale = 1.0;  // areas up to 20 m2: the peak rises all the way
  SweepOutputs out;
  CallSweep(in, out);
  EXPECT_TRUE(out.GuardsIntact());
  ASSERT_EQ(out.Steps(), 200);
  EXPECT_EQ(out.sweepArea[199], 19.901000296580605);
  in.areaScale = 3.0;
  CallSweep(in, out);
  EXPECT_EQ(out.sweepArea[199], 19.901000296580605 * 3.0);
}

TEST(ZefCalc, NoCrossingLeavesTheCallersCurvesAndReportsTheSentinel) {
  SweepInputs in;
  in.tideAmp = 0.01;  // a weak tide: the peak stays far below equilibrium
  in.tideAmp2 = 0.001;
  SweepOutputs out;
  CallSweep(in, out);
  EXPECT_TRUE(out.GuardsIntact());
  const int steps = out.Steps();
  ASSERT_GE(steps, 2);
  EXPECT_EQ(out.ampRatio[0], -9999.0);
  EXPECT_EQ(out.crossArea[0], -9999.0);
  EXPECT_EQ(out.crossVel[0], -9999.0);
  EXPECT_TRUE(out.seaTide.UntouchedFrom(0));
  EXPECT_TRUE(out.bayTide.UntouchedFrom(0));
  EXPECT_TRUE(out.sweepArea.UntouchedFrom(steps));
  EXPECT_TRUE(out.peakVel.UntouchedFrom(steps));
  EXPECT_TRUE(out.equilVel.UntouchedFrom(steps));
  ExpectHoursAxis(out);
  ExpectSweepEntriesFromTheModel(in, out, steps, 8.0);

  // hydRadius and velocity are those of the last sweep step.
  zef::InletCase inlet{in.tideAmp, in.tideAmp2, in.bayArea, in.lossEntry,
                       in.lossExit, in.channelLength, in.manningN, in.perimeter,
                       zef::GravitySI, 0.0, 0.0};
  zef::InletFrequencies(in.period, &inlet.omega, &inlet.omegaDays);
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  double R, r, v[zef::SeriesLength];
  zef::SweepPeakAt(inlet, out.sweepArea[steps - 1], 8.0, days, &R, &r, v);
  EXPECT_EQ(out.hydRadius[0], R);
  for (int j = 0; j < zef::SeriesLength; ++j) EXPECT_EQ(out.velocity[j], v[j]) << j;
}

TEST(ZefCalc, EnglishUnitsSweepWithTheirConstantsAndCrossWithEight) {
  SweepInputs in;  // about the typical inlet in feet
  in.tideAmp = 1.64;
  in.tideAmp2 = 0.164;
  in.areaScale = 1076;
  in.bayArea = 5.38e7;
  in.channelLength = 1640;
  in.perimeter = 164;
  in.unitSystem = 0;
  SweepOutputs out;
  CallSweep(in, out);
  EXPECT_TRUE(out.GuardsIntact());
  const int steps = out.Steps();
  ASSERT_EQ(steps, 94);
  ExpectSweepEntriesFromTheModel(in, out, steps, 3.5999999046325684);
  // The sweep stopped at the first non-rising peak below 1.0 ft/s.
  EXPECT_LT(out.peakVel[steps - 1], 1.0);
  EXPECT_LE(out.peakVel[steps - 1] - out.peakVel[steps - 2], 0.0);
  for (int k = 1; k < steps - 1; ++k) {
    EXPECT_FALSE(out.peakVel[k] < 1.0 && out.peakVel[k] - out.peakVel[k - 1] <= 0.0)
        << "the sweep should have stopped at step " << k + 1;
  }
  EXPECT_EQ(out.crossArea[0], 2903.8445796129367);
  EXPECT_EQ(out.crossVel[0], 3.5412361091720017);
  const SectionOutputs at = SectionAt(in, out.crossArea[0]);  // friction 8.0
  EXPECT_EQ(out.ampRatio[0], at.ampRatio[0]);
  EXPECT_EQ(out.ampRatio[0], 0.93269342110793974);
  EXPECT_EQ(out.hydRadius[0], at.hydRadius[0]);
  for (int j = 0; j < zef::SeriesLength; ++j) {
    EXPECT_EQ(out.velocity[j], at.velocity[j]) << j;
    EXPECT_EQ(out.bayTide[j], at.bayTide[j]) << j;
  }
  ExpectHoursAxis(out);
}

TEST(ZefCalc, SelectorTwoIsSIPhysicsWithEnglishCoefficients) {
  SweepInputs in;
  SweepOutputs si;
  CallSweep(in, si);
  in.unitSystem = 2;
  SweepOutputs two;
  CallSweep(in, two);
  EXPECT_TRUE(two.GuardsIntact());
  ASSERT_EQ(two.Steps(), 87);  // SI friction and stop velocity
  for (int k = 0; k < 87; ++k) {
    EXPECT_EQ(two.peakVel[k], si.peakVel[k]) << k;
    EXPECT_EQ(two.equilVel[k],
              zef::EquilibriumVelocity(two.sweepArea[k], in.period, 0, 0, 0.0, 1.0))
        << k;
  }
  // English coefficients make the equilibrium velocity far larger: no crossing.
  EXPECT_EQ(two.crossArea[0], -9999.0);
}

TEST(ZefCalc, NaNPeaksNeverStopTheSweep) {
  SweepInputs in;
  in.bayArea = std::nan("");
  SweepOutputs out;
  CallSweep(in, out);
  EXPECT_TRUE(out.GuardsIntact());
  EXPECT_EQ(out.Steps(), 200);
  EXPECT_EQ(out.crossArea[0], -9999.0);
  ExpectHoursAxis(out);
}

}  // namespace
