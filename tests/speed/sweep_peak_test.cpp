// The fast peak of the sweep against the full evaluation, bit for bit: the
// routine on its own over wide generated arguments, one sweep step through
// the tidal response, and ZefCalc against the model's sweep evaluated in full.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cases.h"
#include "full_sweep.h"
#include "guarded_block.h"
#include "model/constants.h"
#include "model/inlet_case.h"
#include "model/series.h"
#include "model/sweep_peak.h"
#include "model/tide_response.h"
#include "model/time_axis.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DoubleMax = std::numeric_limits<double>::max();
constexpr double TwoPiD = 6.283185307179586;

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A small portable generator (splitmix64), so the table is the same on every
// platform and standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  double LogUniform(double lo, double hi) {
    return lo * std::pow(hi / lo, Unit());
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Chance(double p) { return Unit() < p; }

 private:
  std::uint64_t state_;
};

// Values no sane inlet has, and the edges of the window where the bound is
// taken: every one of them must still give the full evaluation's bits.
const double HostileValues[] = {
    0.0,     -0.0,     NaN,      Inf,      -Inf,        -1.0,
    -1e-3,   5e-324,   1e-310,   1e-300,   1e300,       DoubleMax,
    -DoubleMax, 0x1p-500, 0x1p500, std::nextafter(0x1p-500, 0.0),
    std::nextafter(0x1p500, Inf), 0x1p16,  std::nextafter(0x1p16, Inf),
    0x1p20,  1e8,      1e17};

double Hostile(Rng& rng) {
  const int n = static_cast<int>(sizeof HostileValues / sizeof HostileValues[0]);
  return HostileValues[rng.Below(n)];
}

double MaybeHostile(Rng& rng, double value, double p) {
  return rng.Chance(p) ? Hostile(rng) : value;
}

struct PeakArgs {
  double omega, bayArea, area, tideAmp, ampRatio, omegaDays, lag1, ampRatio2,
      lag2;
};

std::string Describe(const PeakArgs& a) {
  std::ostringstream s;
  s.precision(17);
  s << "omega " << a.omega << " bayArea " << a.bayArea << " area " << a.area
    << " tideAmp " << a.tideAmp << " ampRatio " << a.ampRatio << " omegaDays "
    << a.omegaDays << " lag1 " << a.lag1 << " ampRatio2 " << a.ampRatio2
    << " lag2 " << a.lag2;
  return s.str();
}

// The bound rests on this accuracy. On the reduced range |r| <= pi + 1e-6
// the error e(r) = CosApprox(r) - cos(r) is checked on a grid of step h; in
// between it can exceed the larger grid value by at most h^2 / 8 * max|e''|,
// and |e''| < 16 (1 for cos, under 13 for the polynomial's coefficients).
// Beyond the reduced range: the points near odd multiples of pi, where the
// reduction leaves |r| near pi, and the largest phases of the window.
TEST(CosApprox, WithinItsErrorOverTheWholeWindow) {
  double worst = 0.0;
  auto check = [&worst](double p) {
    const double error = std::fabs(zef::CosApprox(p) - std::cos(p));
    if (!(error <= worst)) worst = error;
  };
  const double h = 0x1p-20;
  for (double r = 0.0; r <= 3.141592653589793 + 1e-6 + h; r += h) check(r);
  const double between = h * h / 8.0 * 16.0;
  EXPECT_LE(worst + between + 1e-15, zef::CosApproxError);
  EXPECT_GT(worst, zef::CosApproxError * 0.25);  // the bound is not slack

  Rng rng(3);
  const int limit = static_cast<int>(zef::CosApproxPhaseLimit / TwoPiD);
  for (int i = 0; i < 200000; ++i) {
    const double k = static_cast<double>(rng.Below(2 * limit) - limit);
    const double oddPi = (2.0 * k + 1.0) * 3.141592653589793;
    check(oddPi + rng.Uniform(-1e-6, 1e-6));
    check(std::nextafter(oddPi, Inf));
    check(std::nextafter(oddPi, -Inf));
    check(rng.Uniform(-1.0, 1.0) * std::nextafter(zef::CosApproxPhaseLimit, 0.0));
  }
  EXPECT_LE(worst, zef::CosApproxError);
}

// The series terms of one argument set, formed as the sweep forms them.
zef::SeriesTerms TermsOf(const PeakArgs& a) {
  zef::InletCase inlet{};
  inlet.tideAmp = a.tideAmp;
  inlet.bayArea = a.bayArea;
  inlet.omega = a.omega;
  inlet.omegaDays = a.omegaDays;
  zef::TideResponse response{};
  response.ampRatio = a.ampRatio;
  response.ampRatio2 = a.ampRatio2;
  response.lag1 = a.lag1;
  response.lag2 = a.lag2;
  return zef::MakeSeriesTerms(inlet, a.area, response);
}

// Fast and full peak of one argument set; true when the bits agree.
::testing::AssertionResult SamePeak(const PeakArgs& a, const double* timeAxis) {
  const zef::SeriesTerms terms = TermsOf(a);
  const double fast = zef::FastSeriesPeak(terms, timeAxis);
  double series[zef::SeriesLength];
  zef::VelocitySeries(terms, timeAxis, series);
  const double full = zef::SeriesPeak(series);
  if (Bits(fast) == Bits(full)) return ::testing::AssertionSuccess();
  std::ostringstream s;
  s.precision(17);
  s << "fast " << fast << " full " << full << " for " << Describe(a);
  return ::testing::AssertionFailure() << s.str();
}

std::vector<double> DaysAxis() {
  std::vector<double> days(zef::SeriesLength);
  zef::FillTimeDays(days.data());
  return days;
}

TEST(FastSeriesPeak, MatchesTheFullEvaluationOnAWideGeneratedTable) {
  const std::vector<double> days = DaysAxis();
  Rng rng(20261222);
  int failures = 0;
  for (int n = 0; n < 60000 && failures < 5; ++n) {
    PeakArgs a;
    a.omega = rng.LogUniform(1e-6, 1e-2);
    a.bayArea = rng.LogUniform(1e2, 1e10);
    a.area = rng.LogUniform(1e-4, 1e6);
    a.tideAmp = rng.LogUniform(1e-3, 10.0);
    a.ampRatio = rng.Uniform(0.0, 1.5);
    a.omegaDays = rng.Chance(0.5) ? a.omega * 86400.0 : rng.LogUniform(1e-4, 1e4);
    a.lag1 = rng.Uniform(-1.6, 1.6);
    switch (rng.Below(4)) {  // the second constituent from none to dominant
      case 0: a.ampRatio2 = 0.0; break;
      case 1: a.ampRatio2 = rng.LogUniform(1e-12, 1e-3); break;
      case 2: a.ampRatio2 = rng.Uniform(0.0, 1.0); break;
      default: a.ampRatio2 = rng.LogUniform(1.0, 1e4); break;
    }
    a.lag2 = rng.Uniform(-1.6, 1.6) - zef::Lag2Offset;
    if (rng.Chance(0.1)) a.omegaDays = -a.omegaDays;
    if (rng.Chance(0.05)) a.lag1 = rng.Uniform(-1e4, 1e4);
    if (rng.Chance(0.05)) a.lag2 = rng.Uniform(-1e4, 1e4);
    if (rng.Chance(0.3)) {  // one or more hostile inputs
      double* fields[] = {&a.omega,     &a.bayArea, &a.area,
                          &a.tideAmp,   &a.ampRatio, &a.omegaDays,
                          &a.lag1,      &a.ampRatio2, &a.lag2};
      const int count = 1 + rng.Below(3);
      for (int k = 0; k < count; ++k) *fields[rng.Below(9)] = Hostile(rng);
    }
    const ::testing::AssertionResult same = SamePeak(a, days.data());
    EXPECT_TRUE(same) << "case " << n;
    if (!same) ++failures;
  }
}

// Series that repeat on the sample grid (the phase advances by 2pi/m per
// sample) have several maxima that differ only by rounding: the bound must
// leave every one of them to the exact comparison.
TEST(FastSeriesPeak, NearTiesOfSeriesPeriodicOnTheGrid) {
  const std::vector<double> days = DaysAxis();
  const double lags[] = {0.0, 0.3, -1.2, 1.5707963267948966, 3.0};
  const double seconds[] = {0.0, 1e-9, 0.1, 1.0, 30.0};
  const double nudges[] = {1.0, 1.0 + 0x1p-52, 1.0 - 0x1p-52, 1.0 + 1e-9};
  for (int m = 1; m <= 96; ++m) {
    for (double nudge : nudges) {
      for (double lag : lags) {
        for (double second : seconds) {
          PeakArgs a{1.4e-4, 5e6, 300.0, 0.5, 0.98, TwoPiD * 48.0 / m * nudge,
                     lag,    second, lag * 0.5 - zef::Lag2Offset};
          EXPECT_TRUE(SamePeak(a, days.data())) << "m " << m;
        }
      }
    }
  }
  // No time dependence at all: 97 equal samples.
  for (double lag : lags) {
    PeakArgs a{1.4e-4, 5e6, 300.0, 0.5, 0.98, 0.0, lag, 0.1, lag - 2.0};
    EXPECT_TRUE(SamePeak(a, days.data()));
    a.ampRatio2 = 0.0;
    EXPECT_TRUE(SamePeak(a, days.data()));
  }
}

// At high frequencies the phase advances by many radians per sample, the
// largest samples are close together, and the difference between the days
// axis (single precision) and exact multiples of 1/48 day matters.
TEST(FastSeriesPeak, HighFrequencies) {
  const std::vector<double> days = DaysAxis();
  Rng rng(4096);
  for (int n = 0; n < 40000; ++n) {
    double omegaDays = rng.Uniform(100.0, 4096.0);
    if (rng.Chance(0.5)) {  // samples m apart nearly in phase
      const int m = 1 + rng.Below(96);
      const double turns = std::floor(omegaDays * m / (48.0 * TwoPiD));
      omegaDays = TwoPiD * 48.0 * turns / m * (1.0 + rng.Uniform(-2e-6, 2e-6));
    }
    PeakArgs a{1.4e-4, 5e6, 300.0, 0.5, 0.98, omegaDays,
               rng.Uniform(-1.6, 1.6), rng.Chance(0.3) ? 0.0 : rng.Uniform(0.0, 0.5),
               rng.Uniform(-4.8, -1.6)};
    const ::testing::AssertionResult same = SamePeak(a, days.data());
    ASSERT_TRUE(same) << "case " << n;
  }
}

// Caller-supplied axes: shuffled, negative, out of the bound's window, NaN.
TEST(FastSeriesPeak, OtherTimeAxes) {
  Rng rng(7);
  std::vector<double> axis(zef::SeriesLength);
  for (int n = 0; n < 3000; ++n) {
    const int kind = rng.Below(4);
    for (double& t : axis) {
      t = kind == 0   ? rng.Uniform(0.0, 2.0)
          : kind == 1 ? rng.Uniform(-4.0, 4.0)
          : kind == 2 ? rng.Uniform(-4.5, 4.5)
                      : MaybeHostile(rng, rng.Uniform(0.0, 2.0), 0.02);
    }
    if (rng.Chance(0.3)) axis[0] = rng.Chance(0.5) ? NaN : axis[96];
    PeakArgs a{1.4e-4, 5e6, rng.LogUniform(1.0, 1e4), 0.5, rng.Uniform(0.1, 1.0),
               12.14,  rng.Uniform(-1.5, 1.5), rng.Uniform(0.0, 0.5),
               rng.Uniform(-4.7, -1.6)};
    EXPECT_TRUE(SamePeak(a, axis.data())) << "case " << n << " kind " << kind;
  }
}

// A host may run with another rounding mode; the full evaluation then rounds
// differently, and the fast peak must follow it.
TEST(FastSeriesPeak, FollowsTheFullEvaluationInEveryRoundingMode) {
  const std::vector<double> days = DaysAxis();
  const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST};
  Rng rng(11);
  for (int mode : modes) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (int n = 0; n < 300; ++n) {
      PeakArgs a{1.4e-4, 5e6, rng.LogUniform(1.0, 1e4), 0.5, rng.Uniform(0.1, 1.0),
                 12.14,  rng.Uniform(-1.5, 1.5), rng.Uniform(0.0, 0.5),
                 rng.Uniform(-4.7, -1.6)};
      const ::testing::AssertionResult same = SamePeak(a, days.data());
      if (!same) {
        std::fesetround(FE_TONEAREST);
        FAIL() << "mode " << mode << ": " << same.message();
      }
    }
  }
  std::fesetround(FE_TONEAREST);
}

// One sweep step through the tidal response: the peak the sweep takes, in
// both unit systems.
TEST(FastSeriesPeak, SameStepAsTheFullEvaluation) {
  const std::vector<double> days = DaysAxis();
  Rng rng(44712);
  for (int n = 0; n < 20000; ++n) {
    const int unit = rng.Below(3);
    const double a0 = rng.LogUniform(0.02, 5.0);
    double a1 = 0.0;
    switch (rng.Below(4)) {
      case 0: break;
      case 1: a1 = a0 * rng.LogUniform(1e-6, 0.01); break;
      case 2: a1 = a0 * rng.Uniform(0.0, 1.0); break;
      default: a1 = a0 * rng.LogUniform(1.0, 50.0); break;
    }
    const double period = rng.Chance(0.8) ? rng.Uniform(40000.0, 90000.0)
                                          : rng.LogUniform(60.0, 1e7);
    zef::InletCase inlet = zef::MakeInletCase(
        {a0, a1, rng.LogUniform(1e4, 1e10), rng.Uniform(0.0, 0.5),
         rng.Uniform(0.5, 1.5), rng.LogUniform(10.0, 1e4), rng.Uniform(0.01, 0.05),
         rng.LogUniform(5.0, 5e3), period, unit, 0, 0.0, 1.0});
    if (rng.Chance(0.1)) {
      double* fields[] = {&inlet.tideAmp,  &inlet.tideAmp2,      &inlet.bayArea,
                          &inlet.lossEntry, &inlet.lossExit,     &inlet.channelLength,
                          &inlet.manningN, &inlet.perimeter,     &inlet.omega,
                          &inlet.omegaDays};
      *fields[rng.Below(10)] = Hostile(rng);
    }
    const double areaScale = rng.LogUniform(0.01, 1e5);
    const double area = (zef::SweepStart + zef::SweepStep * rng.Below(200)) * areaScale;
    const zef::SeriesTerms terms = zef::MakeSeriesTerms(
        inlet, area, zef::ComputeResponse(inlet, area, inlet.units.frictionConst));
    ASSERT_EQ(Bits(zef::FastSeriesPeak(terms, days.data())),
              Bits(zef::FullSeriesPeak(terms, days.data())))
        << "case " << n << " area " << area;
  }
}

TEST(ZefCalcFastSweep, GeneratedCasesMatchTheFullEvaluation) {
  Rng rng(100);
  const std::int32_t relations[] = {0, 1, 2, 3, 4, 5, -1};
  int failures = 0;
  for (int n = 0; n < 1500 && failures < 5; ++n) {
    zeftest::CaseInputs in = zeftest::TypicalInlet();
    in.unitSystem = rng.Below(3);
    const bool english = in.unitSystem == 0;
    in.relationSet = relations[rng.Below(7)];
    in.tideAmp = rng.LogUniform(0.05, 3.0) * (english ? 3.28 : 1.0);
    switch (rng.Below(4)) {
      case 0: in.tideAmp2 = 0.0; break;
      case 1: in.tideAmp2 = in.tideAmp * rng.Uniform(0.0, 0.2); break;
      case 2: in.tideAmp2 = in.tideAmp * rng.Uniform(0.2, 1.0); break;
      default: in.tideAmp2 = in.tideAmp * rng.LogUniform(1.0, 20.0); break;
    }
    in.size = rng.LogUniform(0.1, 1e5);
    in.bayArea = rng.LogUniform(1e5, 1e9) * (english ? 10.76 : 1.0);
    in.lossEntry = rng.Uniform(0.0, 0.5);
    in.lossExit = rng.Uniform(0.5, 1.5);
    in.channelLength = rng.LogUniform(50.0, 5000.0);
    in.manningN = rng.Uniform(0.015, 0.05);
    in.period = rng.Chance(0.8) ? rng.Uniform(40000.0, 90000.0)
                                : rng.LogUniform(100.0, 1e7);
    in.perimeter = rng.LogUniform(5.0, 2000.0);
    in.prismCoef = rng.LogUniform(1e-6, 1e-2);
    in.prismExp = rng.Uniform(0.7, 1.2);
    if (rng.Chance(0.15)) {
      double* fields[] = {&in.tideAmp,   &in.tideAmp2,      &in.size,
                          &in.bayArea,   &in.lossEntry,     &in.lossExit,
                          &in.channelLength, &in.manningN,  &in.period,
                          &in.perimeter, &in.prismCoef,     &in.prismExp};
      *fields[rng.Below(12)] = Hostile(rng);
    }
    zeftest::SweepBlock fast(in);
    fast.Call();
    zeftest::FullSweep full;
    zeftest::RunFullSweep(in, &full);
    const zeftest::Violation diff = zeftest::DifferenceFromFullSweep(fast, full);
    EXPECT_FALSE(diff) << "case " << n << ": " << diff.Describe();
    if (diff) ++failures;
  }
}

}  // namespace
