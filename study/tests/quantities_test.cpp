// The measurable figures of a section: the two-constituent curve's figures
// against closed forms and a brute-force second method, and the linear
// model's continuous answer against the library's own series.
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "study/models/library.h"
#include "study/calibration/calibration.h"
#include "study/models/linear_quantities.h"
#include "study/runs/run.h"
#include "study/models/tidal_curve.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

constexpr double Pi = 3.14159265358979323846;

CaseInputs TypicalSection() {
  CaseInputs c = TypicalInlet();
  c.area = 300;
  c.perimeter = 60;
  return c;
}

// Brute force: the curve on a fine grid, and the flood integral of its
// slope by the trapezoid rule (a periodic integrand: the rule converges
// fast except at the kinks of max(c', 0), to about 1e-9 here).
struct Brute {
  double highest = -HUGE_VAL, lowest = HUGE_VAL, highPhase = 0.0, rise = 0.0;
};
Brute BruteForce(const TidalCurve& c) {
  Brute b;
  const int n = 1 << 20;
  for (int k = 0; k < n; ++k) {
    const double x = 2.0 * Pi * k / n;
    const double v = c.Value(x);
    if (v > b.highest) {
      b.highest = v;
      b.highPhase = x;
    }
    b.lowest = std::min(b.lowest, v);
    b.rise += std::max(c.Slope(x), 0.0) * (2.0 * Pi / n);
  }
  return b;
}

TEST(TidalCurve, FiguresAgainstClosedFormsAndBruteForce) {
  struct Case {
    const char* what;
    TidalCurve curve;
    int turningPoints;
  } const cases[] = {
      {"one constituent", {0.7, 0.3, 0.0, 0.0}, 2},
      {"a weak second constituent", {0.5, 0.24, 0.04, -2.5}, 2},
      {"double high water", {1.0, 0.0, 0.6, 0.0}, 4},
      {"the second alone", {0.0, 0.0, 0.3, 1.0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TurningPoint> points = TurningPoints(c.curve);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(c.turningPoints));
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_LT(std::fabs(c.curve.Slope(points[i].phase)), 1e-14);
      EXPECT_NE(points[i].high, points[(i + 1) % points.size()].high);  // alternate
    }
    const CurveFigures f = Figures(c.curve);
    const Brute b = BruteForce(c.curve);
    EXPECT_NEAR(f.highest, b.highest, 5e-11);  // the grid's 3e-6 rad
    EXPECT_NEAR(f.lowest, b.lowest, 5e-11);
    EXPECT_NEAR(f.totalRise, b.rise, 1e-9);
    if (c.curve.amp1 > 0.0) {
      EXPECT_NEAR(f.highPhase, b.highPhase, 1e-5);
    }
  }
  // One constituent: high water at x = phase + pi/2, range and rise 2 amp.
  const CurveFigures one = Figures({0.7, 0.3, 0.0, 0.0});
  EXPECT_NEAR(one.highPhase, 0.3 + Pi / 2, 1e-14);
  EXPECT_NEAR(one.highest, 0.7, 1e-15);
  EXPECT_NEAR(one.totalRise, 1.4, 1e-15);
  // Double high water: the rises exceed the range.
  const CurveFigures two = Figures({1.0, 0.0, 0.6, 0.0});
  EXPECT_GT(two.totalRise, two.highest - two.lowest + 0.05);
  // A flat curve has no turning point.
  EXPECT_TRUE(TurningPoints({0.0, 0.0, 0.0, 0.0}).empty());
  EXPECT_EQ(Figures({0.0, 0.0, 0.0, 0.0}).totalRise, 0.0);
}

// The harmonic answer is the library's: sampled at the time axis it gives
// ZefCalib's sea, bay and velocity series (to rounding), and its amplitude
// ratio is the section's, bit for bit.
TEST(LinearQuantities, HarmonicsAreTheLibrarysSeries) {
  for (double tideAmp2 : {0.05, 0.0, 0.2}) {
    CaseInputs c = TypicalSection();
    c.tideAmp2 = tideAmp2;
    const SectionResult s = RunSection(c);
    const LinearHarmonics h = HarmonicsOf(c);
    EXPECT_EQ(h.ampRatio, s.ampRatio);
    // The main frequency per day, as the library forms it.
    const double omegaDays = zef::TwoPi / (c.period / zef::SecondsPerDay);
    for (std::size_t j = 0; j < s.timeAxis.size(); ++j) {
      // The library's series run on its time axis in days, j / 48 in float.
      const double days = static_cast<double>(static_cast<float>(j) / 48.0f);
      const double x = omegaDays * days;
      EXPECT_NEAR(h.sea.Value(x), s.seaTide[j], 1e-15);
      EXPECT_NEAR(h.bay.Value(x), s.bayTide[j], 1e-15);
      EXPECT_NEAR(h.velocity.Value(x), s.velocity[j], 1e-13);
    }
  }
}

TEST(LinearQuantities, AgainstKnownAnswers) {
  // Without the second constituent the bay tide is a0 r sin(x - lag1):
  // range 2 a0 r, prism 2 a0 r bayArea, lag1 read off the library's bay
  // series at t = 0 (bayTide[0] = -a0 r sin lag1), velocity peaks a0 r F.
  CaseInputs c = TypicalSection();
  c.tideAmp2 = 0.0;
  const SectionResult s = RunSection(c);
  const SectionQuantities q = LinearModel().Quantities(c);
  const double a0r = c.tideAmp * s.ampRatio;
  const double lag1 = -std::asin(s.bayTide[0] / a0r);
  const double F = (2.0 * Pi / c.period) * c.bayArea / c.area;
  EXPECT_DOUBLE_EQ(q.Get(Figure::AmpRatio), s.ampRatio);
  EXPECT_NEAR(q.Get(Figure::BayRange), 2.0 * a0r, 1e-14);
  EXPECT_NEAR(q.Get(Figure::TidalPrism), 2.0 * a0r * c.bayArea, 1e-6);
  EXPECT_NEAR(q.Get(Figure::LagHighWater), lag1 * 180.0 / Pi, 1e-10);
  // The library's 2 pi is a float: its frequency is 2.8e-8 off the true one.
  EXPECT_NEAR(q.Get(Figure::FloodPeakVel), a0r * F, 1e-7 * a0r * F);
  EXPECT_NEAR(q.Get(Figure::EbbPeakVel), a0r * F, 1e-7 * a0r * F);

  // With it: the library's samples lie within the continuous extremes and
  // come within the half-hour sampling of them (about 0.8 %).
  c = TypicalSection();
  const SectionResult t = RunSection(c);
  const SectionQuantities p = LinearModel().Quantities(c);
  double bayMax = -HUGE_VAL, bayMin = HUGE_VAL, velMax = -HUGE_VAL, velMin = HUGE_VAL;
  for (std::size_t j = 0; j < t.bayTide.size(); ++j) {
    bayMax = std::max(bayMax, t.bayTide[j]);
    bayMin = std::min(bayMin, t.bayTide[j]);
    velMax = std::max(velMax, t.velocity[j]);
    velMin = std::min(velMin, t.velocity[j]);
  }
  EXPECT_LE(bayMax - bayMin, p.Get(Figure::BayRange) * (1 + 1e-12));
  EXPECT_GE(bayMax - bayMin, p.Get(Figure::BayRange) * 0.99);
  EXPECT_EQ(p.Get(Figure::PeakVel), velMax);  // the library's peak itself
  EXPECT_LE(velMax, p.Get(Figure::FloodPeakVel) * (1 + 1e-12));
  EXPECT_GE(velMax, p.Get(Figure::FloodPeakVel) * 0.99);
  EXPECT_LE(-velMin, p.Get(Figure::EbbPeakVel) * (1 + 1e-12));
  EXPECT_GE(-velMin, p.Get(Figure::EbbPeakVel) * 0.99);
  // The prism of the continuous velocity, A * integral of u+ over a period,
  // by quadrature on a fine grid: a second method to the bay's rises.
  const LinearHarmonics h = HarmonicsOf(c);
  const int n = 1 << 18;
  double volume = 0.0;
  for (int k = 0; k < n; ++k)
    volume += std::max(h.velocity.Value(2.0 * Pi * k / n), 0.0) * c.area *
              (2.0 * Pi / h.omega) / n;
  EXPECT_NEAR(p.Get(Figure::TidalPrism), volume, 1e-9 * volume);
}

// frictionScale multiplies the model's total loss and nothing else, and
// leaves the case's bits alone at 1.
TEST(FrictionScale, ScalesTheWholeLoss) {
  const CaseInputs base = TypicalSection();
  CaseInputs same = base;
  ApplyFit(same, base, FitInput::FrictionScale, 1.0);
  EXPECT_EQ(same.manningN, base.manningN);
  EXPECT_EQ(same.lossEntry, base.lossEntry);
  EXPECT_EQ(same.lossExit, base.lossExit);

  auto response = [](const CaseInputs& c) {
    const zef::InletCase inlet = zef::MakeInletCase(
        {c.tideAmp, c.tideAmp2, c.bayArea, c.lossEntry, c.lossExit, c.channelLength,
         c.manningN, c.perimeter, c.period, 1, c.relationSet, c.prismCoef, c.prismExp});
    return zef::ComputeResponse(inlet, c.area, zef::SectionFrictionConst);
  };
  const zef::TideResponse r1 = response(base);
  for (double s : {0.1, 2.5, 40.0}) {
    CaseInputs scaled = base;
    ApplyFit(scaled, base, FitInput::FrictionScale, s);
    const zef::TideResponse rs = response(scaled);
    EXPECT_NEAR(rs.lossTotal, s * r1.lossTotal, 1e-14 * s * r1.lossTotal) << s;
    EXPECT_EQ(rs.beta, r1.beta) << s;
  }
}

}  // namespace
