// The sweep criterion on the linear model: by the flood peak the equilibria
// are the library's to the bit; the ebb peaks are those of the library's
// own velocity series; by the ebb peak the equilibria move and each lies on
// a sign change of the ebb curve against the equilibrium velocity.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "study/models/library.h"
#include "study/models/equilibria.h"
#include "study/runs/run.h"
#include "typical_case.h"
#include "zefcalc.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;
const auto English = zef::study::testing::TypicalEnglishInlet;

// ZefCalc called here as any host calls it: the curves and the crossing.
struct LibrarySweep {
  int steps = 0;
  std::vector<double> area, peak, equil;
  double crossArea = 0.0, crossVel = 0.0;
};

LibrarySweep CallZefCalc(CaseInputs c) {
  LibrarySweep s;
  std::vector<double> area(ZEFCALC_MAX_SWEEP_STEPS, -1.0), peak(ZEFCALC_MAX_SWEEP_STEPS),
      equil(ZEFCALC_MAX_SWEEP_STEPS);
  std::vector<double> sea(ZEFCALC_SERIES_LENGTH), bay(ZEFCALC_SERIES_LENGTH),
      time(ZEFCALC_SERIES_LENGTH), vel(ZEFCALC_SERIES_LENGTH);
  double hyd = 0.0, amp = 0.0;
  ZefCalc(&c.tideAmp, &c.tideAmp2, &c.areaScale, &c.bayArea, &c.lossEntry, &c.lossExit,
          &c.channelLength, &c.manningN, &hyd, &c.period, &c.unitSystem, &c.relationSet,
          area.data(), peak.data(), equil.data(), sea.data(), bay.data(), time.data(),
          &c.perimeter, &amp, vel.data(), &s.crossVel, &s.crossArea, &c.prismCoef,
          &c.prismExp);
  while (s.steps < ZEFCALC_MAX_SWEEP_STEPS && area[static_cast<std::size_t>(s.steps)] != -1.0)
    ++s.steps;
  const auto k = static_cast<std::ptrdiff_t>(s.steps);
  s.area.assign(area.begin(), area.begin() + k);
  s.peak.assign(peak.begin(), peak.begin() + k);
  s.equil.assign(equil.begin(), equil.begin() + k);
  return s;
}

// The velocity series of ZefCalib at an area, with its friction constant
// of 8.0, which an SI sweep's steps use too.
std::vector<double> SectionVelocity(CaseInputs c, double area) {
  std::vector<double> sea(ZEFCALC_SERIES_LENGTH), bay(ZEFCALC_SERIES_LENGTH),
      time(ZEFCALC_SERIES_LENGTH), vel(ZEFCALC_SERIES_LENGTH);
  double hyd = 0.0, amp = 0.0, equil = 0.0, areaOut = 0.0;
  ZefCalib(&c.tideAmp, &c.tideAmp2, &area, &c.bayArea, &c.lossEntry, &c.lossExit,
           &c.channelLength, &c.manningN, &hyd, &c.period, &c.unitSystem, &c.relationSet,
           sea.data(), bay.data(), time.data(), &c.perimeter, &amp, vel.data(), &equil,
           &areaOut, &c.prismCoef, &c.prismExp);
  return vel;
}

TEST(Criterion, FloodIsTheLibrarysCurveAndCrossingToTheBit) {
  for (const CaseInputs& c : {TypicalInlet(), English()}) {
    SCOPED_TRACE(c.unitSystem);
    const LibrarySweep lib = CallZefCalc(c);
    const SweepResult r = RunSweep(c, LinearModel(), Criterion::Flood);
    ASSERT_EQ(r.steps, lib.steps);
    const std::vector<Equilibrium> want = FindEquilibria(
        lib.area.data(), lib.peak.data(), lib.equil.data(), lib.area.size());
    ASSERT_EQ(r.equilibria.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(r.equilibria[i].area, want[i].area);
      EXPECT_EQ(r.equilibria[i].velocity, want[i].velocity);
      EXPECT_EQ(r.equilibria[i].kind, want[i].kind);
    }
    EXPECT_EQ(r.crossArea, lib.crossArea);
    EXPECT_EQ(r.crossVel, lib.crossVel);
    EXPECT_FALSE(r.hasEbbVel);  // the library's sweep alone
  }
}

TEST(Criterion, EbbPeaksAreThoseOfTheLibrarysSeries) {
  // In SI units the sweep's friction constant is the section's, so every
  // step's series is ZefCalib's at its trial area.
  const CaseInputs c = TypicalInlet();
  const SweepResult r = RunSweep(c, LinearModel(), Criterion::Ebb);
  ASSERT_TRUE(r.hasEbbVel);
  for (std::size_t i = 0; i < static_cast<std::size_t>(r.steps); i += 7) {
    const std::vector<double> v = SectionVelocity(c, r.sweepArea[i]);
    EXPECT_EQ(r.ebbVel[i], -*std::min_element(v.begin(), v.end())) << "step " << i + 1;
    EXPECT_EQ(r.peakVel[i], *std::max_element(v.begin(), v.end())) << "step " << i + 1;
  }
}

// In feet the sweep's friction constant (3.6) is not the section's: the
// series of each step is the model's sweep step in full, whose flood peak
// is the library's curve to the bit.
TEST(Criterion, EbbPeaksUseTheSweepsFrictionInFeet) {
  const CaseInputs c = English();
  const LibrarySweep lib = CallZefCalc(c);
  const SweepResult r = RunSweep(c, LinearModel(), Criterion::Ebb);
  const zef::UnitValues units = zef::UnitConstants(c.unitSystem);
  ASSERT_NE(units.frictionConst, zef::SectionFrictionConst);
  const zef::InletCase inlet = zef::MakeInletCase(
      {c.tideAmp, c.tideAmp2, c.bayArea, c.lossEntry, c.lossExit, c.channelLength, c.manningN,
       c.perimeter, c.period, c.unitSystem, c.relationSet, c.prismCoef, c.prismExp});
  Series days{}, v{};
  zef::FillTimeDays(days.data());
  for (std::size_t i = 0; i < static_cast<std::size_t>(r.steps); i += 5) {
    const zef::TideResponse response =
        zef::ComputeResponse(inlet, lib.area[i], units.frictionConst);
    zef::VelocitySeries(zef::MakeSeriesTerms(inlet, lib.area[i], response), days.data(),
                        v.data());
    EXPECT_EQ(zef::SeriesPeak(v.data()), lib.peak[i]) << "step " << i + 1;
    EXPECT_EQ(r.ebbVel[i], -*std::min_element(v.begin(), v.end())) << "step " << i + 1;
  }
}

TEST(Criterion, EbbEquilibriaMoveAndLieOnTheEbbCurve) {
  for (const CaseInputs& c : {TypicalInlet(), English()}) {
    SCOPED_TRACE(c.unitSystem);
    const SweepResult flood = RunSweep(c, LinearModel(), Criterion::Flood);
    const SweepResult ebb = RunSweep(c, LinearModel(), Criterion::Ebb);
    ASSERT_EQ(ebb.steps, flood.steps);  // the stop rule stays the flood peak's
    ASSERT_EQ(ebb.equilibria.size(), 2u);
    EXPECT_NE(ebb.equilibria.back().area, flood.equilibria.back().area);
    for (const Equilibrium& e : ebb.equilibria) {
      const std::size_t n = e.lower;
      ASSERT_LT(n + 1, static_cast<std::size_t>(ebb.steps));
      EXPECT_LE(ebb.sweepArea[n], e.area);
      EXPECT_LE(e.area, ebb.sweepArea[n + 1]);
      const double before = ebb.ebbVel[n] - ebb.equilVel[n];
      const double after = ebb.ebbVel[n + 1] - ebb.equilVel[n + 1];
      EXPECT_LT(before * after, 0.0) << "no sign change at step " << n + 1;
      EXPECT_EQ(e.kind, before > 0.0 ? EquilibriumKind::Stable : EquilibriumKind::Unstable);
    }
    // The crossing is the last one, and the inlet there is ZefCalib's.
    ASSERT_TRUE(ebb.crossingFound);
    EXPECT_EQ(ebb.crossArea, ebb.equilibria.back().area);
    CaseInputs at = c;
    at.area = ebb.crossArea;
    const SectionResult s = RunSection(at);
    EXPECT_EQ(ebb.ampRatio, s.ampRatio);
    EXPECT_EQ(ebb.velocity, s.velocity);
    EXPECT_EQ(ebb.bayTide, s.bayTide);
  }
}

// The larger of the two peaks lies above both curves, so on the falling
// branch it meets the equilibrium velocity at a larger area than either.
TEST(Criterion, MaxCrossesBeyondBothPeaks) {
  const SweepResult flood = RunSweep(TypicalInlet(), LinearModel(), Criterion::Flood);
  const SweepResult ebb = RunSweep(TypicalInlet(), LinearModel(), Criterion::Ebb);
  const SweepResult max = RunSweep(TypicalInlet(), LinearModel(), Criterion::Max);
  ASSERT_TRUE(max.crossingFound);
  EXPECT_GE(max.crossArea, flood.crossArea);
  EXPECT_GE(max.crossArea, ebb.crossArea);
  EXPECT_EQ(max.equilibria.back().kind, EquilibriumKind::Stable);
}

}  // namespace
