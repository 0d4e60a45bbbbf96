// Time axis, the three series and the peak of the velocity series.
#include "model/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "cases.h"
#include "model/constants.h"
#include "model/tide_response.h"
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

// The series terms of the worked example (the typical SI section) at its
// area, with or without the second constituent.
SeriesTerms WorkedTerms(double tideAmp2 = 0.05) {
  zeftest::CaseInputs in = zeftest::TypicalSection();
  in.tideAmp2 = tideAmp2;
  const InletCase inlet = in.Case();
  return MakeSeriesTerms(inlet, in.size, ComputeResponse(inlet, in.size, 8.0));
}

TEST(VelocitySeries, PeakOfTheWorkedExample) {
  double t[SeriesLength];
  FillTimeDays(t);
  double v[SeriesLength];
  VelocitySeries(WorkedTerms(), t, v);
  EXPECT_NEAR(SeriesPeak(v), 0.970, 5e-4);
  EXPECT_EQ(SeriesPeak(v), zeftest::TypicalSectionPeakVel);
}

// Continuity: the velocity is bayArea / area times the bay's rate of rise,
// here by a central difference of the bay series over 2e-6 days.
TEST(VelocitySeries, IsTheBaysRateOfRiseTimesBayAreaOverArea) {
  const zeftest::CaseInputs in = zeftest::TypicalSection();
  const SeriesTerms terms = WorkedTerms();
  const double h = 1e-6;  // days
  double at[SeriesLength], before[SeriesLength], after[SeriesLength];
  for (int j = 0; j < SeriesLength; ++j) {
    at[j] = 0.37 + j * 0.0213;
    before[j] = at[j] - h;
    after[j] = at[j] + h;
  }
  double v[SeriesLength], low[SeriesLength], high[SeriesLength];
  VelocitySeries(terms, at, v);
  BaySeries(terms, before, low);
  BaySeries(terms, after, high);
  const double peak = SeriesPeak(v);
  for (int j = 0; j < SeriesLength; ++j) {
    const double rise = (high[j] - low[j]) / (2.0 * h * SecondsPerDay);  // m/s
    EXPECT_NEAR(rise * in.bayArea / in.size, v[j], 1e-7 * peak) << j;
  }
}

TEST(Series, OneConstituentGivesPureWaves) {
  const SeriesTerms terms = WorkedTerms(0.0);
  double t[SeriesLength];
  FillTimeDays(t);
  double v[SeriesLength], sea[SeriesLength], bay[SeriesLength];
  VelocitySeries(terms, t, v);
  SeaSeries(terms, t, sea);
  BaySeries(terms, t, bay);
  const double velocityAmp = terms.bayAmp1 * terms.factor;
  for (int j = 0; j < SeriesLength; ++j) {
    EXPECT_LE(std::fabs(sea[j]), 0.5) << j;
    // The bay's main constituent, a0 r sin(wd t - lag1), and its rate.
    EXPECT_NEAR(bay[j] * bay[j] + (v[j] / terms.factor) * (v[j] / terms.factor),
                terms.bayAmp1 * terms.bayAmp1, 1e-15) << j;
    EXPECT_LE(std::fabs(v[j]), velocityAmp * (1.0 + 1e-15)) << j;
  }
  // The largest sample, not the analytic peak; half-hour sampling of a
  // 12.42-hour wave comes within 1 - cos(pi * 0.5 / 12.42) of it.
  EXPECT_LE(SeriesPeak(v), velocityAmp);
  EXPECT_GT(SeriesPeak(v), velocityAmp * std::cos(3.141592653589793 * 0.5 / 12.42));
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
