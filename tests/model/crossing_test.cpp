// The backward search for the last crossing of two sampled curves, and the
// straight-line interpolation between the samples that bracket it.
#include "model/crossing.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace zef {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Any = -12345.0;  // not checked

TEST(FindCrossing, Cases) {
  struct Case {
    const char* what;
    std::vector<double> X, V, E;
    bool found;
    double area, vel;  // Any: not checked; NaN: must be NaN
  } const cases[] = {
      // E(3) = 1 < V(3) = 3, so V < E is sought; sample 2 has it, and the
      // segments from 20 to 30 cross at 20 + 10 * 0.5 / 2.5 = 22, v = 2.2.
      {"worked case", {10, 20, 30}, {1, 2, 3}, {3, 2.5, 1}, true, 22.0, 2.2},
      {"one sample", {10}, {1}, {3}, false, Any, Any},
      // Touching at the last sample counts as "not above": seek V < E, which
      // sample 2 has; its segment ends where they touch.
      {"touch at end, V below earlier", {10, 20, 30}, {1, 2, 3}, {2, 2.5, 3}, true, 30.0, 3.0},
      {"touch at end, V above earlier", {10, 20, 30}, {3, 3, 3}, {1, 2, 3}, false, Any, Any},
      // Comparisons are strict: curves that touch before the end and part
      // again have not changed their order.
      {"touch before the end, E above", {10, 20, 30}, {1, 2, 1}, {3, 2, 2}, false, Any, Any},
      {"touch before the end, V above", {10, 20, 30}, {3, 2, 3}, {1, 2, 1}, false, Any, Any},
      {"never change order", {10, 20, 30}, {1, 2, 3}, {4, 5, 6}, false, Any, Any},
      {"never change order, V above", {10, 20, 30}, {5, 6, 7}, {1, 2, 3}, false, Any, Any},
      // Two crossings: the later one (between 30 and 40) wins.
      {"two crossings", {10, 20, 30, 40}, {1, 3, 3, 1}, {2, 2, 2, 2}, true, 35.0, 2.0},
      // NaN pairs never match: the search steps over them, and a match whose
      // segment reaches a NaN sample interpolates to NaN, still found.
      {"NaN pair skipped", {10, 20, 30, 40}, {1, NaN, 3, 3}, {2, 1, 2, 2}, true, NaN, NaN},
      {"NaN at the end", {10, 20, 30}, {1, 2, NaN}, {2, 1, 1}, true, 15.0, 1.5},
      {"all NaN", {10, 20, 30}, {NaN, NaN, NaN}, {NaN, NaN, NaN}, false, Any, Any},
      // Equal abscissae: slopes infinite, crossing NaN; still found.
      {"equal abscissae", {10, 10}, {1, 3}, {3, 1}, true, NaN, Any},
  };
  for (const Case& c : cases) {
    const std::optional<CrossingPoint> got =
        FindCrossing(c.X.data(), c.V.data(), c.E.data(), static_cast<int>(c.X.size()));
    ASSERT_EQ(got.has_value(), c.found) << c.what;
    if (!got) continue;
    const struct {
      const char* name;
      double got, want;
    } values[] = {{"area", got->area, c.area}, {"velocity", got->velocity, c.vel}};
    for (const auto& v : values) {
      if (std::isnan(v.want)) {
        EXPECT_TRUE(std::isnan(v.got)) << c.what << " " << v.name;
      } else if (v.want != Any) {
        EXPECT_DOUBLE_EQ(v.got, v.want) << c.what << " " << v.name;
      }
    }
  }
  // No samples, or a count below zero, find nothing.
  const double one = 1.0;
  EXPECT_FALSE(FindCrossing(&one, &one, &one, 0));
  EXPECT_FALSE(FindCrossing(&one, &one, &one, -5));
}

// The interpolation is that of a line through each pair of samples: two
// straight lines are found to cross where they cross, wherever they are
// sampled.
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

}  // namespace
}  // namespace zef
