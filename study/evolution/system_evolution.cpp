#include "study/evolution/system_evolution.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include <boost/math/tools/roots.hpp>
#include <boost/numeric/odeint.hpp>
#include <Eigen/Dense>

#include "study/case/number_format.h"
#include "study/evolution/history.h"
#include "study/evolution/storms.h"
#include "study/support/parallel.h"
#include "study/uncertainty/sampling.h"
#include "study/systems/system_file.h"

namespace zef::study {

namespace odeint = boost::numeric::odeint;

namespace {

std::optional<double> NumberOfValue(const InputValue& v) {
  switch (v.kind) {
    case InputValue::Kind::Real: return v.real;
    case InputValue::Kind::Integer: return static_cast<double>(v.integer);
    case InputValue::Kind::Text: return NumberOfText(v.text);
    default: return std::nullopt;
  }
}

std::string Place(const std::string& where) { return where.empty() ? std::string() : where + ": "; }

using State = std::vector<double>;

using SystemStepper =
    decltype(odeint::make_dense_output(0.0, 0.0, odeint::runge_kutta_dopri5<State>()));

class SystemRunner {
 public:
  SystemRunner(const SystemModel& model, const SystemEvolutionSettings& s, double tolerance,
               const std::vector<SystemEvent>& storms)
      : model_(model),
        s_(s),
        tolerance_(tolerance),
        n_(model.InletCount()),
        times_(s.drawTimes.empty() ? ReportedYears(s.years, s.outputStep) : s.drawTimes) {
    for (std::size_t j = 0; j < n_; ++j) {
      const SystemChannel& c = model.Case().channels[model.Inlets()[j]];
      closedArea_.push_back(s.closedArea ? *s.closedArea : ScanMin(c));
      length_.push_back(c.channel.length);
      dredge_.push_back(j < s.dredgeVolumePerYear.size() ? s.dredgeVolumePerYear[j] : 0.0);
    }
    const std::vector<double> given = model.GivenAreas();
    absTol_ = tolerance * *std::min_element(given.begin(), given.end());
    closed_.assign(n_, false);
    history_.times = times_;
    history_.areas.assign(n_, {});
    history_.closureYear.assign(n_, std::nullopt);
    events_ = s.events;
    plan_ = events_.size();
    events_.insert(events_.end(), storms.begin(), storms.end());
    std::stable_sort(events_.begin(), events_.end(), [](const SystemEvent& a, const SystemEvent& b) {
      return a.event.year < b.event.year;
    });
  }

  SystemHistory Run() {
    State x = model_.GivenAreas();
    double t = 0.0;
    for (std::size_t j = 0; j < n_; ++j)
      if (x[j] < closedArea_[j]) Close(j, t, x);
    std::size_t next = 0;
    for (;;) {
      const bool last = next >= events_.size();
      const double end = last ? s_.years : events_[next].event.year;
      x = Segment(t, end, x, last);
      t = end;
      if (last) break;
      for (; next < events_.size() && events_[next].event.year == end; ++next) Apply(events_[next], t, x);
      if (AllClosed()) {
        // Nothing moves any more: the rest of the reports, and the plan's
        // events after closure listed.
        for (; next < events_.size(); ++next) Apply(events_[next], t, x);
        ReportUpTo<SystemStepper>(s_.years, true, nullptr, x);
        break;
      }
    }
    history_.evaluations = evaluations_;
    // Dredged while open: every year up to the closure, or the horizon.
    for (std::size_t j = 0; j < n_; ++j)
      history_.volumeDredged.push_back(
          dredge_[j] * (history_.closureYear[j] ? *history_.closureYear[j] : s_.years));
    return std::move(history_);
  }

 private:
  void Rhs(const State& x, State& dxdt, double /*t*/) {
    std::vector<double> areas(n_);
    std::vector<bool> open(n_);
    for (std::size_t j = 0; j < n_; ++j) {
      // An open inlet probed below 0 within a step is the closed one's limit.
      areas[j] = closed_[j] ? 0.0 : std::max(0.0, x[j]);
      open[j] = areas[j] > 0.0;
    }
    const std::vector<double>* start = open == lastOpen_ && !lastState_.empty() ? &lastState_ : nullptr;
    SystemModel::Evaluation e = model_.Evaluate(areas, start);
    ++evaluations_;
    if (!e.found && start) {
      e = model_.Evaluate(areas, nullptr);
      ++evaluations_;
    }
    if (!e.found)
      throw std::invalid_argument("the system has no periodic state at the areas of the history (" +
                                  AreasText(areas) + ")");
    lastOpen_ = open;
    lastState_ = e.result.state;
    dxdt.assign(n_, 0.0);
    for (std::size_t j = 0; j < n_; ++j)
      if (!closed_[j]) dxdt[j] = e.areaRate[j] + dredge_[j] / length_[j];
  }

  std::string AreasText(const std::vector<double>& a) const {
    std::string out;
    for (std::size_t j = 0; j < a.size(); ++j)
      out += (j ? ", " : "") + FormatShortest(a[j]);
    return out;
  }

  void Close(std::size_t j, double t, State& x) {
    closed_[j] = true;
    x[j] = 0.0;
    history_.closureYear[j] = t;
  }

  void Apply(const SystemEvent& e, double t, State& x) {
    const std::size_t j = e.inlet;
    if (closed_[j]) {
      if (e.fromPlan) history_.unapplied.push_back(e);
      return;
    }
    x[j] = e.event.setsArea ? e.event.toArea : std::max(0.0, x[j] - e.event.volume / length_[j]);
    if (x[j] < closedArea_[j]) Close(j, t, x);
  }

  void Report(double t, const State& x) {
    for (std::size_t j = 0; j < n_; ++j) history_.areas[j].push_back(closed_[j] ? 0.0 : x[j]);
    ++reported_;
    static_cast<void>(t);
  }

  template <typename Dense>
  void ReportUpTo(double until, bool through, Dense* stepper, const State& fixed) {
    while (reported_ < times_.size()) {
      const double tk = times_[reported_];
      if (tk > until || (tk == until && !through)) break;
      State xk = fixed;
      if (stepper) stepper->calc_state(tk, xk);
      Report(tk, xk);
    }
  }

  bool AllClosed() const {
    return std::all_of(closed_.begin(), closed_.end(), [](bool c) { return c; });
  }

  State Segment(double t0, double end, State x, bool last) {
    using Stepper =
        decltype(odeint::make_dense_output(0.0, 0.0, odeint::runge_kutta_dopri5<State>()));
    auto rhs = [this](const State& y, State& dydt, double tt) { Rhs(y, dydt, tt); };
    double t = t0;
    while (t < end) {
      if (AllClosed()) {
        ReportUpTo<Stepper>(end, last, nullptr, x);
        return x;
      }
      Stepper stepper =
          odeint::make_dense_output(absTol_, tolerance_, odeint::runge_kutta_dopri5<State>());
      stepper.initialize(x, t, std::min(end - t, s_.years * 1e-3));
      if (reported_ < times_.size() && times_[reported_] == t) Report(t, x);
      bool restarted = false;
      while (!restarted) {
        stepper.do_step(rhs);
        const double a = stepper.previous_time(), b = stepper.current_time();
        const double cut = std::min(b, end);
        State xc = stepper.current_state();
        if (cut < b) stepper.calc_state(cut, xc);
        // The first open inlet to fall below its closed area in (a, cut].
        double first = HUGE_VAL;
        std::size_t which = n_;
        for (std::size_t j = 0; j < n_; ++j) {
          if (closed_[j] || !(xc[j] < closedArea_[j])) continue;
          auto below = [&](double tt) {
            State xs(n_);
            stepper.calc_state(tt, xs);
            return xs[j] - closedArea_[j];
          };
          const double fa = stepper.previous_state()[j] - closedArea_[j];
          std::uintmax_t iterations = 100;
          const double tj =
              fa > 0.0 ? boost::math::tools::toms748_solve(
                             below, a, cut, fa, xc[j] - closedArea_[j],
                             boost::math::tools::eps_tolerance<double>(50), iterations)
                             .second
                       : a;
          if (tj < first) {
            first = tj;
            which = j;
          }
        }
        if (which < n_) {
          State xs(n_);
          stepper.calc_state(first, xs);
          ReportUpTo(first, false, &stepper, xs);
          Close(which, first, xs);
          t = first;
          x = xs;
          restarted = true;
        } else {
          ReportUpTo(cut, last && cut == end, &stepper, xc);
          if (b >= end) return xc;
        }
      }
    }
    if (last) ReportUpTo<Stepper>(end, true, nullptr, x);
    return x;
  }

  const SystemModel& model_;
  const SystemEvolutionSettings& s_;
  double tolerance_;
  std::size_t n_;
  std::vector<double> times_, closedArea_, length_, dredge_;
  double absTol_ = 0.0;
  std::vector<bool> closed_;
  std::vector<SystemEvent> events_;
  std::size_t plan_ = 0;
  std::vector<bool> lastOpen_;
  std::vector<double> lastState_;
  std::size_t reported_ = 0;
  long long evaluations_ = 0;
  SystemHistory history_;
};

}  // namespace

std::optional<SystemEvolutionCase> ReadSystemEvolutionText(std::string_view text,
                                                           const std::string& origin,
                                                           std::vector<std::string>& errors) {
  SystemInput in;
  in.forEvolution = true;
  if (!ReadSystemInput(text, origin, in, errors)) return std::nullopt;
  const std::size_t before = errors.size();
  std::vector<std::string> more;
  std::optional<SystemCase> system = BuildSystem(in, more);
  for (std::string& m : more) errors.push_back(m.rfind('[', 0) == 0 ? origin + ": " + m : m);
  SystemEvolutionSettings s;
  bool gaveYears = false;
  const std::string head = "[evolution]";
  if (in.evolution) {
    for (const SystemField& f : in.evolution->fields) {
      const std::optional<EvolutionKey> k = EvolutionKeyFromName(f.key);
      const std::string at = Place(f.where) + head + ": " + ForMessage(f.key) + ": ";
      if (k == EvolutionKey::LittoralDrift || k == EvolutionKey::TransportExponent) continue;
      if (k == EvolutionKey::StormRate || k == EvolutionKey::StormVolume ||
          k == EvolutionKey::Histories || k == EvolutionKey::Seed) {
        EvolutionSettings one;
        std::string problem;
        if (!SetEvolutionValue(one, f.key, f.value, problem)) {
          errors.push_back(at + problem);
          continue;
        }
        if (k == EvolutionKey::StormRate) s.stormRate = one.stormRate;
        if (k == EvolutionKey::StormVolume) s.stormVolume = one.stormVolume;
        if (k == EvolutionKey::Histories) s.histories = one.histories;
        if (k == EvolutionKey::Seed) s.seed = one.seed;
        continue;
      }
      if (k != EvolutionKey::Years && k != EvolutionKey::OutputStep && k != EvolutionKey::ClosedArea) {
        errors.push_back(
            at + (k == EvolutionKey::DredgeVolumePerYear
                      ? std::string("is given per inlet for a system: an [[event]] with the channel "
                                    "and dredgeVolumePerYear")
                  : k ? std::string("is not taken for a system of inlets (it takes littoralDrift, "
                                    "transportExponent, years, outputStep, closedArea, stormRate, "
                                    "stormVolume, histories and seed; dredging per year in an "
                                    "[[event]] naming its channel)")
                      : std::string("unknown key")));
        continue;
      }
      const std::optional<double> v = NumberOfValue(f.value);
      if (!v || !std::isfinite(*v) || !(*v > 0.0)) {
        errors.push_back(at + "must be a positive finite number");
        continue;
      }
      if (k == EvolutionKey::Years) {
        s.years = *v;
        gaveYears = true;
      } else if (k == EvolutionKey::OutputStep) {
        s.outputStep = *v;
      } else {
        s.closedArea = *v;
      }
    }
  }
  if (!gaveYears) errors.push_back(origin + ": " + head + ": years: is missing (the horizon)");
  if (!(std::isfinite(s.stormRate) && s.stormRate >= 0.0))
    errors.push_back(origin + ": " + head + ": stormRate: must be a finite number not below 0");
  else if (s.stormRate > 0.0 && !s.stormVolume)
    errors.push_back(origin + ": " + head + ": stormVolume: is needed for a positive stormRate");
  else if (gaveYears && s.stormRate * s.years > MaxExpectedStorms)
    errors.push_back(origin + ": " + head + ": stormRate: " + FormatShortest(s.stormRate) +
                     " per year gives " + FormatShortest(s.stormRate * s.years) +
                     " storms expected in each inlet's history over the years, more than the " +
                     FormatShortest(MaxExpectedStorms) + " a history may take");
  if (gaveYears && s.outputStep && s.years / *s.outputStep + 1.0 > MaxOutputTimes)
    errors.push_back(origin + ": " + head + ": outputStep: gives more than " +
                     FormatShortest(MaxOutputTimes) + " reported times over the years");
  for (std::size_t k = 0; k < in.events.size(); ++k) {
    const SystemTable& t = in.events[k];
    const std::string name = Place(t.where) + "event #" + std::to_string(k + 1) + ": ";
    SystemEvent e;
    bool gaveYear = false, gaveVolume = false, gaveChannel = false, gaveDredge = false;
    double dredge = 0.0;
    for (const SystemField& f : t.fields) {
      if (EvolutionKeyFromName(f.key) == EvolutionKey::DredgeVolumePerYear) {
        gaveDredge = true;
        const std::optional<double> v = NumberOfValue(f.value);
        if (!v || !std::isfinite(*v) || !(*v > 0.0))
          errors.push_back(name + ForMessage(f.key) + ": must be a positive finite number");
        else
          dredge = *v;
        continue;
      }
      if (f.key == "channel") {
        gaveChannel = true;
        bool found = false;
        if (system && (f.value.kind == InputValue::Kind::String || f.value.kind == InputValue::Kind::Text))
          for (std::size_t j = 0; j < system->channels.size() && !found; ++j)
            if (system->channels[j].name == f.value.text && system->channels[j].IsInlet()) {
              std::size_t inlet = 0;
              for (std::size_t i = 0; i < j; ++i) if (system->channels[i].IsInlet()) ++inlet;
              e.inlet = inlet;
              found = true;
            }
        if (!found && system) errors.push_back(name + "channel: must name an inlet of the system");
        continue;
      }
      std::string problem;
      if (!SetEventField(e.event, f.key, f.value, gaveYear, problem))
        errors.push_back(name + ForMessage(f.key) + ": " + problem);
      gaveVolume = gaveVolume || f.key == "volume";
    }
    if (!gaveChannel) errors.push_back(name + "channel: is missing (the inlet the event is in)");
    if (gaveDredge) {
      // A standing rule of the whole run, not an event at a year.
      if (gaveYear || gaveVolume || e.event.setsArea)
        errors.push_back(name + "dredgeVolumePerYear: is dredged every year of the run; give it "
                                "with the channel alone (no year, volume or toArea)");
      if (gaveChannel && system) {
        std::size_t inlets = 0;
        for (const SystemChannel& ch : system->channels) if (ch.IsInlet()) ++inlets;
        s.dredgeVolumePerYear.resize(inlets, 0.0);
        if (s.dredgeVolumePerYear[e.inlet] > 0.0)
          errors.push_back(name + "dredgeVolumePerYear: the channel's dredging is given twice");
        s.dredgeVolumePerYear[e.inlet] = dredge;
      }
      continue;
    }
    if (!gaveYear) errors.push_back(name + "year: is missing");
    if (gaveVolume == e.event.setsArea) errors.push_back(name + "give one of volume (deposited) and toArea");
    if (gaveYear && !(std::isfinite(e.event.year) && e.event.year >= 0.0 && e.event.year <= s.years))
      errors.push_back(name + "year: must be from 0 to years (" + FormatShortest(s.years) + "), got " +
                       FormatShortest(e.event.year));
    if (e.event.setsArea ? !(std::isfinite(e.event.toArea) && e.event.toArea > 0.0)
                         : !(std::isfinite(e.event.volume) && e.event.volume >= 0.0))
      errors.push_back(name + (e.event.setsArea ? "toArea: must be a positive finite number"
                                                : "volume: must be a finite number not below 0"));
    s.events.push_back(e);
  }
  if (!system || errors.size() != before) return std::nullopt;
  return SystemEvolutionCase{std::move(*system), std::move(s)};
}

bool Dredged(const SystemEvolutionSettings& s) {
  return std::any_of(s.dredgeVolumePerYear.begin(), s.dredgeVolumePerYear.end(),
                     [](double v) { return v > 0.0; });
}

std::vector<double> SystemDrawingTimes(const SystemEvolutionSettings& s, std::size_t count) {
  std::vector<double> t = ReportedYears(s.years, s.years / static_cast<double>(count));
  for (const SystemEvent& e : s.events) {
    if (!(e.event.year > 0.0) || e.event.year > s.years) continue;
    t.push_back(e.event.year - s.years * 1e-9);
    t.push_back(e.event.year);
  }
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

std::vector<SystemEquilibrium> DredgedSystemEquilibria(
    const SystemModel& model, const SystemEvolutionSettings& s,
    const std::vector<SystemEquilibrium>& undredged, int* lost) {
  if (lost) *lost = 0;
  if (!Dredged(s)) return undredged;
  const std::size_t n = model.InletCount();
  std::vector<double> length(n), scale(n), dredge(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    length[j] = model.Case().channels[model.Inlets()[j]].channel.length;
    scale[j] = model.Drift(j) / length[j];  // M / L: dA/dt of r of order 1
    if (j < s.dredgeVolumePerYear.size()) dredge[j] = s.dredgeVolumePerYear[j];
  }
  std::vector<SystemEquilibrium> out;
  for (const SystemEquilibrium& q : undredged) {
    std::vector<std::size_t> open;
    for (std::size_t j = 0; j < n; ++j) if (q.areas[j] > 0.0) open.push_back(j);
    const std::size_t k = open.size();
    if (k == 0) {
      out.push_back(q);  // every inlet closed: nothing is dredged
      continue;
    }
    // The law's dA/dt of the open inlets at ln A = x, with a fraction f of
    // the dredging; false where the network has no periodic state.
    auto rates = [&](const Eigen::VectorXd& x, double f, Eigen::VectorXd& r,
                     SystemModel::Evaluation* keep) {
      std::vector<double> areas(n, 0.0);
      for (std::size_t i = 0; i < k; ++i) areas[open[i]] = std::exp(x[static_cast<Eigen::Index>(i)]);
      SystemModel::Evaluation e = model.Evaluate(areas);
      if (!e.found) return false;
      r.resize(static_cast<Eigen::Index>(k));
      for (std::size_t i = 0; i < k; ++i)
        r[static_cast<Eigen::Index>(i)] =
            (e.areaRate[open[i]] + f * dredge[open[i]] / length[open[i]]) / scale[open[i]];
      if (keep) *keep = std::move(e);
      return r.allFinite();
    };
    Eigen::VectorXd x(static_cast<Eigen::Index>(k));
    for (std::size_t i = 0; i < k; ++i) x[static_cast<Eigen::Index>(i)] = std::log(q.areas[open[i]]);
    bool ok = true;
    constexpr int steps = 16;
    for (int step = 1; step <= steps && ok; ++step) {
      const double f = static_cast<double>(step) / steps;
      ok = false;
      Eigen::VectorXd r;
      for (int it = 0; it < 40; ++it) {
        if (!rates(x, f, r, nullptr)) break;
        if (r.cwiseAbs().maxCoeff() <= 1e-8) {
          ok = true;
          break;
        }
        Eigen::MatrixXd jac(r.size(), r.size());
        bool columns = true;
        for (Eigen::Index c = 0; c < r.size() && columns; ++c) {
          Eigen::VectorXd xs = x, rs;
          xs[c] += 1e-6;
          columns = rates(xs, f, rs, nullptr);
          if (columns) jac.col(c) = (rs - r) / 1e-6;
        }
        if (!columns) break;
        const Eigen::VectorXd dx = jac.fullPivLu().solve(-r);
        if (!dx.allFinite()) break;
        // Steps of at most 0.5 in ln A, so that a vanished root is not
        // replaced by a far one.
        const double big = dx.cwiseAbs().maxCoeff();
        x += big > 0.5 ? Eigen::VectorXd(dx * (0.5 / big)) : dx;
        // Beyond an inlet's search range: a root the search would leave
        // out too, or none.
        bool inside = true;
        for (std::size_t i = 0; i < k; ++i) {
          const SystemChannel& c = model.Case().channels[model.Inlets()[open[i]]];
          const double a = std::exp(x[static_cast<Eigen::Index>(i)]);
          inside = inside && a >= ScanMin(c) && a <= ScanMax(c);
        }
        if (!inside) break;
      }
    }
    if (!ok) {
      if (lost) ++*lost;
      continue;
    }
    SystemEquilibrium e;
    Eigen::VectorXd r;
    SystemModel::Evaluation at;
    if (!rates(x, 1.0, r, &at)) {
      if (lost) ++*lost;
      continue;
    }
    e.areas.assign(n, 0.0);
    for (std::size_t i = 0; i < k; ++i) e.areas[open[i]] = std::exp(x[static_cast<Eigen::Index>(i)]);
    e.residual = r.cwiseAbs().maxCoeff();
    e.result = at.result;
    e.channelOf = at.channelOf;
    e.basinOf = at.basinOf;
    // The Jacobian dA_i/dt over A_j: central differences in ln A for the
    // open block, the undredged row of a closed inlet (it stays closed).
    e.jacobian.assign(n * n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i)
      if (q.areas[i] == 0.0)
        for (std::size_t j = 0; j < n; ++j) e.jacobian[i * n + j] = q.jacobian[i * n + j];
    constexpr double h = 1e-3;
    bool formed = true;
    for (std::size_t c = 0; c < k && formed; ++c) {
      Eigen::VectorXd up = x, down = x, ru, rd;
      up[static_cast<Eigen::Index>(c)] += h;
      down[static_cast<Eigen::Index>(c)] -= h;
      formed = rates(up, 1.0, ru, nullptr) && rates(down, 1.0, rd, nullptr);
      if (!formed) break;
      for (std::size_t i = 0; i < k; ++i)
        e.jacobian[open[i] * n + open[c]] =
            (ru[static_cast<Eigen::Index>(i)] - rd[static_cast<Eigen::Index>(i)]) * scale[open[i]] /
            (2.0 * h * e.areas[open[c]]);
    }
    Eigen::MatrixXd block(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
    for (std::size_t i = 0; i < k; ++i)
      for (std::size_t c = 0; c < k; ++c)
        block(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(c)) =
            formed ? e.jacobian[open[i] * n + open[c]] : std::numeric_limits<double>::quiet_NaN();
    if (formed) {
      const Eigen::EigenSolver<Eigen::MatrixXd> solver(block, false);
      for (Eigen::Index i = 0; i < solver.eigenvalues().size(); ++i)
        e.eigenvalues.push_back(solver.eigenvalues()[i]);
    } else {
      e.eigenvalues.assign(k, std::complex<double>(std::numeric_limits<double>::quiet_NaN(), 0.0));
    }
    for (std::size_t i = 0; i < n; ++i)
      if (q.areas[i] == 0.0) e.eigenvalues.emplace_back(q.jacobian[i * n + i], 0.0);
    std::sort(e.eigenvalues.begin(), e.eigenvalues.end(),
              [](const std::complex<double>& a, const std::complex<double>& b) {
                return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
              });
    e.kind = KindOf(e.eigenvalues);
    out.push_back(std::move(e));
  }
  return out;
}

SystemHistory RunSystemHistory(const SystemModel& model, const SystemEvolutionSettings& s,
                               double tolerance, const std::vector<SystemEvent>& storms) {
  std::vector<SystemEvent> marked = storms;
  for (SystemEvent& e : marked) e.fromPlan = false;
  return SystemRunner(model, s, tolerance, marked).Run();
}

std::vector<SystemEvent> SystemStormsOf(const SystemModel& model,
                                        const SystemEvolutionSettings& s, std::uint64_t h) {
  std::vector<SystemEvent> out;
  if (!(s.stormRate > 0.0) || !s.stormVolume) return out;
  for (std::size_t j = 0; j < model.InletCount(); ++j) {
    const std::uint64_t base = static_cast<std::uint64_t>(j) << 32;
    double t = 0.0;
    for (std::uint64_t k = 0;; ++k) {
      t += -std::log(OpenUniform(CounterDraw(s.seed, h, 2 * (base + k)))) / s.stormRate;
      if (!(t <= s.years)) break;
      SystemEvent e;
      e.inlet = j;
      e.fromPlan = false;
      e.event.year = t;
      e.event.volume =
          std::max(0.0, s.stormVolume->Quantile(OpenUniform(CounterDraw(s.seed, h, 2 * (base + k) + 1))));
      out.push_back(e);
    }
  }
  return out;
}

SystemStormStudy RunSystemStorms(const SystemModel& model, const SystemEvolutionSettings& s,
                                 unsigned threads,
                                 const std::function<void(std::uint64_t)>& progress) {
  const std::size_t n = static_cast<std::size_t>(s.histories), ni = model.InletCount();
  const std::vector<double> times = ReportedYears(s.years, s.outputStep);
  // Each history reports at the reported years and the drawing times, in
  // order; `at[k]` is reported year k's place among them.
  std::vector<double> all = times;
  all.insert(all.end(), s.drawTimes.begin(), s.drawTimes.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  auto placesOf = [&](const std::vector<double>& of) {
    std::vector<std::size_t> at;
    for (double t : of)
      at.push_back(static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), t) - all.begin()));
    return at;
  };
  const std::vector<std::size_t> at = placesOf(times), drawAt = placesOf(s.drawTimes);
  SystemEvolutionSettings run = s;
  run.drawTimes = all;
  const std::size_t m = all.size();
  if (static_cast<double>(n) * static_cast<double>(m * ni) > MaxStoredAreas)
    throw std::invalid_argument("histories: " + std::to_string(n) + " histories of " +
                                std::to_string(m) + " reported years and " + std::to_string(ni) +
                                " inlets are more than " + FormatShortest(MaxStoredAreas) +
                                " areas to keep; take fewer or a longer outputStep");
  std::vector<double> area(n * m * ni);
  std::vector<double> closure(n * ni);
  const std::size_t chunk = std::max<std::size_t>(64, n / 100);
  for (std::size_t first = 0; first < n; first += chunk) {
    const std::size_t count = std::min(chunk, n - first);
    ParallelFor(count, threads, [&](std::size_t i) {
      const std::size_t h = first + i;
      const SystemHistory hist = RunSystemHistory(model, run, 1e-8, SystemStormsOf(model, s, h));
      for (std::size_t j = 0; j < ni; ++j) {
        for (std::size_t k = 0; k < m; ++k) area[(h * ni + j) * m + k] = hist.areas[j][k];
        closure[h * ni + j] = hist.closureYear[j] ? *hist.closureYear[j] : HUGE_VAL;
      }
    });
    if (progress) progress(first + count);
  }
  SystemStormStudy out;
  out.histories = s.histories;
  out.times = times;
  out.probabilityClosed.assign(ni, {});
  out.median.assign(ni, {});
  out.q05.assign(ni, {});
  out.q95.assign(ni, {});
  std::vector<double> column(n);
  auto sorted = [&](std::size_t j, std::size_t place) {
    for (std::size_t h = 0; h < n; ++h) column[h] = area[(h * ni + j) * m + place];
    std::sort(column.begin(), column.end());
  };
  for (std::size_t k = 0; k < times.size(); ++k) {
    std::size_t allButOne = 0;
    for (std::size_t h = 0; h < n; ++h) {
      std::size_t closed = 0;
      for (std::size_t j = 0; j < ni; ++j) if (closure[h * ni + j] <= times[k]) ++closed;
      if (closed + 1 >= ni) ++allButOne;
    }
    out.probabilityAllButOneClosed.push_back(static_cast<double>(allButOne) / static_cast<double>(n));
    for (std::size_t j = 0; j < ni; ++j) {
      std::size_t closed = 0;
      for (std::size_t h = 0; h < n; ++h)
        if (closure[h * ni + j] <= times[k]) ++closed;
      sorted(j, at[k]);
      out.probabilityClosed[j].push_back(static_cast<double>(closed) / static_cast<double>(n));
      out.q05[j].push_back(Quantile(column, 0.05));
      out.median[j].push_back(Quantile(column, 0.5));
      out.q95[j].push_back(Quantile(column, 0.95));
    }
  }
  if (!s.drawTimes.empty()) {
    out.drawTimes = s.drawTimes;
    out.drawMedian.assign(ni, {});
    out.drawQ05.assign(ni, {});
    out.drawQ95.assign(ni, {});
    for (std::size_t j = 0; j < ni; ++j)
      for (const std::size_t place : drawAt) {
        sorted(j, place);
        out.drawQ05[j].push_back(Quantile(column, 0.05));
        out.drawMedian[j].push_back(Quantile(column, 0.5));
        out.drawQ95[j].push_back(Quantile(column, 0.95));
      }
  }
  return out;
}

}  // namespace zef::study
