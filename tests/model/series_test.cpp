// Time axis, the three series and the peak of the velocity series.
#include "model/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "model/constants.h"
#include "model/inlet.h"
#include "model/time_axis.h"

namespace zef {
namespace {

TEST(TimeAxis, DaysInSinglePrecisionThenExactHours) {
  double t[SeriesLength];
  FillTimeDays(t);
  EXPECT_EQ(t[0], 0.0);
  EXPECT_EQ(t[1], 0.02083333395421505);
  EXPECT_NE(t[1], 1.0 / 48.0);
  EXPECT_EQ(t[48], 1.0);
  EXPECT_EQ(t[96], 2.0);
  for (int j = 0; j < SeriesLength; ++j) {
    EXPECT_EQ(t[j], static_cast<double>(static_cast<float>(j) / 48.0f)) << j;
  }
  FillTimeHours(t);
  for (int j = 0; j < SeriesLength; ++j) EXPECT_EQ(t[j], 0.5 * j) << j;
}

class WorkedSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    InletFrequencies(44712.0, &omega, &omegaDays);
    FillTimeDays(t);
  }
  double omega = 0.0;
  double omegaDays = 0.0;
  double t[SeriesLength] = {};
};

TEST_F(WorkedSeries, VelocityPeakOfTheWorkedExample) {
  const TideResponse r = ComputeResponse(0.5, 0.05, 300.0, 5e6, 0.1, 1.0, 500.0,
                                         0.03, 5.0, omega, GravitySI, 8.0);
  double v[SeriesLength];
  VelocitySeries(omega, 5e6, 300.0, 0.5, r.ampRatio, omegaDays, t, r.lag1,
                 r.ampRatio2, r.lag2, v);
  const double peak = SeriesPeak(v);
  EXPECT_NEAR(peak, 0.970, 5e-4);
  EXPECT_EQ(peak, 0x1.f0c2203ac46p-1);
  // Sample 10 in the order of the formula.
  const double t10 = t[10];
  EXPECT_EQ(v[10], (std::cos(omegaDays * t10 - r.lag1) * (0.5 * r.ampRatio) +
                    std::cos((2.0 * omegaDays) * t10 - r.lag2) *
                        ((0.5 * 2.0) * r.ampRatio2)) *
                       ((omega * 5e6) / 300.0));
}

TEST_F(WorkedSeries, SeaAndBayTides) {
  const TideResponse r = ComputeResponse(0.5, 0.05, 300.0, 5e6, 0.1, 1.0, 500.0,
                                         0.03, 5.0, omega, GravitySI, 8.0);
  double sea[SeriesLength];
  double bay[SeriesLength];
  SeaSeries(0.5, omegaDays, t, 0.05, sea);
  BaySeries(0.5, r.ampRatio, omegaDays, t, r.lag1, r.ampRatio2, r.lag2, bay);
  EXPECT_EQ(sea[0], 0.0);
  for (int j : {1, 37, 96}) {
    const double wt = omegaDays * t[j];
    EXPECT_EQ(sea[j], std::sin(wt) * 0.5 + std::sin((2.0 * omegaDays) * t[j]) * 0.05);
    EXPECT_EQ(bay[j], (0.5 * r.ampRatio) * std::sin(wt - r.lag1) +
                          std::sin((2.0 * omegaDays) * t[j] - r.lag2) *
                              (r.ampRatio2 * 0.5));
  }
}

TEST_F(WorkedSeries, OneConstituentIsAPureWave) {
  const TideResponse r = ComputeResponse(0.5, 0.0, 300.0, 5e6, 0.1, 1.0, 500.0,
                                         0.03, 5.0, omega, GravitySI, 8.0);
  double v[SeriesLength];
  double sea[SeriesLength];
  VelocitySeries(omega, 5e6, 300.0, 0.5, r.ampRatio, omegaDays, t, r.lag1,
                 r.ampRatio2, r.lag2, v);
  SeaSeries(0.5, omegaDays, t, 0.0, sea);
  const double amplitude = 0.5 * r.ampRatio * omega * 5e6 / 300.0;
  double sampledMax = -1.0;
  for (int j = 0; j < SeriesLength; ++j) {
    EXPECT_EQ(sea[j], std::sin(omegaDays * t[j]) * 0.5) << j;
    EXPECT_LE(std::fabs(v[j]), amplitude * (1.0 + 1e-15)) << j;
    sampledMax = std::fmax(sampledMax, v[j]);
  }
  // The largest sample, not the analytic peak; half-hour sampling of a
  // 12.42-hour wave comes within 1 - cos(pi * 0.5 / 12.42) of it.
  EXPECT_EQ(SeriesPeak(v), sampledMax);
  EXPECT_LE(SeriesPeak(v), amplitude);
  EXPECT_GT(SeriesPeak(v), amplitude * 0.992);
}

TEST(SeriesPeak, FirstSampleTakenWithoutComparisonLaterNaNIgnored) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double v[SeriesLength];
  for (int j = 0; j < SeriesLength; ++j) v[j] = std::sin(0.3 * j);
  const double plainPeak = SeriesPeak(v);

  double laterNaN[SeriesLength];
  std::copy(v, v + SeriesLength, laterNaN);
  laterNaN[5] = nan;
  laterNaN[96] = nan;
  EXPECT_EQ(SeriesPeak(laterNaN), plainPeak);

  double firstNaN[SeriesLength];
  std::copy(v, v + SeriesLength, firstNaN);
  firstNaN[0] = nan;
  EXPECT_TRUE(std::isnan(SeriesPeak(firstNaN)));

  double ties[SeriesLength];
  for (int j = 0; j < SeriesLength; ++j) ties[j] = -1.0;
  ties[0] = -2.0;
  ties[40] = 3.0;
  ties[41] = 3.0;
  EXPECT_EQ(SeriesPeak(ties), 3.0);
}

}  // namespace
}  // namespace zef
