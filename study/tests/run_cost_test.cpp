// The cost of a run from its inputs (run_cost.h): the system search's count
// against the binomial theorem, without overflow; the suggested points the
// largest that pass; the caps' edges where a case is read.
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/case/case_file.h"
#include "study/case/physical_bounds.h"
#include "study/case/run_cost.h"

namespace {

using namespace zef::study;

double Constant(std::size_t inlets, double n) {
  return ScanSolves(inlets, [n](std::size_t) { return n; });
}

// With the same points n for every k, sum_k C(N, k) n^k = (1 + n)^N.
TEST(RunCost, ScanSolvesIsTheBinomialSum) {
  for (std::size_t inlets : {1u, 2u, 3u, 6u, 8u, 12u, 40u})
    for (double n : {4.0, 6.0, 24.0, 48.0}) {
      const double expected = std::pow(1.0 + n, static_cast<double>(inlets));
      EXPECT_NEAR(Constant(inlets, n), expected, 1e-12 * expected) << inlets << " " << n;
    }
  // Beyond a double's range: infinity, not a wrapped count.
  EXPECT_EQ(Constant(400, 48.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Constant(3000, 4.0), std::numeric_limits<double>::infinity());
  // The per-k points: one inlet at 48, two at 24 each (1 + 2*48 + 24^2).
  EXPECT_EQ(ScanSolves(2, [](std::size_t k) { return k == 1 ? 48.0 : 24.0; }), 673.0);
}

TEST(RunCost, SearchRefusalSuggestsTheLargestPointsThatPass) {
  const auto fixed = [](std::size_t n) { return [n](std::size_t) { return double(n); }; };
  // Six inlets at 9 points: 10^6 solves, at the cap; at 10 above it.
  EXPECT_FALSE(SearchCostProblem(6, 9, fixed(9), 4, "--points"));
  const std::optional<std::string> ten = SearchCostProblem(6, 10, fixed(10), 4, "--points");
  ASSERT_TRUE(ten);
  EXPECT_NE(ten->find("would make 1771561 network solves"), std::string::npos) << *ten;
  EXPECT_NE(ten->find("--points 9 would make 1000000"), std::string::npos) << *ten;
  // Eight inlets: 5^8 = 390625 passes, 6^8 does not.
  const std::optional<std::string> eight = SearchCostProblem(8, 40, fixed(40), 4, "--points");
  ASSERT_TRUE(eight);
  EXPECT_NE(eight->find("--points 4 would make 390625"), std::string::npos) << *eight;
  const std::optional<std::string> many = SearchCostProblem(3000, 0, fixed(6), 4, "points =");
  ASSERT_TRUE(many);
  EXPECT_NE(many->find("even points = 4"), std::string::npos) << *many;
}

TEST(RunCost, ALiftedSearchCapIsTheMemoryOfItsGrid) {
  const auto fixed = [](std::size_t n) { return [n](std::size_t) { return double(n); }; };
  // Six inlets at 10 points: 1771561 solves, offered --no-limit (its grid
  // of 200-byte points, 0.354 GB, fits); lifted, they pass.
  SearchLimit limit;
  limit.bytesPerPoint = 200.0;
  const std::optional<std::string> ten = SearchCostProblem(6, 10, fixed(10), 4, "--points", limit);
  ASSERT_TRUE(ten);
  EXPECT_NE(ten->find("or give --no-limit to run it (its grid about 0.3543 GB)"),
            std::string::npos) << *ten;
  limit.lifted = true;
  EXPECT_FALSE(SearchCostProblem(6, 10, fixed(10), 4, "--points", limit));
  // Lifted, the bound is MaxSearchBytes: 2^34 / 200 = 85899345 solves; 11
  // inlets at 5 points (6^11 = 362797056 points in all) pass it, and 4
  // points (5^11 = 48828125) do not.
  const std::optional<std::string> eleven = SearchCostProblem(11, 5, fixed(5), 4, "--points", limit);
  ASSERT_TRUE(eleven);
  EXPECT_NE(eleven->find("even with --no-limit a search holds at most 17.18 GB"),
            std::string::npos) << *eleven;
  EXPECT_NE(eleven->find("--points 4 would make 4.883e+07"), std::string::npos) << *eleven;
  // Not offered where lifting would not let it run.
  limit.lifted = false;
  const std::optional<std::string> far = SearchCostProblem(11, 5, fixed(5), 4, "--points", limit);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->find("--no-limit"), std::string::npos) << *far;
}

TEST(RunCost, CapsAtTheirEdges) {
  EXPECT_FALSE(SpanProblem(MaxMainPeriods, 44712.0));
  EXPECT_TRUE(SpanProblem(MaxMainPeriods + 1.0, 44712.0));
  EXPECT_TRUE(SpanProblem(std::numeric_limits<double>::infinity(), 1.0));
  EXPECT_FALSE(ConstituentPeriodProblem(447.12, 44712.0));
  EXPECT_TRUE(ConstituentPeriodProblem(447.11, 44712.0));
  EXPECT_TRUE(ConstituentPeriodProblem(1e-300, 44712.0));
  EXPECT_FALSE(NetworkSizeProblem(64, 64));
  EXPECT_TRUE(NetworkSizeProblem(64, 65));
  EXPECT_FALSE(StudySweepsProblem(2.5e7, 4.0, "--no-limit"));
  EXPECT_TRUE(StudySweepsProblem(2.5e7 + 1.0, 4.0, "--no-limit"));
}

// Where a case is read: the duration of the most periods passes, one
// period more is refused naming duration; a constituent a hundredth of the
// main period passes, a shorter one is refused naming its table.
TEST(RunCost, CaseChecksNameTheKey) {
  const std::string inlet =
      "unitSystem = \"SI\"\nrelationSet = 0\nperiod = 44712\narea = 300\n"
      "perimeter = 60\nchannelLength = 500\nmanningN = 0.03\nlossEntry = 0.1\n"
      "lossExit = 1.0\nbayArea = 5e6\n";
  const auto read = [&](const std::string& shortest, const std::string& duration,
                        std::vector<std::string>& errors) {
    const std::string text = inlet + "duration = " + duration +
                             "\n[[constituent]]\namplitude = 0.5\nperiod = 44712\n"
                             "[[constituent]]\namplitude = 0.1\nperiod = " + shortest + "\n";
    return ReadCaseText(text, "case.toml", Mode::Section, {}, errors);
  };
  const double most = (MaxMainPeriods - 1.0) * 44712.0;  // and one of spin-up
  std::vector<std::string> errors;
  EXPECT_TRUE(read("447.12", std::to_string(most), errors)) << errors.front();
  errors.clear();
  EXPECT_FALSE(read("447.12", std::to_string(most + 44712.0), errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("duration: "), std::string::npos) << errors[0];
  errors.clear();
  EXPECT_FALSE(read("447", "1296000", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("constituent #2: period: must be at least"), std::string::npos)
      << errors[0];
}

// The physical bounds hold at their edges and beyond them only, in either
// unit system (the foot exactly 0.3048 m).
TEST(PhysicalBounds, RefuseBeyondTheirEdgesOnly) {
  struct Row {
    Key key;
    double atBound, beyond;
  };
  for (const Row& r : {Row{Key::TideAmp, 100.0, 100.00000000000001},
                       Row{Key::TideAmp2, 100.0, 1e200},
                       Row{Key::ChannelLength, 1.0, 0.9999999999999999},
                       Row{Key::ChannelLength, 4.0075e7, 4.0075000000000004e7},
                       Row{Key::Perimeter, 4.0075e7, 1e200},
                       Row{Key::LossEntry, 10.0, 10.000000000000002},
                       Row{Key::LossExit, 10.0, 1e200}}) {
    EXPECT_FALSE(PhysicalBoundProblem(r.key, r.atBound, SIUnits)) << KeyName(r.key);
    const std::optional<std::string> what = PhysicalBoundProblem(r.key, r.beyond, SIUnits);
    ASSERT_TRUE(what) << KeyName(r.key);
  }
  // In feet: 100 m is 328.08... ft; a metre's channel 3.28... ft.
  EXPECT_FALSE(PhysicalBoundProblem(Key::TideAmp, 328.0, EnglishUnits));
  EXPECT_TRUE(PhysicalBoundProblem(Key::TideAmp, 328.1, EnglishUnits));
  EXPECT_TRUE(PhysicalBoundProblem(Key::ChannelLength, 3.2, EnglishUnits));
  EXPECT_FALSE(PhysicalBoundProblem(Key::ChannelLength, 3.3, EnglishUnits));
  // Keys without a bound, and values that the range checks name.
  EXPECT_FALSE(PhysicalBoundProblem(Key::ManningN, 1e200, SIUnits));
  EXPECT_FALSE(PhysicalBoundProblem(Key::TideAmp, std::numeric_limits<double>::infinity(), SIUnits));
  EXPECT_FALSE(PhysicalBoundProblem(Key::ChannelLength, 0.0, SIUnits));
}

}  // namespace
