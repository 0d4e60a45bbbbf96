// The backward search for the last crossing of two sampled curves.
#include "model/crossing.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace zef {
namespace {

constexpr double Untouched = -12345.0;
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Search {
  bool found;
  double area;
  double vel;
};

Search RunSearch(const std::vector<double>& X, const std::vector<double>& V,
                 const std::vector<double>& E, int count) {
  const std::optional<CrossingPoint> c = FindCrossing(X.data(), V.data(), E.data(), count);
  return c ? Search{true, c->area, c->velocity} : Search{false, Untouched, Untouched};
}

TEST(FindCrossing, TooFewSamplesFindNothing) {
  const std::vector<double> X{10, 20}, V{1, 3}, E{3, 1};
  for (int count : {0, 1, -5}) EXPECT_FALSE(RunSearch(X, V, E, count).found) << count;
}

TEST(FindCrossing, WorkedCase) {
  const Search s = RunSearch({10, 20, 30}, {1, 2, 3}, {3, 2.5, 1}, 3);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.area, 22.0);
  EXPECT_DOUBLE_EQ(s.vel, 2.2);
}

// The interpolation is that of a line through each pair of samples: a
// crossing of two straight lines is found exactly wherever they are sampled.
TEST(InterpolateCrossing, StraightLinesCrossWhereTheyCross) {
  // v = 3 - x / 4, e = 1 + x / 4: they cross at x = 4, v = 2.
  for (double x0 : {-8.0, 0.0, 3.0, 5.0}) {
    for (double x1 : {6.0, 10.0, 100.0}) {
      const CrossingPoint c =
          InterpolateCrossing(x0, 3.0 - x0 / 4.0, 1.0 + x0 / 4.0, x1, 3.0 - x1 / 4.0,
                              1.0 + x1 / 4.0);
      EXPECT_NEAR(c.area, 4.0, 1e-13) << x0 << " " << x1;
      EXPECT_NEAR(c.velocity, 2.0, 1e-13) << x0 << " " << x1;
    }
  }
}

TEST(FindCrossing, OnlyTheOrderAtTheLastSampleDecides) {
  struct Case {
    const char* what;
    std::vector<double> V, E;
    bool found;
    double area;  // when found; X is 10, 20, 30, ...
  } const cases[] = {
      // Touching at the last sample counts as "not above": seek V < E.
      {"touch at end, V below earlier", {1, 2, 3}, {2, 2.5, 3}, true, 0.0},
      {"touch at end, V above earlier", {3, 3, 3}, {1, 2, 3}, false, 0.0},
      {"never change order", {1, 2, 3}, {4, 5, 6}, false, 0.0},
      {"never change order, V above", {5, 6, 7}, {1, 2, 3}, false, 0.0},
      // Two crossings: the later one (between 30 and 40) wins.
      {"two crossings", {1, 3, 3, 1}, {2, 2, 2, 2}, true, 35.0},
      // NaN pairs never match: the search steps over them.
      {"NaN pair skipped", {1, NaN, 3, 3}, {2, 1, 2, 2}, true, 0.0},
      {"NaN at the end", {1, 2, NaN}, {2, 1, 1}, true, 0.0},
      {"all NaN", {NaN, NaN, NaN}, {NaN, NaN, NaN}, false, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<double> X;
    for (std::size_t i = 0; i < c.V.size(); ++i) X.push_back(10.0 * static_cast<double>(i + 1));
    const Search s = RunSearch(X, c.V, c.E, static_cast<int>(c.V.size()));
    EXPECT_EQ(s.found, c.found) << c.what;
    if (c.found && c.area != 0.0) {
      EXPECT_EQ(s.area, c.area) << c.what;
    }
  }
}

TEST(FindCrossing, TouchingAtTheEndInterpolatesTheEarlierSegment) {
  // above = false; i = 2 (V 2 < E 2.5) matches: the segment from 20 to 30.
  const Search s = RunSearch({10, 20, 30}, {1, 2, 3}, {2, 2.5, 3}, 3);
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.area, 30.0);
  EXPECT_EQ(s.vel, 3.0);
}

TEST(FindCrossing, AMatchNextToANaNSampleInterpolatesToNaN) {
  // At the end V is above (E 2 > V 3 is false): seek V < E. Sample 3 keeps
  // the order, sample 2 is a NaN pair, sample 1 matches; its segment reaches
  // the NaN sample, so the crossing is NaN but is still reported found.
  const Search s = RunSearch({10, 20, 30, 40}, {1, NaN, 3, 3}, {2, 1, 2, 2}, 4);
  EXPECT_TRUE(s.found);
  EXPECT_TRUE(std::isnan(s.area));
  EXPECT_TRUE(std::isnan(s.vel));
}

TEST(FindCrossing, DegenerateSegmentsGiveIEEEResults) {
  // Equal abscissae: dX = 0, slopes infinite, crossing NaN; still "found".
  const Search s = RunSearch({10, 10}, {1, 3}, {3, 1}, 2);
  EXPECT_TRUE(s.found);
  EXPECT_TRUE(std::isnan(s.area));
}

}  // namespace
}  // namespace zef
