#include "nonlinear/network_solve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

#include <boost/math/tools/roots.hpp>

#include "model/area_prism.h"
#include "model/time_axis.h"
#include "model/units.h"
#include "nonlinear/linear_guess.h"
#include "nonlinear/one_inlet_rhs.h"
#include "nonlinear/periodic_state.h"
#include "nonlinear/trajectory.h"

namespace zef::nl {

namespace {

// One main period spans this much tau; dividing a tau by sea.Omega() gives seconds.
constexpr double TwoPiExact = 2.0 * Pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The extrema of the common sea level over [a, b]: sign changes of its slope
// on a grid fine against every constituent (or record sample), refined by
// TOMS 748 on the slope.
std::vector<Extremum> SeaExtrema(const SeaLevel& sea, double a, double b,
                                 double grid) {
  std::vector<Extremum> out;
  const auto slope = [&](double t) { return sea.Slope(t); };
  const auto cells = static_cast<long long>(std::ceil((b - a) / grid));
  double ta = a;
  double da = sea.Slope(ta);
  for (long long k = 1; k <= cells; ++k) {
    // The last node is b itself, so rounding in the multiples cannot leave the end of the interval
    // unsearched.
    const double tb = k == cells ? b : a + static_cast<double>(k) * (b - a) / static_cast<double>(cells);
    const double db = sea.Slope(tb);
    // A slope of exactly 0 counts at the right node only. The next cell then starts with da == 0
    // and sets neither flag, so the same extremum is not recorded twice. An extremum sitting on a
    // itself is not found here; Extent covers it through the end values.
    const bool isMax = da > 0.0 && db <= 0.0;
    const bool isMin = da < 0.0 && db >= 0.0;
    if (isMax || isMin) {
      double t = tb;
      if (db != 0.0) {
        // On entry this caps the solver's slope evaluations. The solver returns a bracket narrowed
        // to about 48 bits, whose midpoint is taken.
        std::uintmax_t it = 60;
        const auto r = boost::math::tools::toms748_solve(
            slope, ta, tb, da, db, boost::math::tools::eps_tolerance<double>(48), it);
        t = 0.5 * (r.first + r.second);
      }
      out.push_back({t, sea.Level(t), isMax});
    }
    ta = tb;
    da = db;
  }
  return out;
}

// Starts empty with infinite limits, so the first finite value considered sets both hi and lo.
struct Span {
  double hi = -std::numeric_limits<double>::infinity();
  double tauHi = NaN;
  double lo = std::numeric_limits<double>::infinity();
};

void Consider(Span& s, double tau, double value) {
  // The strict comparison keeps the earlier of two equal highs. A NaN value changes neither limit.
  if (value > s.hi) {
    s.hi = value;
    s.tauHi = tau;
  }
  s.lo = std::min(s.lo, value);
}

// The highest and lowest value over [a, b] from the extrema inside and the
// two end values.
Span Extent(const std::vector<Extremum>& ext, double a, double b, double va,
            double vb) {
  Span s;
  Consider(s, a, va);
  Consider(s, b, vb);
  for (const Extremum& e : ext) {
    // Both ends are included, so an extremum on the boundary between two periods counts in each of
    // them.
    if (e.tau >= a && e.tau <= b) Consider(s, e.tau, e.value);
  }
  return s;
}

// The highest local maximum in (a, b), or NaN.
double HighestMaxTau(const std::vector<Extremum>& ext, double a, double b) {
  double best = -std::numeric_limits<double>::infinity();
  double tau = NaN;
  for (const Extremum& e : ext) {
    if (e.isMax && e.tau > a && e.tau < b && e.value > best) {
      best = e.value;
      tau = e.tau;
    }
  }
  return tau;
}

double Mod2Pi(double x) {
  // fmod keeps the sign of x, so negative phases need one turn added: -pi/2 becomes 3 pi/2.
  double r = std::fmod(x, TwoPiExact);
  if (r < 0.0) r += TwoPiExact;
  return r;
}

}  // namespace

namespace {

NetworkResult Solve(const Network& net, const SolverOptions& opt,
                    const std::vector<double>* start, bool peaksOnly,
                    SweepContext* context) {
  CheckNetwork(net);
  const NetworkSystem sys(net);
  const SeaLevel& sea = sys.Tide();
  const std::size_t m = sys.Channels();
  const std::size_t nb = sys.Basins();
  const std::size_t n = sys.Size();
  const double w = sea.Omega();
  const double H = sys.LevelScale();
  const double T = net.sea.period;
  const bool started = sea.Periodic() && start != nullptr && start->size() == n;
  // The linearised answer, unless a start and the neighbour's peaks stand
  // in for it.
  std::optional<LinearGuess> lin;
  std::vector<double> vPeak(m);
  if (started && context != nullptr && context->peakVelocity.size() == m) {
    for (std::size_t i = 0; i < m; ++i) vPeak[i] = context->peakVelocity[i] / sys.VelocityScale(i);
  } else {
    lin.emplace(sys);
    vPeak = lin->PeakVelocity();
  }

  NetworkResult res;
  res.info.periodic = sea.Periodic();
  const double stiffSwitch = OneInletRhs::Serves(sys) ? opt.stiffSwitchOneInlet : opt.stiffSwitch;
  const Integrator method = sys.Stiffness(vPeak) > stiffSwitch
                                ? Integrator::Implicit
                                : Integrator::Explicit;
  res.info.implicitStepper = method == Integrator::Implicit;

  // The window, its main periods, and the start of the integration.
  double from = 0.0;
  double to = TwoPiExact;
  double tau0 = 0.0;
  std::vector<double> x0(n);
  if (sea.Periodic()) {
    if (started) {
      for (std::size_t i = 0; i < m; ++i) x0[i] = (*start)[i] / sys.VelocityScale(i);
      for (std::size_t k = 0; k < nb; ++k) x0[m + k] = (*start)[m + k] / H;
    } else {
      x0 = lin->StateAt(0.0);
    }
  } else if (sea.IsRecord()) {
    double lagMax = 0.0;
    double lagMin = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      const NetworkSystem::ChannelTerms t = sys.Terms(i);
      lagMax = std::max(lagMax, t.lag);
      lagMin = std::min(lagMin, t.lag);
    }
    tau0 = sea.TauFirst() + lagMax;
    from = tau0 + TwoPiExact * net.sea.spinUpPeriods;
    to = sea.TauLast() + lagMin;
    if (!(to - from >= TwoPiExact)) {
      throw std::invalid_argument(
          "sea tide: the record, less the channels' lags, must span the spin-up and one main period");
    }
    x0 = lin->StateAt(0.0);  // the steady river flow: a record has no terms
    for (std::size_t k = 0; k < nb; ++k) x0[m + k] = sea.Level(tau0) / H;
  } else {
    to = w * net.sea.duration;
    tau0 = -TwoPiExact * net.sea.spinUpPeriods;
    x0 = lin->StateAt(tau0);
  }
  // A window of whole main periods (what is left over at the end is not
  // reported), so that the means and the prism per period are those of
  // whole tides.
  const auto windows = sea.Periodic()
                           ? std::size_t{1}
                           : static_cast<std::size_t>(std::floor((to - from) / TwoPiExact + 1e-9));
  if (!sea.Periodic()) to = from + TwoPiExact * static_cast<double>(windows);
  const double span = to - from;

  // Samples: the 97 series entries, then the window's period boundaries
  // (none when only the extrema are observed).
  double days[SeriesLength];
  FillTimeDays(days);
  FillTimeHours(res.timeAxis.data());
  std::vector<double> want;
  for (int j = 0; j < SeriesLength && !peaksOnly; ++j) {
    const double tau = w * (days[j] * SecondsPerDay);
    want.push_back(sea.Periodic() ? Mod2Pi(tau) : from + tau);
  }
  for (std::size_t k = 0; k <= windows && !peaksOnly; ++k) {
    want.push_back(std::min(from + TwoPiExact * static_cast<double>(k), to));
  }
  // Then the Fourier analysis's equal steps over the window (dense output:
  // samples do not change the integration's steps).
  const std::size_t fourierFirst = want.size();
  const std::size_t fourierCount = peaksOnly ? 0 : FourierSamplesPerPeriod * windows;
  for (std::size_t j = 0; j < fourierCount; ++j)
    want.push_back(from + span * static_cast<double>(j) / static_cast<double>(fourierCount));
  std::vector<std::size_t> order(want.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return want[a] < want[b]; });
  Observation ob;
  ob.from = from;
  ob.to = to;
  ob.extremaOnly = peaksOnly;
  std::vector<std::size_t> slot(want.size(), want.size());
  for (std::size_t s = 0; s < order.size() && !peaksOnly; ++s) {
    const double tau = want[order[s]];
    if (tau < from || tau > to) continue;
    slot[order[s]] = ob.sampleTau.size();
    ob.sampleTau.push_back(tau);
  }

  const long long before = sys.Evaluations();
  Observed o;
  if (sea.Periodic()) {
    PeriodicState ps = FindPeriodicState(sys, x0, method, opt, ob);
    res.info.converged = ps.converged;
    res.info.periods = ps.periods;
    res.info.relaxations = ps.relaxations;
    res.info.correction = ps.correction;
    res.info.firstCorrection = ps.firstCorrection;
    o = std::move(ps.observed);
    res.state.resize(n);
    for (std::size_t i = 0; i < m; ++i) res.state[i] = ps.state[i] * sys.VelocityScale(i);
    for (std::size_t k = 0; k < nb; ++k) res.state[m + k] = ps.state[m + k] * H;
  } else {
    IntegrationSettings set;
    set.absTol = opt.absTol;
    set.relTol = opt.relTol;
    set.method = method;
    RunResult run = Integrate(sys, x0, tau0, to, set, &ob);
    res.info.periods = static_cast<int>(std::ceil((to - tau0) / TwoPiExact));
    o = std::move(run.observed);
  }
  // The count grew inside the const system (a mutable counter), which
  // cppcheck does not see.
  // cppcheck-suppress duplicateExpression
  res.info.rhsEvaluations = sys.Evaluations() - before;

  if (peaksOnly) {
    o.integral.assign(n, 0.0);
    o.floodIntegral.assign(m, 0.0);
  }
  const auto sampleOf = [&](std::size_t wantIndex) -> const std::vector<double>* {
    const std::size_t s = wantIndex < slot.size() ? slot[wantIndex] : slot.size();
    return s < o.samples.size() ? &o.samples[s] : nullptr;
  };
  const auto boundary = [&](std::size_t k) -> const std::vector<double>& {
    if (sea.Periodic()) return k == 0 ? o.first : o.last;
    // Every boundary lies in the window and is sampled; the end as well
    // (held by `last` too).
    const std::vector<double>* s = sampleOf(SeriesLength + k);
    return s != nullptr ? *s : o.last;
  };

  // The common sea: its extrema and its range per main period.
  double grid = TwoPiExact / 256.0;
  for (const SeaLevel::Term& t : sea.Terms()) grid = std::min(grid, Pi / (16.0 * t.ratio));
  if (sea.IsRecord()) {
    const double step = (sea.TauLast() - sea.TauFirst()) / static_cast<double>(net.sea.record.time.size() - 1);
    grid = std::min(grid, 0.5 * step);
  }
  // A sweep's periodic steps share one sea and one window: its extrema are
  // found once.
  const bool shared = context != nullptr && sea.Periodic();
  if (shared && !context->haveSea) {
    context->seaExtrema = SeaExtrema(sea, from, to, grid);
    context->haveSea = true;
  }
  const std::vector<Extremum> ownExt = shared ? std::vector<Extremum>{} : SeaExtrema(sea, from, to, grid);
  const std::vector<Extremum>& seaExt = shared ? context->seaExtrema : ownExt;
  std::vector<Span> seaSpan(windows);
  double seaRangeSum = 0.0;
  for (std::size_t k = 0; k < windows; ++k) {
    const double a = from + TwoPiExact * static_cast<double>(k);
    const double b = std::min(a + TwoPiExact, to);
    seaSpan[k] = Extent(seaExt, a, b, sea.Level(a), sea.Level(b));
    seaRangeSum += seaSpan[k].hi - seaSpan[k].lo;
  }
  res.seaRange = seaRangeSum / static_cast<double>(windows);
  res.windowStart = (sea.IsRecord() ? net.sea.record.time.front() : 0.0) + from / w;
  res.windowLength = span / w;

  // The main constituent's Fourier coefficient of a level over the window,
  // as a magnitude: |sum level_j exp(-i tau_j)| * 2 / N.
  const auto mainAmplitude = [&](const auto& levelAt) {
    double c = 0.0, s = 0.0;
    std::size_t used = 0;
    for (std::size_t j = 0; j < fourierCount; ++j) {
      const double tau = want[fourierFirst + j];
      const double level = levelAt(fourierFirst + j, tau);
      if (!std::isfinite(level)) continue;
      c += level * std::cos(tau);
      s += level * std::sin(tau);
      ++used;
    }
    return used == fourierCount && used > 0 ? 2.0 * std::hypot(c, s) / static_cast<double>(used) : NaN;
  };
  const double seaMain = mainAmplitude([&](std::size_t, double tau) { return sea.Level(tau); });

  // Basins.
  res.basins.resize(nb);
  for (std::size_t k = 0; k < nb; ++k) {
    const std::size_t c = m + k;
    BasinResult& b = res.basins[k];
    double rangeSum = 0.0;
    double lagSum = 0.0;
    int lags = 0;
    for (std::size_t win = 0; win < windows; ++win) {
      const double a = from + TwoPiExact * static_cast<double>(win);
      const double e = std::min(a + TwoPiExact, to);
      const Span s = Extent(o.extrema[c], a, e, boundary(win)[c], boundary(win + 1)[c]);
      rangeSum += s.hi - s.lo;
      const double tauSea = seaSpan[win].tauHi;
      if (sea.Periodic()) {
        lagSum += Mod2Pi(s.tauHi - tauSea + Pi) - Pi;
        ++lags;
      } else if (tauSea - Pi >= from && tauSea + Pi <= to) {
        const double tauBay = HighestMaxTau(o.extrema[c], tauSea - Pi, tauSea + Pi);
        if (std::isfinite(tauBay)) {
          lagSum += tauBay - tauSea;
          ++lags;
        }
      }
    }
    b.range = H * rangeSum / static_cast<double>(windows);
    b.ampRatio = rangeSum / seaRangeSum * H;
    b.mainAmpRatio = H *
                     mainAmplitude([&](std::size_t wantIndex, double) {
                       const std::vector<double>* x = sampleOf(wantIndex);
                       return x != nullptr ? (*x)[c] : NaN;
                     }) /
                     seaMain;
    b.lagHighWater = lags > 0 ? (lagSum / lags) * (180.0 / Pi) : NaN;
    b.meanLevel = H * o.integral[c] / span;
  }

  // Channels.
  res.channels.resize(m);
  const double a0Main = sea.MainAmplitude();
  for (std::size_t i = 0; i < m; ++i) {
    const Channel& chIn = net.channels[i];
    const NetworkSystem::ChannelTerms t = sys.Terms(i);
    const ChannelConstants& k = sys.Constants(i);
    const double U = sys.VelocityScale(i);
    ChannelResult& r = res.channels[i];
    const Span s = Extent(o.extrema[i], from, to, o.first[i], o.last[i]);
    r.peakFloodVel = std::max(0.0, U * s.hi);
    r.peakEbbVel = std::max(0.0, -U * s.lo);
    r.tidalPrism = chIn.area * U * (o.floodIntegral[i] / w) / (span / TwoPiExact);
    r.meanVelocity = U * o.integral[i] / span;
    r.hydRadius = k.hydRadius;
    r.frictionFactor = k.frictionFactor;
    r.lossTotal = k.lossTotal;
    const PrismChoice& prism = chIn.prism ? *chIn.prism : net.prism;
    r.equilVel = EquilibriumVelocity(
        chIn.area, T,
        SelectAreaPrism(net.unitSystem, prism.relationSet, prism.prismCoef, prism.prismExp));
    const double a0 = a0Main * t.factor;
    const double Ab = net.basins[static_cast<std::size_t>(chIn.to)].surfaceArea;
    const double g = sys.Gravity();
    r.keuleganK = (T / (TwoPiExact * a0)) * (chIn.area / Ab) * std::sqrt(2.0 * g * a0 / k.lossTotal);
    r.kingK1 = a0 * Ab * k.lossTotal / (2.0 * chIn.length * chIn.area);
    r.kingK2 = (TwoPiExact / T) * std::sqrt(chIn.length * Ab / (g * chIn.area));
  }

  // Series.
  for (int j = 0; j < SeriesLength; ++j) {
    const std::size_t jj = static_cast<std::size_t>(j);
    const std::vector<double>* x = sampleOf(jj);
    const double tau = sea.Periodic() ? w * (days[j] * SecondsPerDay) : want[jj];
    res.seaTide[jj] = x != nullptr || sea.Periodic() ? sea.Level(tau) : NaN;
    for (std::size_t kk = 0; kk < nb; ++kk) {
      res.basins[kk].level[jj] = x != nullptr ? H * (*x)[m + kk] : NaN;
    }
    for (std::size_t i = 0; i < m; ++i) {
      res.channels[i].velocity[jj] = x != nullptr ? sys.VelocityScale(i) * (*x)[i] : NaN;
    }
  }
  return res;
}

}  // namespace

NetworkResult SolveNetwork(const Network& net, const SolverOptions& opt,
                           const std::vector<double>* start) {
  return Solve(net, opt, start, false, nullptr);
}

NetworkResult SolveNetworkPeaks(const Network& net, const SolverOptions& opt,
                                const std::vector<double>* start) {
  return SolveNetworkPeaks(net, opt, start, nullptr);
}

NetworkResult SolveNetworkPeaks(const Network& net, const SolverOptions& opt,
                                const std::vector<double>* start, SweepContext* context) {
  CheckNetwork(net);
  const bool periodic = SeaLevel(net.sea).Periodic();
  return Solve(net, opt, start, periodic, periodic ? context : nullptr);
}

}  // namespace zef::nl
