// Forcing that does not repeat (constituents, records), the periodic state
// of weakly damped systems, and the sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cases.h"
#include "model/constants.h"
#include "model/area_prism.h"
#include "model/sweep_rule.h"
#include "nonlinear/inlet.h"
#include "tests/support/calls.h"

namespace zef::nl::test {
namespace {

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr double Pi = 3.141592653589793;

// The spin-up integration (the door for forcing that does not repeat)
// against the periodic state: a constituent of unrelated period and
// negligible amplitude, or the tide given as a record sampled every five
// minutes, must give the periodic answer.
TEST(NonlinearForcing, SpinUpRunsMatchThePeriodicState) {
  const InletCase c = TypicalSI(300.0);
  const SectionResult periodic = EvaluateSection(c);

  InletCase extra = c;
  extra.sea.constituents = {{1e-9, 43200.0 * 1.0001, 10.0}};
  extra.sea.duration = 5 * 86400.0;
  extra.sea.spinUpPeriods = 6;
  const SectionResult spun = EvaluateSection(extra);
  EXPECT_FALSE(spun.info.periodic);

  InletCase rec = c;
  for (double t = 0.0; t <= 16 * 86400.0; t += 300.0) {
    const double tau = 2.0 * Pi * t / c.sea.period;
    rec.sea.record.time.push_back(t);
    rec.sea.record.level.push_back(c.sea.tideAmp * std::sin(tau) + c.sea.tideAmp2 * std::sin(2 * tau));
  }
  rec.sea.spinUpPeriods = 20;  // from rest
  const SectionResult recorded = EvaluateSection(rec);

  struct Tol {
    const SectionResult* r;
    double rel;
    double lagDeg;
  };
  for (const Tol& t : {Tol{&spun, 1e-6, 1e-4}, Tol{&recorded, 2e-5, 2e-3}}) {
    const SectionResult& s = *t.r;
    EXPECT_NEAR(s.ampRatio, periodic.ampRatio, t.rel * periodic.ampRatio);
    EXPECT_NEAR(s.peakFloodVel, periodic.peakFloodVel, t.rel * periodic.peakFloodVel);
    EXPECT_NEAR(s.peakEbbVel, periodic.peakEbbVel, t.rel * periodic.peakEbbVel);
    EXPECT_NEAR(s.tidalPrism, periodic.tidalPrism, 10 * t.rel * periodic.tidalPrism);
    EXPECT_NEAR(s.lagHighWater, periodic.lagHighWater, t.lagDeg);
  }
}

// Weakly damped systems, where Newton's first steps overshoot: near
// resonance (beta about 1, a smooth wide channel), and a huge bay behind a
// short channel. The state found must be periodic when checked by a plain
// fixed-step RK4 of the equations written here.
TEST(NonlinearForcing, WeaklyDampedStatesArePeriodic) {
  struct Case {
    const char* name;
    double area, perimeter, length, bayArea, n, a0, minRatio;
  };
  const Case cases[] = {
      {"at resonance", 5000.0, 200.0, 5000.0, 4.97e8, 0.02, 0.02, 2.0},
      {"large bay, short channel, small tide", 670.0, 60.0, 200.0, 5.0e8, 0.02, 0.01, 0.5},
  };
  for (const Case& k : cases) {
    InletCase c = TypicalSI(k.area);
    c.perimeter = k.perimeter;
    c.channelLength = k.length;
    c.bayArea = k.bayArea;
    c.manningN = k.n;
    c.sea.tideAmp = k.a0;
    c.sea.tideAmp2 = 0.0;
    c.lossEntry = 0.05;
    c.lossExit = 0.3;
    const SectionResult s = EvaluateSection(c);
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(s.info.converged);
    const double g = GravitySI;
    const double R = c.area / c.perimeter;
    const double F = c.lossEntry + c.lossExit + SweepFrictionSI * g * c.manningN * c.manningN /
                     std::cbrt(R) * c.channelLength / (4.0 * R);
    const double w = 2.0 * Pi / c.sea.period;
    const auto f = [&](double t, const double* x, double* d) {
      d[0] = g / c.channelLength * (c.sea.tideAmp * std::sin(w * t) - x[1]) -
             F * x[0] * std::fabs(x[0]) / (2.0 * c.channelLength);
      d[1] = c.area * x[0] / c.bayArea;
    };
    double x[2] = {s.state[0], s.state[1]};
    const int steps = 200000;
    const double h = c.sea.period / steps;
    for (int i = 0; i < steps; ++i) {
      const double t = i * h;
      double k1[2], k2[2], k3[2], k4[2], y[2];
      f(t, x, k1);
      for (int j = 0; j < 2; ++j) y[j] = x[j] + 0.5 * h * k1[j];
      f(t + 0.5 * h, y, k2);
      for (int j = 0; j < 2; ++j) y[j] = x[j] + 0.5 * h * k2[j];
      f(t + 0.5 * h, y, k3);
      for (int j = 0; j < 2; ++j) y[j] = x[j] + h * k3[j];
      f(t + h, y, k4);
      for (int j = 0; j < 2; ++j) x[j] += h / 6.0 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    }
    EXPECT_NEAR(x[0], s.state[0], 1e-7 * s.peakFloodVel);
    EXPECT_NEAR(x[1], s.state[1], 1e-7 * s.bayRange);
    EXPECT_GT(s.ampRatio, k.minRatio);
  }
}

// The sweep takes the library's trial areas bit for bit and its stop rule:
// both checked against ZefCalc's own sweep (the rule of model/sweep_rule.h
// ends the library's sweep exactly where ZefCalc ends it). Each step, started
// from its neighbour's state, is the section evaluated afresh.
TEST(NonlinearSweep, TrialAreasStopRuleAndContinuation) {
  // ZefCalc over all 200 steps with areaScale 1: its trial areas are the
  // factors themselves (factor * 1 is exact), so factor * 100 is step for
  // step the trial area of areaScale 100.
  zeftest::CaseInputs all = zeftest::AllStepsInlet();
  zeftest::SweepCells factors;
  zeftest::FillCells(&factors, std::nan(""));
  zeftest::CallSweep(all, factors);
  for (int k = 1; k <= MaxSweepSteps; ++k)
    EXPECT_TRUE(Same(SweepFactor(k), factors.sweepArea[k - 1])) << "step " << k;
  EXPECT_TRUE(Same(LastSweepFactor, factors.sweepArea[MaxSweepSteps - 1]));

  // The typical inlet: the library's sweep stops at its 87th step, and the
  // stop rule holds there and at no step before.
  zeftest::CaseInputs typical = zeftest::TypicalInlet();
  zeftest::SweepCells lib;
  zeftest::FillCells(&lib, std::nan(""));
  zeftest::CallSweep(typical, lib);
  int libSteps = 0;
  while (libSteps < MaxSweepSteps && !std::isnan(lib.sweepArea[libSteps])) ++libSteps;
  ASSERT_EQ(libSteps, zeftest::TypicalInletSteps);
  for (int k = 1; k <= libSteps; ++k)
    EXPECT_EQ(SweepStops(lib.peakVel, k, StopVelocitySI), k == libSteps) << "step " << k;

  InletCase c = TypicalSI(1.0);
  c.sea.tideAmp2 = 0.0;
  const SweepResult sw = RunSweep(c, typical.size);
  ASSERT_GE(sw.steps, 2);
  ASSERT_EQ(sw.sweepArea.size(), static_cast<std::size_t>(sw.steps));
  EXPECT_TRUE(sw.allConverged);
  for (int k = 1; k <= sw.steps; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    EXPECT_TRUE(Same(sw.sweepArea[i], factors.sweepArea[i] * typical.size)) << "step " << k;
    if (k <= libSteps) {
      EXPECT_TRUE(Same(sw.sweepArea[i], lib.sweepArea[i])) << "step " << k;
    }
    EXPECT_EQ(sw.equilVel[i], EquilibriumVelocity(sw.sweepArea[i], c.sea.period, SelectAreaPrism(1, 0, 0.0, 1.0)));
    EXPECT_EQ(SweepStops(sw.peakVel.data(), k, StopVelocitySI), k == sw.steps) << "step " << k;
  }
  for (const std::size_t i : {std::size_t{1}, std::size_t{15}, static_cast<std::size_t>(sw.steps - 1)}) {
    c.area = sw.sweepArea[i];
    const SectionResult s = EvaluateSection(c);
    EXPECT_NEAR(sw.peakVel[i], s.peakFloodVel, 1e-9 * s.peakFloodVel) << "step " << i + 1;
    EXPECT_NEAR(sw.ebbVel[i], s.peakEbbVel, 1e-9 * s.peakEbbVel);
    EXPECT_NEAR(sw.ampRatio[i], s.ampRatio, 1e-9 * s.ampRatio);
  }
}

}  // namespace
}  // namespace zef::nl::test
