// The series of a section through one period (Model::PeriodSeriesOf)
// against answers found another way: the linearised models' series
// against the library's and the harmonic model's own half-hourly samples
// at the times they share, the nonlinear model's extrema against the peaks
// and ranges that its section reports from its own solve, and the default
// of a model with only sampled series.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/models/harmonic/harmonic_model.h"
#include "study/models/model.h"
#include "study/models/linear_quantities.h"
#include "study/models/model_registry.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

// The typical inlet under a 12-hour tide: every half hour of the library's
// axis is then a step of 24 per period.
CaseInputs TwelveHourInlet() {
  CaseInputs c = TypicalInlet();
  c.period = 12.0 * 3600.0;
  return c;
}

TEST(PeriodSeries, HarmonicModelIsItsOwnHalfHourlySeriesAtTheSharedTimes) {
  const CaseInputs c = TwelveHourInlet();
  const SectionResult section = HarmonicModel().Section(c);
  const PeriodSeries s = HarmonicModel().PeriodSeriesOf(c, 24);
  ASSERT_TRUE(s.continuous);
  ASSERT_EQ(s.hours.size(), 25u);
  for (std::size_t k = 0; k <= 24; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.hours[k], section.timeAxis[k]);
    EXPECT_NEAR(s.sea[k], section.seaTide[k], 1e-15);
    EXPECT_NEAR(s.bay[k], section.bayTide[k], 1e-15);
    EXPECT_NEAR(s.velocity[k], section.velocity[k], 1e-14);
  }
  // Its marks are the section's continuous figures.
  ASSERT_TRUE(s.flood && s.ebb);
  EXPECT_NEAR(s.flood->value, *section.figures.Get(Figure::FloodPeakVel), 1e-14);
  EXPECT_NEAR(-s.ebb->value, *section.figures.Get(Figure::EbbPeakVel), 1e-14);
  EXPECT_NEAR(s.bayHigh->value - s.bayLow->value, *section.figures.Get(Figure::BayRange), 1e-14);
}

TEST(PeriodSeries, LinearModelIsTheLibrarysSeriesAtTheSharedTimes) {
  // The library's times are single-precision quotients j / 48 of a day:
  // exact for j a multiple of 3, elsewhere off by under 2^-24 relative, by
  // which its samples then differ at most |slope| times that offset.
  const CaseInputs c = TwelveHourInlet();
  const SectionResult section = LinearModel().Section(c);
  const PeriodSeries s = LinearModel().PeriodSeriesOf(c, 24);
  const LinearHarmonics h = HarmonicsOf(c);
  // The largest slope of each curve, per second.
  const auto maxSlope = [&](const TidalCurve& t) { return h.omega * (t.amp1 + 2.0 * t.amp2); };
  for (std::size_t k = 0; k <= 24; ++k) {
    SCOPED_TRACE(k);
    const double libraryDay = static_cast<double>(static_cast<float>(k) / 48.0f);
    const double offset = std::fabs(libraryDay - static_cast<double>(k) / 48.0) * 86400.0;
    if (k % 3 == 0) {
      EXPECT_EQ(offset, 0.0);
    }
    EXPECT_NEAR(s.velocity[k], section.velocity[k], 1e-14 + maxSlope(h.velocity) * offset);
    EXPECT_NEAR(s.sea[k], section.seaTide[k], 1e-15 + maxSlope(h.sea) * offset);
    EXPECT_NEAR(s.bay[k], section.bayTide[k], 1e-15 + maxSlope(h.bay) * offset);
  }
  // The continuous flood peak is above the library's largest sample, by
  // less than a half-hour's offset from the crest can take from it.
  ASSERT_TRUE(s.flood);
  const double sampled = *section.figures.Get(Figure::FloodPeakVel);
  EXPECT_GE(s.flood->value, sampled);
  EXPECT_LE(s.flood->value - sampled, 0.01 * s.flood->value);
}

TEST(PeriodSeries, NonlinearExtremaAreTheSectionsPeaksToTheSolversAccuracy) {
  const CaseInputs c = TypicalInlet();
  const SectionResult section = NonlinearModel().Section(c);
  for (const int points : {16, 500}) {
    SCOPED_TRACE(points);
    const PeriodSeries s = NonlinearModel().PeriodSeriesOf(c, points);
    ASSERT_TRUE(s.continuous);
    ASSERT_EQ(s.hours.size(), static_cast<std::size_t>(points) + 1);
    EXPECT_NEAR(s.periodHours, c.period / 3600.0, 1e-12);
    EXPECT_NEAR(s.hours.back(), s.periodHours, 1e-12);
    const double flood = *section.figures.Get(Figure::FloodPeakVel);
    const double ebb = *section.figures.Get(Figure::EbbPeakVel);
    ASSERT_TRUE(s.flood && s.ebb && s.bayHigh && s.bayLow && s.seaHigh && s.seaLow);
    EXPECT_NEAR(s.flood->value, flood, 1e-8 * flood);
    EXPECT_NEAR(-s.ebb->value, ebb, 1e-8 * ebb);
    const double bayRange = *section.figures.Get(Figure::BayRange);
    EXPECT_NEAR(s.bayHigh->value - s.bayLow->value, bayRange, 1e-8 * bayRange);
    const double seaRange = *section.figures.Get(Figure::SeaRange);
    EXPECT_NEAR(s.seaHigh->value - s.seaLow->value, seaRange, 1e-10 * seaRange);
    // The periodic state returns to itself, and no sample passes a peak.
    EXPECT_NEAR(s.velocity.front(), s.velocity.back(), 1e-8 * flood);
    for (const double v : s.velocity) {
      EXPECT_LE(v, s.flood->value * (1.0 + 1e-12));
      EXPECT_GE(v, s.ebb->value * (1.0 + 1e-12));
    }
  }
}

TEST(PeriodSeries, KeuleganExtremaAreTheSectionsPeaks) {
  // Its section's peaks are parabolas through 16384 samples a period (to
  // about 1e-9); the series' are roots on the trajectory (to its 1e-12).
  std::string problem;
  const Model* keulegan = ModelByName("keulegan", problem);
  ASSERT_NE(keulegan, nullptr) << problem;
  const CaseInputs c = TypicalInlet();
  const SectionResult section = keulegan->Section(c);
  const PeriodSeries s = keulegan->PeriodSeriesOf(c, 360);
  ASSERT_TRUE(s.continuous);
  ASSERT_TRUE(s.flood && s.ebb && s.bayHigh && s.bayLow && s.seaHigh && s.seaLow);
  const double flood = *section.figures.Get(Figure::FloodPeakVel);
  const double ebb = *section.figures.Get(Figure::EbbPeakVel);
  EXPECT_NEAR(s.flood->value, flood, 1e-8 * flood);
  EXPECT_NEAR(-s.ebb->value, ebb, 1e-8 * ebb);
  const double bayRange = *section.figures.Get(Figure::BayRange);
  EXPECT_NEAR(s.bayHigh->value - s.bayLow->value, bayRange, 1e-9 * bayRange);
  EXPECT_NEAR(s.velocity.front(), s.velocity.back(), 1e-8 * flood);
  for (const double v : s.velocity) {
    EXPECT_LE(v, s.flood->value * (1.0 + 1e-12));
    EXPECT_GE(v, s.ebb->value * (1.0 + 1e-12));
  }
  // Its half-hourly series at the times the two share (24 steps of a
  // 12-hour tide).
  CaseInputs twelve = c;
  twelve.period = 12.0 * 3600.0;
  const SectionResult half = keulegan->Section(twelve);
  const PeriodSeries t = keulegan->PeriodSeriesOf(twelve, 24);
  for (std::size_t k = 0; k <= 24; ++k) {
    EXPECT_NEAR(t.bay[k], half.bayTide[k], 1e-9) << k;
    EXPECT_NEAR(t.velocity[k], half.velocity[k], 1e-8) << k;
  }
}

// A model with only its half-hourly series: the default.
class SampledOnly final : public Model {
 public:
  const char* Name() const override { return "sampled"; }
  SectionResult Section(const CaseInputs& in) const override {
    SectionResult r = LinearModel().Section(in);
    r.velocity[3] = 9.0;  // a flood peak the default must find
    r.velocity[5] = -7.0;
    return r;
  }
  SweepResult Sweep(const CaseInputs& in) const override { return LinearModel().Sweep(in); }
  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion criterion) const override {
    return LinearModel().PeakAt(in, area, criterion);
  }
};

TEST(PeriodSeries, ByDefaultTheSamplesWithinThePeriod) {
  const CaseInputs c = TypicalInlet();  // 12.42 h: samples 0 .. 12 h
  const SampledOnly model;
  const PeriodSeries s = model.PeriodSeriesOf(c, 200);
  EXPECT_FALSE(s.continuous);
  ASSERT_EQ(s.hours.size(), 25u);
  EXPECT_EQ(s.hours.back(), 12.0);
  ASSERT_TRUE(s.flood && s.ebb);
  EXPECT_EQ(s.flood->value, 9.0);
  EXPECT_EQ(s.flood->hours, 1.5);
  EXPECT_EQ(s.ebb->value, -7.0);
  EXPECT_EQ(s.ebb->hours, 2.5);
}

TEST(PeriodSeries, RefusesAPointCountOutOfRange) {
  const CaseInputs c = TypicalInlet();
  for (const Model* m : {&LinearModel(), &HarmonicModel(), &NonlinearModel()}) {
    EXPECT_THROW(m->PeriodSeriesOf(c, MinPointsPerPeriod - 1), std::invalid_argument) << m->Name();
    EXPECT_THROW(m->PeriodSeriesOf(c, MaxPointsPerPeriod + 1), std::invalid_argument) << m->Name();
  }
}

}  // namespace
