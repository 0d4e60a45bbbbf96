// Tidal response at one cross-section. Rough figures are checked to the
// digits they are known to; the exact doubles of this implementation are
// pinned as well, so that any change in the order of arithmetic shows.
#include "model/tide_response.h"

#include <cmath>

#include <gtest/gtest.h>

#include "model/constants.h"
#include "model/inlet.h"

namespace zef {
namespace {

// The worked SI example: a0 0.5, a1 0.05, A 300, Ab 5e6, k 0.1 + 1.0,
// L 500, n 0.03, R 5, T 44712, c_f 8.
TideResponse WorkedExample(double tideAmp2 = 0.05) {
  double omega = 0.0;
  double omegaDays = 0.0;
  InletFrequencies(44712.0, &omega, &omegaDays);
  return ComputeResponse(0.5, tideAmp2, 300.0, 5e6, 0.1, 1.0, 500.0, 0.03, 5.0,
                         omega, GravitySI, 8.0);
}

TEST(InletFrequencies, PerSecondAndPerDay) {
  double omega = 0.0;
  double omegaDays = 0.0;
  InletFrequencies(44712.0, &omega, &omegaDays);
  EXPECT_EQ(omega, TwoPi / 44712.0);
  EXPECT_EQ(omegaDays, TwoPi / (44712.0 / 86400.0));
  EXPECT_NEAR(omega, 1.41e-4, 0.005e-4);
}

TEST(ComputeResponse, WorkedExample) {
  const TideResponse r = WorkedExample();
  struct Field {
    const char* name;
    double got, approx, tol, exact;
  } const fields[] = {
      {"f", r.frictionFactor, 0.0413, 5e-5, 0x1.5260a2d40ac5p-5},
      {"K", r.lossTotal, 2.13, 5e-3, 0x1.10fa8c67a101cp+1},
      {"beta", r.beta, 0.0168, 5e-5, 0x1.12d73ff3e7df4p-6},
      {"theta", r.theta, 0.506, 5e-4, 0x1.0321460a65bd7p-1},
      {"r", r.ampRatio, 0.986, 5e-4, 0x1.f8bded43427e3p-1},
      {"r2", r.ampRatio2, 0.0814, 5e-5, 0x1.4d98207b19d5ep-4},
      {"lag1", r.lag1, 0.241, 5e-4, 0x1.ecb9d8cae97e8p-3},
      {"lag2", r.lag2, -2.50, 5e-3, -0x1.4075f8cb57661p+1},
  };
  for (const Field& f : fields) {
    EXPECT_NEAR(f.got, f.approx, f.tol) << f.name;
    EXPECT_EQ(f.got, f.exact) << f.name;
  }
}

TEST(ComputeResponse, NoSecondConstituent) {
  const TideResponse r = WorkedExample(0.0);
  EXPECT_EQ(r.ampRatio2, 0.0);
  EXPECT_EQ(r.lag1, std::atan(((r.ampRatio * 5.0) * r.theta) / ((1.0 - r.beta) * 10.0)));
  EXPECT_NEAR(r.lag1, std::atan(r.theta * r.ampRatio / (2.0 * (1.0 - r.beta))), 1e-15);
}

TEST(ComputeResponse, AboveTheNaturalFrequencyNoQuadrantCorrection) {
  // A long, narrow inlet to a large bay: beta > 1, 1 - beta < 0.
  double omega = 0.0;
  double omegaDays = 0.0;
  InletFrequencies(44712.0, &omega, &omegaDays);
  const TideResponse r = ComputeResponse(0.5, 0.05, 20.0, 5e8, 0.1, 1.0, 20000.0,
                                         0.03, 2.0, omega, GravitySI, 8.0);
  ASSERT_GT(r.beta, 1.0);
  ASSERT_GT(r.theta * (5.0 * r.ampRatio - 2.0 * r.ampRatio2), 0.0);
  EXPECT_LT(r.lag1, 0.0);
  EXPECT_GT(r.lag1, -PiF / 2.0);
  // 1 - 4 beta < 0 as well: the principal arctangent minus the offset.
  EXPECT_GT(r.lag2, -PiF / 2.0 - Lag2Offset);
  EXPECT_LT(r.lag2, -Lag2Offset);
}

TEST(ComputeResponse, DegenerateInputsGiveIEEEResults) {
  double omega = 0.0;
  double omegaDays = 0.0;
  InletFrequencies(44712.0, &omega, &omegaDays);
  // a0 = 0: theta = 0, r = sqrt(0/0), q = a1/0.
  const TideResponse r = ComputeResponse(0.0, 0.05, 300.0, 5e6, 0.1, 1.0, 500.0,
                                         0.03, 5.0, omega, GravitySI, 8.0);
  EXPECT_EQ(r.theta, 0.0);
  EXPECT_TRUE(std::isnan(r.ampRatio));
  EXPECT_TRUE(std::isnan(r.ampRatio2));
}

}  // namespace
}  // namespace zef
