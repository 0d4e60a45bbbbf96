// Tidal response at one cross-section: the worked example to the digits it
// is known to, with the exact doubles of this implementation pinned so that
// any change in the order of arithmetic shows; the limits of the damped
// oscillator it is; and the edge cases of its arctangents and its inputs.
#include "model/tide_response.h"

#include <cmath>

#include <gtest/gtest.h>

#include "cases.h"
#include "model/constants.h"

namespace zef {
namespace {

// The worked example: the typical SI section (R = 300 / 60 = 5), c_f 8.
InletCase Worked() { return zeftest::TypicalSection().Case(); }

TEST(MakeInletCase, FrequenciesPerSecondAndPerDay) {
  const InletCase inlet = Worked();
  EXPECT_NEAR(inlet.omega, 1.41e-4, 0.005e-4);
  // The days axis times omegaDays is omega times the time in seconds.
  EXPECT_NEAR(inlet.omegaDays / SecondsPerDay / inlet.omega, 1.0, 1e-15);
  EXPECT_EQ(inlet.units.g, GravitySI);
}

TEST(ComputeResponse, WorkedExample) {
  const TideResponse r = ComputeResponse(Worked(), 300.0, 8.0);
  struct Field {
    const char* name;
    double got, approx, tol, exact;
  } const fields[] = {
      {"R", r.hydRadius, 5.0, 0.0, 5.0},
      {"f", r.frictionFactor, 0.0413, 5e-5, 0x1.5260a2d40ac5p-5},
      {"K", r.lossTotal, 2.13, 5e-3, 0x1.10fa8c67a101cp+1},
      {"beta", r.beta, 0.0168, 5e-5, 0x1.12d73ff3e7df4p-6},
      {"theta", r.theta, 0.506, 5e-4, 0x1.0321460a65bd7p-1},
      {"r", r.ampRatio, 0.986, 5e-4, zeftest::TypicalSectionAmpRatio},
      {"r2", r.ampRatio2, 0.0814, 5e-5, 0x1.4d98207b19d5ep-4},
      {"lag1", r.lag1, 0.241, 5e-4, 0x1.ecb9d8cae97e8p-3},
      {"lag2", r.lag2, -2.50, 5e-3, -0x1.4075f8cb57661p+1},
  };
  for (const Field& f : fields) {
    EXPECT_NEAR(f.got, f.approx, f.tol) << f.name;
    EXPECT_EQ(f.got, f.exact) << f.name;
  }
}

// r solves r^2 ((1 - beta)^2 + (theta r / 2)^2) = 1: without friction it is
// the undamped 1 / |1 - beta|, with strong friction sqrt(2 / theta). Cases
// about the worked example: (a name, a change of the inputs, the area).
TEST(ComputeResponse, LimitsOfTheDampedOscillator) {
  struct Case {
    const char* name;
    double area, lossEntry, lossExit, manningN, tideAmp;
    bool frictionless;
  } const cases[] = {
      // theta near 1e-4: small, yet far above the cancellation in the
      // closed form (sqrt(D^2 + theta^2) - D) / (theta^2 / 2).
      {"no losses, small n", 300.0, 0.0, 0.0, 6e-4, 0.5, true},
      {"no losses, small n, beta > 1", 2.0, 0.0, 0.0, 3e-7, 0.5, true},
      {"huge losses", 300.0, 1e4, 1e4, 0.03, 0.5, false},
      {"huge tide", 300.0, 0.1, 1.0, 0.03, 5000.0, false},
  };
  for (const Case& c : cases) {
    InletCase inlet = Worked();
    inlet.lossEntry = c.lossEntry;
    inlet.lossExit = c.lossExit;
    inlet.manningN = c.manningN;
    inlet.tideAmp = c.tideAmp;
    const TideResponse r = ComputeResponse(inlet, c.area, 8.0);
    if (c.frictionless) {
      ASSERT_LT(r.theta, 1e-3) << c.name;
      EXPECT_NEAR(r.ampRatio * std::fabs(1.0 - r.beta), 1.0, 1e-6) << c.name;
    } else {
      ASSERT_GT(r.theta, 1e3) << c.name;
      EXPECT_NEAR(r.ampRatio / std::sqrt(2.0 / r.theta), 1.0, 1e-3) << c.name;
    }
  }
}

TEST(ComputeResponse, NoSecondConstituent) {
  InletCase inlet = Worked();
  inlet.tideAmp2 = 0.0;
  const TideResponse r = ComputeResponse(inlet, 300.0, 8.0);
  EXPECT_EQ(r.ampRatio2, 0.0);
  EXPECT_NEAR(r.lag1, std::atan(r.theta * r.ampRatio / (2.0 * (1.0 - r.beta))), 1e-15);
}

TEST(ComputeResponse, AboveTheNaturalFrequencyNoQuadrantCorrection) {
  // A long, narrow inlet to a large bay: beta > 1, 1 - beta < 0.
  InletCase inlet = Worked();
  inlet.bayArea = 5e8;
  inlet.channelLength = 20000.0;
  inlet.perimeter = 10.0;
  const TideResponse r = ComputeResponse(inlet, 20.0, 8.0);
  ASSERT_GT(r.beta, 1.0);
  ASSERT_GT(r.theta * (5.0 * r.ampRatio - 2.0 * r.ampRatio2), 0.0);
  EXPECT_LT(r.lag1, 0.0);
  EXPECT_GT(r.lag1, -PiF / 2.0);
  // 1 - 4 beta < 0 as well: the principal arctangent minus the offset.
  EXPECT_GT(r.lag2, -PiF / 2.0 - Lag2Offset);
  EXPECT_LT(r.lag2, -Lag2Offset);
}

TEST(ComputeResponse, DegenerateInputsGiveIEEEResults) {
  // a0 = 0: theta = 0, r = sqrt(0/0), q = a1/0.
  InletCase inlet = Worked();
  inlet.tideAmp = 0.0;
  const TideResponse r = ComputeResponse(inlet, 300.0, 8.0);
  EXPECT_EQ(r.theta, 0.0);
  EXPECT_TRUE(std::isnan(r.ampRatio));
  EXPECT_TRUE(std::isnan(r.ampRatio2));
  // No perimeter: R infinite, f zero.
  inlet = Worked();
  inlet.perimeter = 0.0;
  const TideResponse flat = ComputeResponse(inlet, 300.0, 8.0);
  EXPECT_TRUE(std::isinf(flat.hydRadius));
  EXPECT_EQ(flat.frictionFactor, 0.0);
}

}  // namespace
}  // namespace zef
