// Keulegan's inlet under the sea tides beyond tideAmp and tideAmp2, against
// answers found without them: constituent tables that are the plain tide,
// a record sampled from it, and a sea of two unrelated constituents against
// the nonlinear model as its inertia vanishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "nonlinear/inlet.h"
#include "nonlinear/sea_tide.h"
#include "nonlinear/tests/cases.h"
#include "study/models/keulegan/keulegan_inlet.h"

namespace zef::study {
namespace {

using nl::test::TypicalSI;

constexpr double Pi = 3.141592653589793;

// The figures of two sections within `rel` of each other (velocities of
// the flood peak, levels of the sea's range, the prism of itself) and the
// lag within `lagDeg` (K is of the sea's main amplitude, checked apart).
void ExpectSameFigures(const nl::SectionResult& a, const nl::SectionResult& b, double rel,
                       double lagDeg) {
  const double speed = b.peakFloodVel, level = b.seaRange;
  EXPECT_NEAR(a.peakFloodVel, b.peakFloodVel, rel * speed);
  EXPECT_NEAR(a.peakEbbVel, b.peakEbbVel, rel * speed);
  EXPECT_NEAR(a.meanVelocity, b.meanVelocity, rel * speed);
  EXPECT_NEAR(a.tidalPrism, b.tidalPrism, rel * b.tidalPrism);
  EXPECT_NEAR(a.bayRange, b.bayRange, rel * level);
  EXPECT_NEAR(a.seaRange, b.seaRange, rel * level);
  EXPECT_NEAR(a.meanBayLevel, b.meanBayLevel, rel * level);
  EXPECT_NEAR(a.ampRatio, b.ampRatio, rel);
  EXPECT_NEAR(a.mainAmpRatio, b.mainAmpRatio, rel);
  EXPECT_NEAR(a.lagHighWater, b.lagHighWater, lagDeg);
}

// Tables that hold only the plain tide's constituents (the main one, and
// the one at twice its frequency) are the plain tide: the same periodic
// state, to round-off (the root's tolerance, 2^-44 of the level scale).
TEST(KeuleganForcing, ConstituentTablesOfThePlainTideAreIt) {
  for (const double amp2 : {0.0, 0.15}) {
    nl::InletCase plain = TypicalSI(200.0);
    plain.sea.tideAmp2 = amp2;
    plain.riverFlow = 5.0;
    nl::InletCase tables = plain;
    tables.sea.tideAmp = 0.0;
    tables.sea.tideAmp2 = 0.0;
    tables.sea.constituents = {{plain.sea.tideAmp, plain.sea.period, 0.0}};
    if (amp2 > 0.0) tables.sea.constituents.push_back({amp2, 0.5 * plain.sea.period, 0.0});
    const nl::SectionResult a = KeuleganSection(plain);
    const nl::SectionResult b = KeuleganSection(tables);
    SCOPED_TRACE(testing::Message() << "tideAmp2 " << amp2);
    ASSERT_TRUE(b.info.periodic && b.info.converged);
    ExpectSameFigures(b, a, 1e-11, 1e-9);
    EXPECT_DOUBLE_EQ(b.keuleganK, a.keuleganK);
    for (std::size_t j = 0; j < a.bayTide.size(); ++j)
      EXPECT_NEAR(b.bayTide[j], a.bayTide[j], 1e-11 * a.seaRange) << j;
  }
}

// The plain tide as a record sampled every five minutes over sixteen days
// is the plain tide to the record's interpolation error: the cubic Hermite
// interpolant with fourth-order slopes is within 5e-9 m of the sine and its
// slope within 2e-7 m per radian (measured here), which move the levels,
// velocities and the prism by about the first relative to the tide, and the
// times of high water by about the second over the tide's curvature. The
// spin-up of twenty periods leaves the start's offset at exp(-20 pi K)
// (K = 1.13 here).
TEST(KeuleganForcing, ARecordOfThePlainTideIsIt) {
  nl::InletCase plain = TypicalSI(200.0);
  plain.sea.tideAmp2 = 0.0;
  const double a0 = plain.sea.tideAmp;
  nl::InletCase rec = plain;
  rec.sea.tideAmp = 0.0;
  const double h = 300.0;
  for (double t = 0.0; t <= 16 * 86400.0; t += h) {
    rec.sea.record.time.push_back(t);
    rec.sea.record.level.push_back(a0 * std::sin(2.0 * Pi * t / plain.sea.period));
  }
  rec.sea.spinUpPeriods = 20;

  // The interpolation error, on a grid ten times finer than the samples.
  const nl::SeaLevel sea(rec.sea);
  double error = 0.0, slopeError = 0.0;
  for (double tau = sea.TauFirst(); tau <= sea.TauLast(); tau += 0.1 * sea.Omega() * h) {
    error = std::max(error, std::fabs(sea.Level(tau) - a0 * std::sin(tau)));
    slopeError = std::max(slopeError, std::fabs(sea.Slope(tau) - a0 * std::cos(tau)));
  }
  EXPECT_LT(error, 5e-9);
  EXPECT_LT(slopeError, 4e-7);

  const nl::SectionResult a = KeuleganSection(plain);
  const nl::SectionResult b = KeuleganSection(rec);
  ASSERT_FALSE(b.info.periodic);
  EXPECT_NEAR(a.keuleganK, 1.13, 0.01);
  // A record's K is of half the range of its samples (K goes as a0^-1/2).
  const auto [lo, hi] = std::minmax_element(rec.sea.record.level.begin(), rec.sea.record.level.end());
  EXPECT_NEAR(b.keuleganK, a.keuleganK * std::sqrt(a0 / (0.5 * (*hi - *lo))), 1e-14);
  ExpectSameFigures(b, a, 10.0 * error / a0, 10.0 * (slopeError / a0) * 180.0 / Pi);
  // The series from the window's start, a whole number of periods after
  // the record's: the plain tide's phase.
  for (std::size_t j = 0; j < a.bayTide.size(); ++j) {
    EXPECT_NEAR(b.seaTide[j], a.seaTide[j], error) << j;
    EXPECT_NEAR(b.bayTide[j], a.bayTide[j], 10.0 * error) << j;
  }
}

// A sea of two constituents of unrelated periods (M2 and S2: a spring-neap
// cycle, no periodic state), and a river: the nonlinear model with a
// channel of 1 cm (the losses F as before) is Keulegan's inlet, to the
// inertia's share (as KeuleganInlet.NonlinearModelWithoutInertia). Both
// spun up long enough that neither start is seen.
TEST(KeuleganForcing, TwoConstituentsAsTheNonlinearModelWithoutInertia) {
  nl::InletCase c = TypicalSI(400.0);
  c.channelLength = 0.01;
  c.riverFlow = 5.0;
  c.sea.tideAmp = 0.0;
  c.sea.tideAmp2 = 0.0;
  c.sea.constituents = {{0.5, 44712.0, 0.0}, {0.2, 43200.0, 30.0}};
  c.sea.duration = 4 * 86400.0;
  c.sea.spinUpPeriods = 6;
  const nl::SectionResult k = KeuleganSection(c);
  const nl::SectionResult n = nl::EvaluateSection(c);
  ASSERT_FALSE(k.info.periodic);
  ASSERT_FALSE(n.info.periodic);
  EXPECT_EQ(k.keuleganK, n.keuleganK);
  EXPECT_EQ(k.equilVel, n.equilVel);
  ExpectSameFigures(k, n, 1e-3, 0.02);
  // (The nonlinear model's series stand at the library's time axis, whose
  // days are single precision: its sea differs by up to 2e-7 m.)
  for (std::size_t j = 0; j < k.bayTide.size(); ++j) {
    EXPECT_NEAR(k.seaTide[j], n.seaTide[j], 1e-6 * n.seaRange) << j;
    EXPECT_NEAR(k.bayTide[j], n.bayTide[j], 1e-3 * n.seaRange) << j;
  }
}

// A window shorter than one main period is bad input.
TEST(KeuleganForcing, RefusesAWindowShorterThanAPeriod) {
  nl::InletCase c = TypicalSI(200.0);
  c.sea.constituents = {{0.2, 43200.0, 0.0}};
  c.sea.duration = 0.5 * c.sea.period;
  EXPECT_THROW(KeuleganSection(c), std::invalid_argument);
  c = TypicalSI(200.0);
  c.sea.tideAmp = 0.0;
  c.sea.tideAmp2 = 0.0;
  for (double t = 0.0; t <= 1.5 * c.sea.period; t += 600.0) {
    c.sea.record.time.push_back(t);
    c.sea.record.level.push_back(0.5 * std::sin(2.0 * Pi * t / c.sea.period));
  }
  EXPECT_THROW(KeuleganSection(c), std::invalid_argument);
}

}  // namespace
}  // namespace zef::study
