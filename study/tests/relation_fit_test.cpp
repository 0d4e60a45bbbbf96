// The area-prism fit: exact points give the relation back; noisy ones give
// intervals that hold the true values as often as their confidence says
// (a frequentist check over many surveys, not a single draw).
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/calibration/relation_fit.h"

namespace {

using namespace zef::study;

// Jarrett's relation for all inlets, SI (the library's relation set 0).
constexpr double C = 3.039e-5, M = 1.05;

// Draws n inlets that follow the relation, with area scattered by a factor exp(e), e normal with
// standard deviation `noise`, so the scatter is in ln(area). n must be at least 2, since the
// spacing divides by n - 1. At zero noise the generator is not advanced.
std::vector<InletPoint> Survey(std::size_t n, double noise, std::mt19937_64& rng) {
  // The distribution requires a positive standard deviation, hence the 1.0 when there is no noise.
  std::normal_distribution<double> scatter(0.0, noise > 0 ? noise : 1.0);  // unused at 0
  std::vector<InletPoint> points;
  for (std::size_t i = 0; i < n; ++i) {
    // Prisms from 1e6 to 1e9 m^3, spread evenly in log.
    const double prism = std::pow(10.0, 6.0 + 3.0 * static_cast<double>(i) / static_cast<double>(n - 1));
    points.push_back({C * std::pow(prism, M) * std::exp(noise > 0 ? scatter(rng) : 0.0), prism});
  }
  return points;
}

TEST(RelationFit, ExactPointsGiveTheRelation) {
  std::mt19937_64 rng(1);  // NOLINT(cert-msc32-c,cert-msc51-cpp): a reproducible test
  const RelationFit f = FitRelation(Survey(12, 0.0, rng));
  EXPECT_NEAR(f.prismExp, M, 1e-12);
  EXPECT_NEAR(f.prismCoef, C, 1e-10 * C);
  EXPECT_NEAR(f.r2, 1.0, 1e-12);
  // With no scatter the residuals are only rounding, so both ends of the interval fall on C.
  EXPECT_NEAR(f.coefInterval[0], C, 1e-9 * C);
  EXPECT_NEAR(f.coefInterval[1], C, 1e-9 * C);
  EXPECT_NEAR(std::exp(f.LogArea(1e7)), C * std::pow(1e7, M), 1e-9 * C * std::pow(1e7, M));
}

TEST(RelationFit, IntervalsCoverAsOftenAsTheyClaim) {
  // One generator runs through all the surveys, so each gets its own noise while the counts stay
  // repeatable.
  std::mt19937_64 rng(20240611);  // NOLINT(cert-msc32-c,cert-msc51-cpp): reproducible
  const int surveys = 400;
  int coverC = 0, coverM = 0, coverLine = 0;
  for (int s = 0; s < surveys; ++s) {
    const RelationFit f = FitRelation(Survey(25, 0.2, rng), 0.95);
    coverC += f.coefInterval[0] <= C && C <= f.coefInterval[1];
    coverM += f.expInterval[0] <= M && M <= f.expInterval[1];
    const double truth = std::log(C * std::pow(3e7, M));
    // Both sides are in ln(area): the band is a half-width about the fitted line at that prism.
    coverLine += std::fabs(f.LogArea(3e7) - truth) <= f.Band(3e7, false);
    EXPECT_GT(f.Band(3e7, true), f.Band(3e7, false));
  }
  // At 95 % about 380 of 400 should cover, with a binomial standard deviation near 4.4. The
  // limits, 364 and 396, lie some 3.7 deviations away; the upper one catches intervals that are
  // too wide.
  for (int covered : {coverC, coverM, coverLine}) {
    EXPECT_GE(covered, 0.91 * surveys);
    EXPECT_LE(covered, 0.99 * surveys);
  }
}

TEST(RelationFit, RefusesWhatCannotBeFitted) {
  // In turn: two points leave no degree of freedom for the scatter, equal prisms give no slope, a
  // negative area has no logarithm, and a confidence of 1 would need an infinite interval.
  EXPECT_THROW(FitRelation({{1, 1}, {2, 2}}), RelationFitError);
  EXPECT_THROW(FitRelation({{1, 5}, {2, 5}, {3, 5}}), RelationFitError);
  EXPECT_THROW(FitRelation({{1, 5}, {-2, 6}, {3, 7}}), RelationFitError);
  EXPECT_THROW(FitRelation({{1, 5}, {2, 6}, {3, 7}}, 1.0), RelationFitError);
}

TEST(RelationFit, ReadsTheSurvey) {
  // Columns are found by name, in any order and beside others; quotes and blanks around a number
  // are accepted.
  std::istringstream good("name,prism,area\nA,1e7,\"300\"\nB, 2e7 ,650\nC,4e7,1200\n");
  const std::vector<InletPoint> p = ReadInletsCsv(good, "inlets.csv");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].prism, 2e7);
  EXPECT_EQ(p[1].area, 650.0);
  struct Bad {
    const char* text;
    const char* says;
  } const bad[] = {
      {"", "inlets.csv: no header row (the file is empty)"},
      {"area,volume\n1,2\n", "inlets.csv:1: the header needs the columns area and prism (no prism)"},
      {"area,prism,area\n", "inlets.csv:1: area: column appears twice"},
      {"area,prism\n1,2\n-3,4\n", "inlets.csv:3: area: must be a positive number, got \"-3\""},
      {"area,prism\n1,x\n", "inlets.csv:2: prism: must be a positive number, got \"x\""},
      {"area,prism\n1\n", "inlets.csv:2: prism: must be a positive number, got nothing"},
  };
  for (const Bad& b : bad) {
    std::istringstream in(b.text);
    try {
      ReadInletsCsv(in, "inlets.csv");
      ADD_FAILURE() << "accepted: " << b.text;
    } catch (const RelationFitError& e) {
      EXPECT_EQ(std::string(e.what()), b.says);
    }
  }
}

}  // namespace
