#include "study/models/keulegan/keulegan_inlet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include <boost/math/tools/toms748_solve.hpp>
#include <boost/numeric/odeint.hpp>

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/units.h"
#include "nonlinear/network.h"
#include "nonlinear/sea_tide.h"

namespace zef::study {

namespace {

namespace odeint = boost::numeric::odeint;

constexpr double Turn = 2.0 * Pi;  // one main period in tau

// z, the flood integral of Kh sqrt(max(s - z, 0)) and the net one of the
// channel's term alone, over tau.
using State = std::array<double, 3>;

struct Inlet {
  double H = 0.0;   // the sea's level scale
  double Kh = 0.0;  // the coefficient of the equation
  double q = 0.0;   // the river's term
  double F = 0.0;   // the losses
  double g = 0.0;
  double turnHead = 0.0;  // the head where the bay turns, -(q / Kh)^2
};

struct Rhs {
  const nl::SeaLevel* sea;
  const Inlet* in;
  void operator()(const State& x, State& dx, double tau) const {
    const double d = sea->Level(tau) / in->H - x[0];
    const double r = in->Kh * std::sqrt(std::fabs(d));
    const double channel = d >= 0.0 ? r : -r;
    dx[0] = channel + in->q;
    dx[1] = d > 0.0 ? r : 0.0;
    dx[2] = channel;
  }
};

class Integrator {
 public:
  Integrator(const nl::SeaLevel& sea, const Inlet& in, double tol)
      : rhs_{&sea, &in}, tol_(tol) {}

  // The state at tau1 from x at tau0.
  State Advance(State x, double tau0, double tau1) const {
    if (tau1 <= tau0) return x;
    auto stepper = odeint::make_controlled(tol_, tol_, odeint::runge_kutta_dopri5<State>());
    odeint::integrate_adaptive(stepper, rhs_, x, tau0, tau1, 1e-3 * (tau1 - tau0));
    return x;
  }

  // The states at each of the increasing times, from x at times[0].
  std::vector<State> At(State x, const std::vector<double>& times) const {
    std::vector<State> out;
    out.reserve(times.size());
    auto dense = odeint::make_dense_output(tol_, tol_, odeint::runge_kutta_dopri5<State>());
    odeint::integrate_times(dense, rhs_, x, times.begin(), times.end(), 1e-4,
                            [&out](const State& s, double) { out.push_back(s); });
    return out;
  }

 private:
  Rhs rhs_;
  double tol_;
};

// The root of f between a and b (f(a), f(b) of opposite signs) to full
// precision.
template <typename F>
double Root(F f, double a, double b, double fa, double fb) {
  if (fa == 0.0) return a;
  if (fb == 0.0) return b;
  std::uintmax_t iterations = 200;
  const auto r = boost::math::tools::toms748_solve(f, a, b, fa, fb,
                                                   boost::math::tools::eps_tolerance<double>(),
                                                   iterations);
  return 0.5 * (r.first + r.second);
}

// The extremum of samples y[i-1], y[i], y[i+1] (i inside the period,
// wrapping), by the parabola through them: its value.
double ParabolaTop(double a, double b, double c) {
  const double den = a - 2.0 * b + c;
  if (den == 0.0) return b;
  const double shift = 0.5 * (a - c) / den;
  return b - 0.25 * (a - c) * shift;
}

// The largest of a periodic series, refined by the parabola about it.
double PeriodicMax(const std::vector<double>& y) {
  const std::size_t m = y.size();
  std::size_t k = 0;
  for (std::size_t i = 1; i < m; ++i)
    if (y[i] > y[k]) k = i;
  return ParabolaTop(y[(k + m - 1) % m], y[k], y[(k + 1) % m]);
}

double Wrapped(double deg) {
  if (deg > 180.0) deg -= 360.0;
  if (deg <= -180.0) deg += 360.0;
  return deg;
}

// A turn of a periodic curve over the period: where, how high, and whether high water.
struct Extremum {
  double tau;
  double level;
  bool high;
};

// The constants of the equation for the inlet of `c`, its losses F.
Inlet InletOf(const nl::InletCase& c, const nl::SeaLevel& sea, double F, double g) {
  Inlet in;
  in.H = sea.LevelScale();
  in.F = F;
  in.g = g;
  const double T = c.sea.period;
  const double w = Turn / T;
  in.Kh = (T / (Turn * in.H)) * (c.area / c.bayArea) * std::sqrt(2.0 * in.g * in.H / in.F);
  in.q = c.riverFlow / (c.bayArea * w * in.H);
  in.turnHead = -(in.q / in.Kh) * (in.q / in.Kh);
  return in;
}

// The turns of the bay and of the sea between samples i and i + 1 of one
// stretch of the trajectory (x at times), each found by TOMS 748: the bay's
// where the head crosses turnHead, the sea's at the roots of its slope.
void AddTurns(const nl::SeaLevel& sea, const Inlet& in, const Integrator& run,
              const std::vector<double>& times, const std::vector<State>& x, std::size_t i,
              double headI, double headJ, std::vector<Extremum>& bay,
              std::vector<Extremum>& seaTurns) {
  const std::size_t j = i + 1;
  const double a = headI - in.turnHead;
  const double b = headJ - in.turnHead;
  if ((a > 0.0) != (b > 0.0) || a == 0.0) {
    const State xi = x[i];
    const double t0 = times[i];
    const auto f = [&](double tau) {
      return sea.Level(tau) / in.H - run.Advance(xi, t0, tau)[0] - in.turnHead;
    };
    const double tau = Root(f, times[i], times[j], a, b);
    bay.push_back({tau, in.H * run.Advance(xi, t0, tau)[0], a > 0.0});
  }
  const double sa = sea.Slope(times[i]), sb = sea.Slope(times[j]);
  if ((sa > 0.0) != (sb > 0.0) || sa == 0.0) {
    const double tau = Root([&](double t) { return sea.Slope(t); }, times[i], times[j], sa, sb);
    seaTurns.push_back({tau, sea.Level(tau), sa > 0.0});
  }
}

// The highest and the lowest of a level over [a, b], from its turns inside
// and its two end values, and where the highest is.
struct Span {
  double hi;
  double tauHi;
  double lo;
};
Span Extent(const std::vector<Extremum>& turns, double a, double b, double va, double vb) {
  Span s{va, a, va};
  const auto consider = [&s](double tau, double v) {
    if (v > s.hi) {
      s.hi = v;
      s.tauHi = tau;
    }
    s.lo = std::min(s.lo, v);
  };
  consider(b, vb);
  for (const Extremum& e : turns)
    if (e.tau >= a && e.tau <= b) consider(e.tau, e.level);
  return s;
}

// The largest of a sequence fed one sample at a time: its interior maxima
// refined by the parabola through their neighbours, its two ends as they
// are.
class RunningMax {
 public:
  void Feed(double y) {
    if (count_ == 0) best_ = y;
    if (count_ >= 2 && prev_ >= prevPrev_ && prev_ >= y)
      best_ = std::max(best_, ParabolaTop(prevPrev_, prev_, y));
    prevPrev_ = prev_;
    prev_ = y;
    ++count_;
  }
  double Max() const { return std::max(best_, prev_); }

 private:
  double prevPrev_ = 0.0;
  double prev_ = 0.0;
  double best_ = 0.0;
  std::size_t count_ = 0;
};

// The section under a sea that does not repeat after one main period
// (constituents of unrelated periods, a record), over the nonlinear model's
// window (network_solve.cpp): after a spin-up of sea.spinUpPeriods main
// periods from the bay at the sea's level (the record's first sample, or
// the harmonic tide at -spinUpPeriods periods), the whole main periods of
// the record's rest or of the duration. The start's offset decays as the
// trajectories of the bay's equation draw together, about as exp(-pi K)
// per period (its slope in z is -Kh / (2 sqrt|head|), heads of order one).
// Figures over the window: the peaks its largest and smallest head (the
// extrema refined by a parabola), the prism and the ranges per main period
// (the ranges by window), the lag the mean over the windows whose sea high
// water has the bay's highest high water within half a period of it, the
// Fourier coefficient and the means over the window's equal steps; the
// series from the window's start (NaN past its end).
nl::SectionResult TransientSection(const nl::InletCase& c, const nl::SeaLevel& sea,
                                   const Inlet& in, const nl::ChannelConstants& k,
                                   const KeuleganOptions& opt) {
  const double T = c.sea.period;
  const double w = Turn / T;
  const double spinUp = Turn * static_cast<double>(c.sea.spinUpPeriods);
  double tau0 = 0.0;
  double from = 0.0;
  double to = 0.0;
  if (sea.IsRecord()) {
    tau0 = sea.TauFirst();
    from = tau0 + spinUp;
    to = sea.TauLast();
  } else {
    tau0 = -spinUp;
    to = w * c.sea.duration;
  }
  const double whole = std::floor((to - from) / Turn + 1e-9);
  if (!(whole >= 1.0))
    throw std::invalid_argument(
        sea.IsRecord()
            ? "sea tide: the record must span the spin-up and one main period"
            : "duration: must span at least one main period (period)");
  const std::size_t windows = static_cast<std::size_t>(whole);
  to = from + Turn * whole;

  const Integrator run(sea, in, opt.tolerance);
  State start = run.Advance({sea.Level(tau0) / in.H, 0.0, 0.0}, tau0, from);
  start[1] = 0.0;
  start[2] = 0.0;

  // Window by window, m samples each (the last of one the first of the
  // next).
  const std::size_t m = static_cast<std::size_t>(opt.samples);
  RunningMax flood, ebb;
  std::vector<Extremum> bay, seaTurns;
  std::vector<double> edge(windows + 1);  // the bay level at the windows' ends
  std::complex<double> cz = 0.0, cs = 0.0;
  double sum = 0.0;
  State x0 = start;
  edge[0] = in.H * x0[0];
  std::vector<double> times(m + 1), head(m + 1);
  for (std::size_t win = 0; win < windows; ++win) {
    const double a = from + Turn * static_cast<double>(win);
    for (std::size_t i = 0; i <= m; ++i)
      times[i] = a + Turn * static_cast<double>(i) / static_cast<double>(m);
    const std::vector<State> x = run.At(x0, times);
    for (std::size_t i = 0; i <= m; ++i) head[i] = sea.Level(times[i]) / in.H - x[i][0];
    for (std::size_t i = win == 0 ? 0 : 1; i <= m; ++i) {
      flood.Feed(head[i]);
      ebb.Feed(-head[i]);
    }
    for (std::size_t i = 0; i < m; ++i) {
      AddTurns(sea, in, run, times, x, i, head[i], head[i + 1], bay, seaTurns);
      const std::complex<double> e = std::polar(1.0, -times[i]);
      cz += x[i][0] * e;
      cs += (sea.Level(times[i]) / in.H) * e;
      sum += x[i][0];
    }
    x0 = x[m];
    edge[win + 1] = in.H * x0[0];
  }

  nl::SectionResult r;
  r.area = c.area;
  r.hydRadius = k.hydRadius;
  r.riverFlow = c.riverFlow;
  const double velocityOf = std::sqrt(2.0 * in.g * in.H / in.F);
  r.peakFloodVel = velocityOf * std::sqrt(std::max(0.0, flood.Max()));
  r.peakEbbVel = velocityOf * std::sqrt(std::max(0.0, ebb.Max()));
  const double periods = whole;
  r.tidalPrism = c.bayArea * in.H * x0[1] / periods;
  r.meanVelocity = c.bayArea * in.H * x0[2] / (c.area * T * periods);

  double bayRangeSum = 0.0, seaRangeSum = 0.0, lagSum = 0.0;
  int lags = 0;
  for (std::size_t win = 0; win < windows; ++win) {
    const double a = from + Turn * static_cast<double>(win);
    const double b = a + Turn;
    const Span bs = Extent(bay, a, b, edge[win], edge[win + 1]);
    const Span ss = Extent(seaTurns, a, b, sea.Level(a), sea.Level(b));
    bayRangeSum += bs.hi - bs.lo;
    seaRangeSum += ss.hi - ss.lo;
    if (ss.tauHi - Pi >= from && ss.tauHi + Pi <= to) {
      const Extremum* best = nullptr;
      for (const Extremum& e : bay)
        if (e.high && e.tau > ss.tauHi - Pi && e.tau < ss.tauHi + Pi &&
            (best == nullptr || e.level > best->level))
          best = &e;
      if (best != nullptr) {
        lagSum += best->tau - ss.tauHi;
        ++lags;
      }
    }
  }
  r.bayRange = bayRangeSum / periods;
  r.seaRange = seaRangeSum / periods;
  r.ampRatio = seaRangeSum > 0.0 ? bayRangeSum / seaRangeSum : 0.0;
  r.lagHighWater = lags > 0 ? (lagSum / lags) * (180.0 / Pi)
                            : std::numeric_limits<double>::quiet_NaN();
  r.mainAmpRatio = std::abs(cz) / std::abs(cs);
  r.meanBayLevel = in.H * sum / (periods * static_cast<double>(m));

  const double a0 = sea.MainAmplitude();
  r.keuleganK = (T / (Turn * a0)) * (c.area / c.bayArea) * std::sqrt(2.0 * in.g * a0 / in.F);
  r.equilVel = EquilibriumVelocity(
      c.area, T,
      SelectAreaPrism(c.unitSystem, c.prism.relationSet, c.prism.prismCoef, c.prism.prismExp));

  // The library's half-hourly series from the window's start.
  std::vector<double> seriesTimes;
  for (std::size_t j = 0; j < static_cast<std::size_t>(SeriesLength); ++j) {
    const double tau = from + w * (static_cast<double>(j) * 0.5 * SecondsPerHour);
    if (tau > to) break;
    seriesTimes.push_back(tau);
  }
  const std::vector<State> xs = run.At(start, seriesTimes);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t j = 0; j < static_cast<std::size_t>(SeriesLength); ++j) {
    r.timeAxis[j] = static_cast<double>(j) * 0.5;
    r.seaTide[j] = r.bayTide[j] = r.velocity[j] = nan;
    if (j >= xs.size()) continue;
    const double sj = sea.Level(seriesTimes[j]);
    const double d = sj / in.H - xs[j][0];
    r.seaTide[j] = sj;
    r.bayTide[j] = in.H * xs[j][0];
    r.velocity[j] = (d >= 0.0 ? 1.0 : -1.0) * velocityOf * std::sqrt(std::fabs(d));
  }
  r.info.periodic = false;
  r.info.converged = true;
  r.info.periods = static_cast<int>(std::ceil((to - tau0) / Turn));
  return r;
}

}  // namespace

double RepletionCoefficient(const nl::InletCase& c) {
  const nl::SeaLevel sea(c.sea);
  const UnitValues units = UnitConstants(c.unitSystem);
  const nl::Network net = nl::InletNetwork(c);
  const double F =
      nl::FormChannelConstants(net.channels[0], units.g, units.frictionConst).lossTotal;
  const double H = sea.LevelScale();
  return (c.sea.period / (Turn * H)) * (c.area / c.bayArea) * std::sqrt(2.0 * units.g * H / F);
}

nl::SectionResult KeuleganSection(const nl::InletCase& c, const KeuleganOptions& opt) {
  const nl::Network net = nl::InletNetwork(c);
  nl::CheckNetwork(net);
  const nl::SeaLevel sea(c.sea);
  const UnitValues units = UnitConstants(c.unitSystem);
  const nl::ChannelConstants k = nl::FormChannelConstants(net.channels[0], units.g,
                                                          units.frictionConst);
  if (!(k.lossTotal > 0.0))
    throw std::invalid_argument(
        "manningN, lossEntry and lossExit are all 0: without losses nothing limits the "
        "flow of an inlet without inertia; give one of them a value above 0");

  const Inlet in = InletOf(c, sea, k.lossTotal, units.g);
  if (!sea.Periodic() || sea.IsRecord()) return TransientSection(c, sea, in, k, opt);
  const double T = c.sea.period;
  const double w = Turn / T;
  const Integrator run(sea, in, opt.tolerance);

  // The periodic state, bracketed as the module's head says.
  bool converged = true;
  int periods = 0;
  const auto gap = [&](double z0) {
    ++periods;
    return run.Advance({z0, 0.0, 0.0}, 0.0, Turn)[0] - z0;
  };
  const double lo = -1.0 - 1e-3;
  const double hi = 1.0 - in.turnHead + 1e-3;
  double z0 = 0.0;
  {
    std::uintmax_t iterations = 100;
    const auto r = boost::math::tools::toms748_solve(
        gap, lo, hi, gap(lo), gap(hi), boost::math::tools::eps_tolerance<double>(44), iterations);
    converged = iterations < 100;
    z0 = 0.5 * (r.first + r.second);
  }

  // One period in samples.
  const std::size_t m = static_cast<std::size_t>(opt.samples);
  std::vector<double> times(m + 1);
  for (std::size_t i = 0; i <= m; ++i) times[i] = Turn * static_cast<double>(i) / static_cast<double>(m);
  const std::vector<State> x = run.At({z0, 0.0, 0.0}, times);
  ++periods;
  std::vector<double> z(m), s(m), head(m), negHead(m);
  for (std::size_t i = 0; i < m; ++i) {
    z[i] = x[i][0];
    s[i] = sea.Level(times[i]) / in.H;
    head[i] = s[i] - z[i];
    negHead[i] = -head[i];
  }

  nl::SectionResult r;
  r.area = c.area;
  r.hydRadius = k.hydRadius;
  r.riverFlow = c.riverFlow;
  const double velocityOf = std::sqrt(2.0 * in.g * in.H / in.F);  // u of a unit head
  r.peakFloodVel = velocityOf * std::sqrt(std::max(0.0, PeriodicMax(head)));
  r.peakEbbVel = velocityOf * std::sqrt(std::max(0.0, PeriodicMax(negHead)));
  const State& end = x[m];
  r.tidalPrism = c.bayArea * in.H * end[1];
  r.meanVelocity = c.bayArea * in.H * end[2] / (c.area * T);

  // The turns of the bay (dz/dtau changes sign: the head crosses turnHead)
  // and of the sea (its slope changes sign), each found between samples.
  std::vector<Extremum> bay, seaTurns;
  for (std::size_t i = 0; i < m; ++i)
    AddTurns(sea, in, run, times, x, i, head[i], i + 1 < m ? head[i + 1] : head[0], bay, seaTurns);
  const auto highest = [](const std::vector<Extremum>& t) {
    const Extremum* best = nullptr;
    for (const Extremum& u : t)
      if (u.high && (best == nullptr || u.level > best->level)) best = &u;
    return best;
  };
  const auto lowest = [](const std::vector<Extremum>& t) {
    const Extremum* best = nullptr;
    for (const Extremum& u : t)
      if (!u.high && (best == nullptr || u.level < best->level)) best = &u;
    return best;
  };
  const Extremum* bayHigh = highest(bay);
  const Extremum* bayLow = lowest(bay);
  const Extremum* seaHigh = highest(seaTurns);
  const Extremum* seaLow = lowest(seaTurns);
  if (seaHigh != nullptr && seaLow != nullptr) r.seaRange = seaHigh->level - seaLow->level;
  if (bayHigh != nullptr && bayLow != nullptr) {
    r.bayRange = bayHigh->level - bayLow->level;
  } else {
    converged = false;  // a bay that never turns is no periodic tide
  }
  r.ampRatio = r.seaRange > 0.0 ? r.bayRange / r.seaRange : 0.0;
  if (bayHigh != nullptr && seaHigh != nullptr)
    r.lagHighWater = Wrapped((bayHigh->tau - seaHigh->tau) * (180.0 / Pi));

  // The main constituent and the mean, by the trapezoid rule.
  std::complex<double> cz = 0.0, cs = 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const std::complex<double> e = std::polar(1.0, -times[i]);
    cz += z[i] * e;
    cs += s[i] * e;
    sum += z[i];
  }
  r.mainAmpRatio = std::abs(cz) / std::abs(cs);
  r.meanBayLevel = in.H * sum / static_cast<double>(m);

  const double a0 = sea.MainAmplitude();
  r.keuleganK = (T / (Turn * a0)) * (c.area / c.bayArea) * std::sqrt(2.0 * in.g * a0 / in.F);
  r.equilVel = EquilibriumVelocity(
      c.area, T,
      SelectAreaPrism(c.unitSystem, c.prism.relationSet, c.prism.prismCoef, c.prism.prismExp));

  // The library's half-hourly series over two days.
  std::vector<double> seriesTimes(static_cast<std::size_t>(SeriesLength));
  for (std::size_t j = 0; j < seriesTimes.size(); ++j)
    seriesTimes[j] = w * (static_cast<double>(j) * 0.5 * SecondsPerHour);
  const std::vector<State> xs = run.At({z0, 0.0, 0.0}, seriesTimes);
  for (std::size_t j = 0; j < seriesTimes.size(); ++j) {
    const double sj = sea.Level(seriesTimes[j]);
    const double d = sj / in.H - xs[j][0];
    r.timeAxis[j] = static_cast<double>(j) * 0.5;
    r.seaTide[j] = sj;
    r.bayTide[j] = in.H * xs[j][0];
    r.velocity[j] = (d >= 0.0 ? 1.0 : -1.0) * velocityOf * std::sqrt(std::fabs(d));
  }
  r.info.periodic = true;
  r.info.converged = converged;
  r.info.periods = periods;
  r.state = {in.H * z0};
  return r;
}

PeriodSeries KeuleganPeriodSeries(const nl::InletCase& c, double z0, int points,
                                  const KeuleganOptions& opt) {
  CheckPointsPerPeriod(points);
  const nl::Network net = nl::InletNetwork(c);
  const nl::SeaLevel sea(c.sea);
  const UnitValues units = UnitConstants(c.unitSystem);
  const nl::ChannelConstants k = nl::FormChannelConstants(net.channels[0], units.g,
                                                          units.frictionConst);
  const Inlet in = InletOf(c, sea, k.lossTotal, units.g);
  const Integrator run(sea, in, opt.tolerance);
  const double velocityOf = std::sqrt(2.0 * in.g * in.H / in.F);
  const auto velocity = [&](double d) {
    return (d >= 0.0 ? 1.0 : -1.0) * velocityOf * std::sqrt(std::fabs(d));
  };
  // The head's slope: the sea's less the bay's (the equation's right side).
  const auto headSlope = [&](const State& x, double tau) {
    const double d = sea.Level(tau) / in.H - x[0];
    const double r = in.Kh * std::sqrt(std::fabs(d));
    return sea.Slope(tau) / in.H - ((d >= 0.0 ? r : -r) + in.q);
  };

  const std::size_t n = static_cast<std::size_t>(points);
  std::vector<double> times(n + 1);
  for (std::size_t i = 0; i <= n; ++i) times[i] = Turn * static_cast<double>(i) / static_cast<double>(n);
  const std::vector<State> x = run.At({z0 / in.H, 0.0, 0.0}, times);
  const double hoursPerTau = c.sea.period / (Turn * SecondsPerHour);

  PeriodSeries out;
  out.continuous = true;
  out.periodHours = Turn * hoursPerTau;
  std::vector<double> head(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const double level = sea.Level(times[i]);
    head[i] = level / in.H - x[i][0];
    out.hours.push_back(times[i] * hoursPerTau);
    out.sea.push_back(level);
    out.bay.push_back(in.H * x[i][0]);
    out.velocity.push_back(velocity(head[i]));
  }
  const auto keep = [&](std::optional<SeriesMark>& slot, double tau, double value, bool high) {
    if (!slot || (high ? value > slot->value : value < slot->value)) slot = SeriesMark{tau * hoursPerTau, value};
  };
  for (std::size_t i = 0; i < n; ++i) {
    const State xi = x[i];
    const double t0 = times[i];
    const double t1 = times[i + 1];
    const auto at = [&](double tau) { return run.Advance(xi, t0, tau); };
    // The head's extremes: the velocity's peaks.
    const double ha = headSlope(x[i], t0), hb = headSlope(x[i + 1], t1);
    if ((ha > 0.0) != (hb > 0.0) || ha == 0.0) {
      const double tau = Root([&](double t) { return headSlope(at(t), t); }, t0, t1, ha, hb);
      const double u = velocity(sea.Level(tau) / in.H - at(tau)[0]);
      keep(ha > 0.0 ? out.flood : out.ebb, tau, u, ha > 0.0);
    }
    // The bay's turns: the head crosses turnHead.
    const double a = head[i] - in.turnHead, b = head[i + 1] - in.turnHead;
    if ((a > 0.0) != (b > 0.0) || a == 0.0) {
      const auto f = [&](double tau) { return sea.Level(tau) / in.H - at(tau)[0] - in.turnHead; };
      const double tau = Root(f, t0, t1, a, b);
      keep(a > 0.0 ? out.bayHigh : out.bayLow, tau, in.H * at(tau)[0], a > 0.0);
    }
    const double sa = sea.Slope(t0), sb = sea.Slope(t1);
    if ((sa > 0.0) != (sb > 0.0) || sa == 0.0) {
      const double tau = Root([&](double t) { return sea.Slope(t); }, t0, t1, sa, sb);
      keep(sa > 0.0 ? out.seaHigh : out.seaLow, tau, sea.Level(tau), sa > 0.0);
    }
  }
  if (out.flood && !(out.flood->value > 0.0)) out.flood.reset();
  if (out.ebb && !(out.ebb->value < 0.0)) out.ebb.reset();
  return out;
}

}  // namespace zef::study
