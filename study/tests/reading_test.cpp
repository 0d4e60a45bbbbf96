// The reading of a stability diagram: which starting areas go where.
#include "study/reading.h"

#include <gtest/gtest.h>

namespace zef::study {
namespace {

constexpr EquilibriumKind S = EquilibriumKind::Stable;
constexpr EquilibriumKind U = EquilibriumKind::Unstable;

std::vector<Equilibrium> List(std::initializer_list<std::pair<double, EquilibriumKind>> l) {
  std::vector<Equilibrium> v;
  for (const auto& [a, k] : l) v.push_back({a, 1.0, k, 0});
  return v;
}

// Where an inlet opened at `area` ends: the range that holds it.
const AreaRange& RangeOf(const std::vector<AreaRange>& ranges, double area) {
  for (const AreaRange& r : ranges)
    if (area >= r.from && area <= r.to) return r;
  ADD_FAILURE() << "no range holds " << area;
  return ranges.front();
}

TEST(Reading, FourEquilibriaEachStableDrawsItsOwnRange) {
  const auto ranges =
      ReadEquilibria(List({{3.81, U}, {11.67, S}, {13.47, U}, {17.09, S}}), 0.1, 199, false);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(RangeOf(ranges, 2.0).fate, Fate::Closes);
  // 12 m^2 lies above the stable 11.67 but below the unstable 13.47: it
  // silts back to 11.67 and does not close.
  EXPECT_EQ(RangeOf(ranges, 12.0).fate, Fate::Settles);
  EXPECT_EQ(RangeOf(ranges, 12.0).settlesAt, 11.67);
  EXPECT_EQ(RangeOf(ranges, 5.0).settlesAt, 11.67);
  EXPECT_EQ(RangeOf(ranges, 14.0).settlesAt, 17.09);
  EXPECT_EQ(RangeOf(ranges, 150.0).settlesAt, 17.09);
  EXPECT_EQ(ReadingSentence(ranges, "m^2"),
            "an inlet smaller than 3.81 m^2 (unstable) tends to close; one between 3.81 "
            "and 13.47 m^2 settles at 11.67 m^2 (stable); one larger than 13.47 m^2 "
            "settles at 17.09 m^2 (stable)");
}

TEST(Reading, LastCrossingUnstableGrowsBeyondTheSweep) {
  const auto ranges = ReadEquilibria(List({{20.82, U}, {24.36, S}, {27.2, U}}), 0.005, 99.5, false);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(RangeOf(ranges, 10.0).fate, Fate::Closes);
  EXPECT_EQ(RangeOf(ranges, 26.0).settlesAt, 24.36);
  EXPECT_EQ(RangeOf(ranges, 50.0).fate, Fate::Grows);
  EXPECT_NE(ReadingSentence(ranges, "m^2").find("one larger than 27.2 m^2 grows beyond the "
                                                "swept range (up to 99.5 m^2)"),
            std::string::npos);
}

TEST(Reading, OneOrNoEquilibrium) {
  struct Case {
    std::vector<Equilibrium> eq;
    bool peakBelow;
    std::vector<Fate> fates;
  };
  const Case cases[] = {
      {List({{270.0, S}}), false, {Fate::Settles}},
      {List({{58.0, U}}), true, {Fate::Closes, Fate::Grows}},
      {List({{58.0, U}, {270.0, S}}), true, {Fate::Closes, Fate::Settles}},
      {{}, true, {Fate::Closes}},
      {{}, false, {Fate::Grows}},
  };
  for (const Case& c : cases) {
    const auto ranges = ReadEquilibria(c.eq, 0.1, 1990, c.peakBelow);
    ASSERT_EQ(ranges.size(), c.fates.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) EXPECT_EQ(ranges[i].fate, c.fates[i]);
    EXPECT_EQ(ranges.front().from, 0.1);
    EXPECT_EQ(ranges.back().to, 1990);
  }
  EXPECT_EQ(ReadingSentence(ReadEquilibria({}, 0.1, 250, true), "m^2"),
            "an inlet of any swept area (0.1 to 250 m^2) tends to close");
}

}  // namespace
}  // namespace zef::study
