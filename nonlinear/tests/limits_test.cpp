// The nonlinear inlet against answers found without it: Keulegan's
// no-inertia solution, the linear and frictionless responses at small
// amplitude, continuity and symmetry, and the periodicity of the state found.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cases.h"
#include "keulegan_march.h"
#include "model/constants.h"
#include "model/inlet_case.h"
#include "model/tide_response.h"
#include "nonlinear/inlet.h"

namespace zef::nl::test {
namespace {

constexpr double Pi = 3.141592653589793;

// With a channel of 1 cm the inertia is negligible: the nonlinear bay must
// follow Keulegan's curves for the same keuleganK. (Inertia delays the
// turn of the flow at slack water by about (2L / sqrt(2 g F dh/dt))^(2/3):
// 0.1 degrees for a 1 m channel, 0.005 for 1 cm.)
TEST(NonlinearLimits, NoInertiaFollowsKeulegan) {
  for (const double area : {40.0, 120.0, 400.0}) {
    InletCase c = TypicalSI(area);
    c.sea.tideAmp2 = 0.0;
    c.channelLength = 0.01;
    const SectionResult s = EvaluateSection(c);
    ASSERT_TRUE(s.info.converged);
    const KeuleganMarch k = MarchKeulegan(s.keuleganK);
    SCOPED_TRACE(testing::Message() << "area " << area << " K " << s.keuleganK);
    EXPECT_NEAR(s.ampRatio, k.halfRange, 2e-4 * k.halfRange);
    EXPECT_NEAR(s.lagHighWater, k.lagDeg, 0.01);
  }
}

// Keulegan's (1967) solution over his repletion coefficient K, by two
// properties of his equation dz/dtau = K sign(sin tau - z) sqrt(|sin tau -
// z|) that hold exactly: (1) the bay's level turns where it meets the sea's,
// so its high water lies on the falling sea, sin(90 deg + lag) = ratio: the
// amplitude ratio is cos(lag) at every K; (2) as K goes to 0 the bay stands
// still against the sea, dz/dtau = K sqrt(sin tau) over the flood, and its
// half range tends to K/2 int_0^pi sqrt(sin) = K sqrt(pi) Gamma(3/4) /
// (2 Gamma(5/4)) = 1.198140 K, with the lag 90 deg - asin(1.198 K) (the
// relative gap grows as 0.33 K^2: 0.08 % at K = 0.05). The model's inlet
// without inertia (a channel of 1 cm) is set to each K by its bay area
// (K goes as 1 / Ab). The model's ratio lies 9e-5 above cos(lag) at each K
// (its lag 0.01 deg late, as in NoInertiaFollowsKeulegan); its K 0.05 ratio
// 0.0598570 is the 0.08 % below the limit that the K^2 gap predicts.
TEST(NonlinearLimits, KeuleganTableOverK) {
  InletCase c = TypicalSI(120.0);
  c.sea.tideAmp2 = 0.0;
  c.channelLength = 0.01;
  // The first row is the inlet as it is; the others take its K to scale.
  double baseK = 0.0;
  const double bay = c.bayArea;
  for (const double K : {0.0, 0.05, 0.5}) {
    if (K > 0.0) c.bayArea = bay * baseK / K;
    const SectionResult s = EvaluateSection(c);
    ASSERT_TRUE(s.info.converged);
    if (K == 0.0) baseK = s.keuleganK;
    SCOPED_TRACE(testing::Message() << "K " << s.keuleganK);
    if (K > 0.0) {
      EXPECT_NEAR(s.keuleganK, K, 1e-9 * K);
    }
    EXPECT_NEAR(s.ampRatio, std::cos(s.lagHighWater * Pi / 180.0), 2e-4);
    if (s.keuleganK < 0.1) {
      EXPECT_NEAR(s.ampRatio, 1.198140 * K, 2e-3 * 1.198140 * K);
      EXPECT_NEAR(s.lagHighWater, 90.0 - std::asin(1.198140 * K) * 180.0 / Pi, 0.05);
    }
  }
}

// King's (1974) equation of an inlet and its bay in dimensionless form,
//   K2^2 z'' + eps z'|z'| + z = cos(tau),   eps = K1 K2^2,
// (z the bay over a0, tau = omega t, K1 = a0 Ab F / (2 L Ac) the friction,
// K2 = omega sqrt(L Ab / (g Ac)) the frequency over the Helmholtz one),
// solved by perturbation in eps: z = z0 + eps z1 + eps^2 z2 with
// z0 = cos(tau) / (1 - K2^2), z1 the response to -z0'|z0'| and z2 to
// -2 |z0'| z1' (each harmonic n divided by 1 - n^2 K2^2). Returns G of the
// half range 1 / (1 - K2^2) - eps^2 G + O(eps^3) (the bay's range over the
// sea's, as the model reports it). For K2^2 = 0.5033 G is
// 10.2203, against 11.910 of Lorentz's linear friction alone: the third
// harmonic that z0'|z0'| drives takes its share at second order. Evaluated
// on 1024 points with 120 harmonics (|sin| converges as 1/n^2): G 2e-5
// low of the limit of finer grids, 10.220314 (262144 points, all harmonics).
double KingShortfall(double k2sq) {
  constexpr int M = 1024;
  constexpr int H = 120;
  std::vector<double> tau(M);
  for (int i = 0; i < M; ++i) tau[static_cast<std::size_t>(i)] = 2.0 * Pi * i / M;
  // The response of K2^2 z'' + z = f, and its derivative, by harmonics.
  const auto respond = [&](const std::vector<double>& f, std::vector<double>& z,
                           std::vector<double>& dz) {
    z.assign(M, 0.0);
    dz.assign(M, 0.0);
    for (int n = 0; n <= H; ++n) {
      double a = 0.0, b = 0.0;
      for (int i = 0; i < M; ++i) {
        const double t = n * tau[static_cast<std::size_t>(i)];
        a += f[static_cast<std::size_t>(i)] * std::cos(t);
        b += f[static_cast<std::size_t>(i)] * std::sin(t);
      }
      const double w = (n == 0 ? 1.0 : 2.0) / M / (1.0 - n * n * k2sq);
      for (int i = 0; i < M; ++i) {
        const double t = n * tau[static_cast<std::size_t>(i)];
        z[static_cast<std::size_t>(i)] += w * (a * std::cos(t) + b * std::sin(t));
        dz[static_cast<std::size_t>(i)] += w * n * (b * std::cos(t) - a * std::sin(t));
      }
    }
  };
  const double r0 = 1.0 / (1.0 - k2sq);
  std::vector<double> f(M), z1, dz1, z2, dz2;
  for (int i = 0; i < M; ++i) {
    const double dz0 = -r0 * std::sin(tau[static_cast<std::size_t>(i)]);
    f[static_cast<std::size_t>(i)] = -dz0 * std::fabs(dz0);
  }
  respond(f, z1, dz1);
  for (int i = 0; i < M; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    f[k] = -2.0 * std::fabs(r0 * std::sin(tau[k])) * dz1[k];
  }
  respond(f, z2, dz2);
  // The extremes near tau = 0 and pi move by eps z1' / r0: the high water
  // is r0 + eps^2 (z2(0) + z1'(0)^2 / 2r0), the low water -r0 + eps^2
  // (z2(pi) - z1'(pi)^2 / 2r0) (z1, a series of sines, is 0 at both).
  const std::size_t half = M / 2;
  return -0.5 * (z2[0] - z2[half]) - (dz1[0] * dz1[0] + dz1[half] * dz1[half]) / (4.0 * r0);
}

TEST(NonlinearLimits, KingShortfallOfTheReference) {
  EXPECT_NEAR(KingShortfall(0.503248543021256), 10.220314, 5e-4);
}

// As the tide goes to 0 the friction vanishes: the nonlinear and the
// library's linear answers meet, and both tend to the frictionless
// 1 / |1 - beta| with no lag (beta = 0.5, far from any odd harmonic's
// resonance: the quadratic friction drives the odd harmonics, and one near
// the natural frequency would keep an effect of order one however small the
// tide). The bay's range falls short of the frictionless one by the square of
// the amplitude, its lag grows with the amplitude.
TEST(NonlinearLimits, SmallAmplitudeMeetsLinearAndFrictionless) {
  InletCase c = TypicalSI(1000.0);
  c.perimeter = 100.0;
  c.channelLength = 5000.0;
  c.bayArea = 5e7;
  c.sea.tideAmp2 = 0.0;
  const double g = GravitySI;
  const double omega = 2.0 * Pi / c.sea.period;
  const double beta = omega * omega * c.channelLength * c.bayArea / (g * c.area);
  const double frictionless = 1.0 / std::fabs(1.0 - beta);
  double lastGap = 0.0;
  double lastLag = 0.0;
  for (const double a0 : {1e-2, 1e-3, 1e-4}) {
    c.sea.tideAmp = a0;
    const SectionResult s = EvaluateSection(c);
    ASSERT_TRUE(s.info.converged);
    InletInputs in{};
    in.tideAmp = a0;
    in.bayArea = c.bayArea;
    in.lossEntry = c.lossEntry;
    in.lossExit = c.lossExit;
    in.channelLength = c.channelLength;
    in.manningN = c.manningN;
    in.perimeter = c.perimeter;
    in.period = c.sea.period;
    in.unitSystem = 1;
    const TideResponse lin = ComputeResponse(MakeInletCase(in), c.area, SectionFrictionConst);
    SCOPED_TRACE(testing::Message() << "a0 " << a0);
    const double gap = frictionless - s.ampRatio;
    const double linGap = frictionless - lin.ampRatio;
    EXPECT_GT(gap, 0.0);
    EXPECT_GT(linGap, 0.0);
    EXPECT_LT(std::fabs(s.ampRatio - lin.ampRatio), 0.3 * linGap);
    // King's numbers K1 and K2 against the shortfall they predict (second
    // order of KingShortfall): the model's own range checks them.
    const double eps = s.kingK1 * s.kingK2 * s.kingK2;
    const double predicted = eps * eps * KingShortfall(s.kingK2 * s.kingK2);
    if (a0 <= 1e-3) {
      EXPECT_NEAR(gap, predicted, (a0 < 1e-3 ? 2e-3 : 1e-2) * predicted);
    }
    const double linLag = lin.lag1 * 180.0 / Pi;
    EXPECT_NEAR(s.lagHighWater, linLag, 0.15 * linLag);
    if (lastGap > 0.0) {
      EXPECT_NEAR(gap / lastGap, 0.01, 0.004);           // as a0^2
      EXPECT_NEAR(s.lagHighWater / lastLag, 0.1, 0.015);  // as a0
    }
    lastGap = gap;
    lastLag = s.lagHighWater;
  }
  EXPECT_LT(lastGap, 1e-5 * frictionless);
}

// A river: the ebb runs faster than the flood and the bay stands higher;
// over a period the inlet carries the river out (A mean(u) = -Q). Without
// one, and with one constituent, the flow is symmetric (flood = ebb) and the
// bay's mean level is the sea's.
TEST(NonlinearLimits, RiverAndSymmetry) {
  InletCase c = TypicalSI(300.0);
  c.sea.tideAmp2 = 0.0;
  const SectionResult still = EvaluateSection(c);
  EXPECT_NEAR(still.peakFloodVel, still.peakEbbVel, 1e-9 * still.peakFloodVel);
  EXPECT_NEAR(still.meanBayLevel, 0.0, 1e-9);
  for (const double q : {50.0, 400.0}) {
    c.riverFlow = q;
    const SectionResult s = EvaluateSection(c);
    ASSERT_TRUE(s.info.converged);
    SCOPED_TRACE(testing::Message() << "Q " << q);
    EXPECT_GT(s.peakEbbVel, s.peakFloodVel);
    EXPECT_GT(s.meanBayLevel, still.meanBayLevel + 1e-4);
    EXPECT_NEAR(c.area * s.meanVelocity, -q, 1e-8 * q);
    EXPECT_EQ(s.riverFlow, q);
  }
}

// Without a river the bay rises exactly while the flood runs: the flood
// volume (quadrature of u+ between its zeros) equals the bay's range (its
// extrema, found as the roots of its rate of rise) times its area, two
// independent parts of the analysis.
TEST(NonlinearLimits, PrismIsBayRangeTimesArea) {
  for (const double area : {10.1, 100.0, 300.0, 860.0}) {
    const InletCase c = TypicalSI(area);
    const SectionResult s = EvaluateSection(c);
    SCOPED_TRACE(testing::Message() << "area " << area);
    EXPECT_NEAR(s.tidalPrism, c.bayArea * s.bayRange, 1e-9 * s.tidalPrism);
    EXPECT_NEAR(s.ampRatio, s.bayRange / s.seaRange, 1e-14);
  }
}

}  // namespace
}  // namespace zef::nl::test
