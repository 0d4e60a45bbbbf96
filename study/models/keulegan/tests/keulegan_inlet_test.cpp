// Keulegan's inlet against answers found without it: his equation in his
// own variables by a second method, the exact properties of its solution,
// its limits of small K and of a frictionless channel, continuity with a
// river, the nonlinear model as its inertia vanishes, the manual's worked
// example, and the convergence of every figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nonlinear/inlet.h"
#include "nonlinear/tests/cases.h"
#include "nonlinear/tests/keulegan_march.h"
#include "study/models/keulegan/keulegan_inlet.h"

namespace zef::study {
namespace {

using nl::test::TypicalSI;

constexpr double Pi = 3.141592653589793;

// Keulegan's equation in his own variables, marched from rest.
using Answer = nl::test::KeuleganMarch;
Answer March(double K, double q = 0.0) { return nl::test::MarchKeulegan(K, q); }

// The typical inlet with one constituent, its bay set so that K is `K`
// (K goes as 1 / Ab).
nl::InletCase WithK(double K, double area = 120.0) {
  nl::InletCase c = TypicalSI(area);
  c.sea.tideAmp2 = 0.0;
  c.bayArea *= RepletionCoefficient(c) / K;
  return c;
}

// Keulegan's curves: the amplitude ratio and the lag of high water over K,
// from his equation marched in his variables, and the exact property of
// every solution without a river: the bay turns where it meets the sea, on
// the falling sea, so the ratio is cos(lag).
TEST(KeuleganInlet, FollowsKeuleganCurves) {
  for (const double K : {0.2, 0.75, 2.0, 6.0}) {
    const nl::SectionResult s = KeuleganSection(WithK(K));
    SCOPED_TRACE(testing::Message() << "K " << K);
    ASSERT_TRUE(s.info.converged);
    EXPECT_NEAR(s.keuleganK, K, 1e-12 * K);
    const Answer k = March(K);
    // The march's step limits it: its lag, refined by a parabola where the
    // bay's level turns as |x|^1.5, to about one step (0.009 deg).
    EXPECT_NEAR(s.ampRatio, k.halfRange, 2e-5 * k.halfRange);
    EXPECT_NEAR(s.mainAmpRatio, s.ampRatio, 0.06);  // the bay's tide is nearly a sine
    EXPECT_NEAR(s.lagHighWater, k.lagDeg, 0.01);
    EXPECT_NEAR(s.ampRatio, std::cos(s.lagHighWater * Pi / 180.0), 1e-8);
  }
}

// As K goes to 0 the bay stands still against the sea, dz/dtau = K
// sqrt(sin tau) over the flood, and its half range tends to K/2 int_0^pi
// sqrt(sin) = K sqrt(pi) Gamma(3/4) / (2 Gamma(5/4)) = 1.198140 K, with the
// lag 90 deg - asin(1.198 K); the relative gap grows as 0.33 K^2.
TEST(KeuleganInlet, SmallKLimit) {
  for (const double K : {0.01, 0.03}) {
    const nl::SectionResult s = KeuleganSection(WithK(K));
    SCOPED_TRACE(testing::Message() << "K " << K);
    ASSERT_TRUE(s.info.converged);
    const double limit = 1.1981402347355922 * K;
    EXPECT_NEAR(s.ampRatio, limit, 0.4 * K * K * limit);
    EXPECT_LT(s.ampRatio, limit);
    EXPECT_NEAR(s.lagHighWater, 90.0 - std::asin(limit) * 180.0 / Pi, 0.02);
  }
}

// A channel whose losses vanish: the bay follows the sea (both
// constituents), the flow is the frictionless one, u = (Ab / A) d eta_s /
// dt, and the prism the bay's area times the sea's range. With K large the
// head is (ds/dtau / K)^2: the bay lags the sea's level by up to 1 / K^2,
// and its velocity the frictionless one by about 2 / K^2. (K = 34 here:
// the equation grows stiff as K^2, and the bay's high water, where the
// head is of order (x / K)^2 at x from it, is found to about K sqrt(tol)
// radians, 0.002 deg here.)
TEST(KeuleganInlet, FrictionlessLimit) {
  nl::InletCase c = TypicalSI(400.0);
  c.manningN = 0.0;
  c.lossExit = 0.01;
  c.lossEntry = 0.0;
  const nl::SectionResult s = KeuleganSection(c);
  ASSERT_TRUE(s.info.converged);
  const double K = RepletionCoefficient(c);
  ASSERT_GT(K, 30.0);
  const double scale = c.sea.tideAmp + c.sea.tideAmp2;
  for (std::size_t j = 0; j < s.bayTide.size(); ++j)
    EXPECT_NEAR(s.bayTide[j], s.seaTide[j], 2.0 * scale / (K * K)) << j;
  EXPECT_NEAR(s.ampRatio, 1.0, 1e-5);
  EXPECT_NEAR(s.lagHighWater, 0.0, 1e-2);
  EXPECT_NEAR(s.tidalPrism, c.bayArea * s.seaRange, 1e-5 * c.bayArea * s.seaRange);
  // The peak of (Ab / A) w d(eta_s)/dtau, by the sea's own slope sampled.
  const nl::SeaLevel sea(c.sea);
  double peak = 0.0;
  for (int i = 0; i < 100000; ++i) peak = std::max(peak, sea.Slope(2.0 * Pi * i / 100000.0));
  const double frictionless = (c.bayArea / c.area) * sea.Omega() * peak;
  EXPECT_NEAR(s.peakFloodVel, frictionless, 2.0 / (K * K) * frictionless);
}

// Continuity with a river: the channel carries it out on the mean, the
// mean velocity -Q / A; the bay stands higher, as Keulegan's equation with
// its river marched says; and for a river that dwarfs the tide the bay
// stands at the steady head F (Q / A)^2 / (2 g) above the sea
// (nl::RiverHead), the flow never floods.
TEST(KeuleganInlet, ContinuityWithARiver) {
  nl::InletCase c = WithK(0.75);
  c.riverFlow = 5.0;
  const nl::SectionResult s = KeuleganSection(c);
  ASSERT_TRUE(s.info.converged);
  EXPECT_NEAR(s.meanVelocity, -c.riverFlow / c.area, 1e-9 * c.riverFlow / c.area);
  const double w = 2.0 * Pi / c.sea.period;
  const Answer k = March(0.75, c.riverFlow / (c.bayArea * w * c.sea.tideAmp));
  EXPECT_NEAR(s.meanBayLevel, c.sea.tideAmp * k.mean, 1e-5 * c.sea.tideAmp);
  EXPECT_NEAR(s.bayRange, 2.0 * c.sea.tideAmp * k.halfRange, 4e-5 * s.bayRange);
  EXPECT_NEAR(s.lagHighWater, k.lagDeg, 2e-3);
  EXPECT_GT(s.meanBayLevel, KeuleganSection(WithK(0.75)).meanBayLevel);

  nl::InletCase flood = TypicalSI(120.0);
  flood.sea.tideAmp = 1e-3;
  flood.sea.tideAmp2 = 0.0;
  flood.riverFlow = 200.0;
  const nl::SectionResult r = KeuleganSection(flood);
  ASSERT_TRUE(r.info.converged);
  EXPECT_EQ(r.peakFloodVel, 0.0);
  EXPECT_EQ(r.tidalPrism, 0.0);
  EXPECT_NEAR(r.meanBayLevel, nl::RiverHead(flood), 2e-3 * nl::RiverHead(flood));
}

// The nonlinear model with its inertia made small (a channel of 1 cm, the
// losses F as before) is Keulegan's inlet: inertia delays the turn of the
// flow by about (2L / sqrt(2 g F dh/dt))^(2/3), 0.005 deg for 1 cm.
TEST(KeuleganInlet, NonlinearModelWithoutInertia) {
  for (const double area : {40.0, 400.0}) {
    nl::InletCase c = TypicalSI(area);
    c.channelLength = 0.01;
    const nl::SectionResult k = KeuleganSection(c);
    const nl::SectionResult n = nl::EvaluateSection(c);
    SCOPED_TRACE(testing::Message() << "area " << area);
    ASSERT_TRUE(k.info.converged && n.info.converged);
    EXPECT_EQ(k.keuleganK, n.keuleganK);
    EXPECT_NEAR(k.ampRatio, n.ampRatio, 2e-4 * n.ampRatio);
    EXPECT_NEAR(k.mainAmpRatio, n.mainAmpRatio, 2e-4 * n.mainAmpRatio);
    EXPECT_NEAR(k.lagHighWater, n.lagHighWater, 0.02);
    EXPECT_NEAR(k.peakFloodVel, n.peakFloodVel, 1e-3 * n.peakFloodVel);
    EXPECT_NEAR(k.peakEbbVel, n.peakEbbVel, 1e-3 * n.peakEbbVel);
    EXPECT_NEAR(k.tidalPrism, n.tidalPrism, 2e-4 * n.tidalPrism);
    EXPECT_NEAR(k.seaRange, n.seaRange, 1e-9 * n.seaRange);
    EXPECT_EQ(k.equilVel, n.equilVel);
    EXPECT_EQ(k.hydRadius, n.hydRadius);
  }
}

// U.S. Army Corps of Engineers (2002), Coastal Engineering Manual, EM
// 1110-2-1100, Part II, Chapter 6, Example Problem II-6-1: a_o = 0.65 m,
// T = 12.42 h, A_b = 1.90e7 m^2, A_c = 666 m^2, King's K1 = 28.8 and
// K2 = 0.25, so L = (K2 T / 2 pi)^2 g A_c / A_b and F = 2 L A_c K1 /
// (a_o A_b), and Keulegan's K = 1 / (K2 sqrt(K1)) = 0.745 (the manual's
// 0.75). For the prism from the peak discharge the manual reads Keulegan's
// C = Q_max T / (pi P) as 0.86 for 0.1 < K < 1.8, from his curves; the
// chart's answers with inertia (King's) are the amplitude ratio 0.78 and
// V'm = V_m A_c T / (2 pi a_o A_b) = 0.66, which the inlet without inertia
// meets within the chart's reading (two digits, 0.02) plus the inertia's
// share at K2 = 0.25, which raises them by 0.02 (the nonlinear model of
// the same inlet: 0.764 and 0.644; Keulegan's 0.744 and 0.629, C 0.846).
TEST(KeuleganInlet, ManualsWorkedExample) {
  const double g = 9.81, a0 = 0.65, T = 44712.0, Ab = 1.9e7, Ac = 666.0;
  const double K1 = 28.8, K2 = 0.25;
  const double L = std::pow(K2 * T / (2.0 * Pi), 2.0) * g * Ac / Ab;
  const double F = 2.0 * L * Ac * K1 / (a0 * Ab);
  ASSERT_NEAR(L, 1090.0, 10.0);
  ASSERT_NEAR(F, 3.38, 0.005);
  nl::InletCase c = TypicalSI(Ac);
  c.sea.period = T;
  c.sea.tideAmp = a0;
  c.sea.tideAmp2 = 0.0;
  c.bayArea = Ab;
  c.channelLength = L;
  c.manningN = 0.0;
  c.lossExit = 1.0;
  c.lossEntry = F - 1.0;
  const nl::SectionResult s = KeuleganSection(c);
  ASSERT_TRUE(s.info.converged);
  // The manual's g is 9.81; the unit system's 9.80665 moves K by 2e-4.
  EXPECT_NEAR(s.keuleganK, 1.0 / (K2 * std::sqrt(K1)), 1e-3);
  const double qMax = s.peakFloodVel * Ac;
  EXPECT_NEAR(qMax * T / (Pi * s.tidalPrism), 0.86, 0.02);
  EXPECT_NEAR(s.ampRatio, 0.78, 0.04);
  EXPECT_NEAR(s.peakFloodVel * Ac * T / (2.0 * Pi * a0 * Ab), 0.66, 0.04);
}

// Every figure converged: the tolerance a tenth and the samples doubled
// move none by more than 1e-9 of its scale (levels of the sea's level
// scale, velocities of the flood peak, the lag 1e-8 deg).
TEST(KeuleganInlet, FiguresConverge) {
  for (const double river : {0.0, 5.0}) {
    nl::InletCase c = TypicalSI(120.0);
    c.riverFlow = river;
    const nl::SectionResult a = KeuleganSection(c);
    const nl::SectionResult b = KeuleganSection(c, {1e-13, 32768});
    SCOPED_TRACE(testing::Message() << "river " << river);
    const double level = c.sea.tideAmp + c.sea.tideAmp2, speed = b.peakFloodVel;
    const auto same = [](double x, double y, double scale, const char* what) {
      EXPECT_NEAR(x, y, 1e-9 * scale) << what;
    };
    same(a.ampRatio, b.ampRatio, 1.0, "ampRatio");
    same(a.mainAmpRatio, b.mainAmpRatio, 1.0, "mainAmpRatio");
    same(a.bayRange, b.bayRange, level, "bayRange");
    same(a.meanBayLevel, b.meanBayLevel, level, "meanBayLevel");
    same(a.peakFloodVel, b.peakFloodVel, speed, "peakFloodVel");
    same(a.peakEbbVel, b.peakEbbVel, speed, "peakEbbVel");
    same(a.meanVelocity, b.meanVelocity, speed, "meanVelocity");
    same(a.tidalPrism, b.tidalPrism, b.tidalPrism, "tidalPrism");
    same(a.lagHighWater, b.lagHighWater, 10.0, "lagHighWater");
    for (std::size_t j = 0; j < a.bayTide.size(); ++j) {
      same(a.bayTide[j], b.bayTide[j], level, "bayTide");
      same(a.velocity[j], b.velocity[j], speed, "velocity");
    }
  }
}

// What it cannot answer is bad input: no losses at all, a bad area.
TEST(KeuleganInlet, Refuses) {
  nl::InletCase c = TypicalSI(120.0);
  c.manningN = 0.0;
  c.lossEntry = 0.0;
  c.lossExit = 0.0;
  EXPECT_THROW(KeuleganSection(c), std::invalid_argument);
  c = TypicalSI(-1.0);
  EXPECT_THROW(KeuleganSection(c), std::invalid_argument);
}

}  // namespace
}  // namespace zef::study
