#include "study/evolution/system_evolution.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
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
      toArea_.push_back(j < s.dredgeToArea.size() ? s.dredgeToArea[j] : 0.0);
      lengthTrend_.push_back(j < s.channelLengthTrend.size() ? s.channelLengthTrend[j] : 0.0);
    }
    trends_ = HasTrends(s);
    // The volumes dredged back to an area ride in the state, after the
    // areas, only where such dredging is given (so that the integration
    // of every other run is as it was).
    volumes_ = std::any_of(toArea_.begin(), toArea_.end(), [](double d) { return d > 0.0; });
    keepVolumes_ = Dredged(s);
    const std::vector<double> given = model.GivenAreas();
    absTol_ = tolerance * *std::min_element(given.begin(), given.end());
    closed_.assign(n_, false);
    held_.assign(n_, false);
    history_.times = times_;
    history_.areas.assign(n_, {});
    if (keepVolumes_) history_.dredged.assign(n_, {});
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
    if (volumes_) x.resize(2 * n_, 0.0);
    double t = 0.0;
    for (std::size_t j = 0; j < n_; ++j) Enter(j, t, x);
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
    for (std::size_t j = 0; j < n_; ++j) history_.volumeDredged.push_back(VolumeDredged(j, s_.years, x));
    return std::move(history_);
  }

 private:
  double LengthAt(std::size_t j, double t) const {
    return lengthTrend_[j] != 0.0 ? length_[j] + lengthTrend_[j] * t : length_[j];
  }

  // The volume dredged from inlet j up to year t: the integrated volume of
  // dredging back to an area, or the volume a year for every year open
  // (up to the closure).
  double VolumeDredged(std::size_t j, double t, const State& x) const {
    if (toArea_[j] > 0.0) return x[n_ + j];
    return dredge_[j] * (history_.closureYear[j] ? std::min(t, *history_.closureYear[j]) : t);
  }

  // The law's dA/dt of every inlet at the areas of state x (a held inlet at
  // its dredged area), the dredging per year not added.
  std::vector<double> AreaRates(const State& x, double t) {
    std::vector<double> areas(n_);
    std::vector<bool> open(n_);
    for (std::size_t j = 0; j < n_; ++j) {
      // An open inlet probed below 0 within a step is the closed one's limit.
      areas[j] = closed_[j] ? 0.0 : held_[j] ? toArea_[j] : std::max(0.0, x[j]);
      open[j] = areas[j] > 0.0;
    }
    const std::vector<double>* start = open == lastOpen_ && !lastState_.empty() ? &lastState_ : nullptr;
    // Under trends the system of the year (its case copied: a harmonic
    // tide, so a few channels and basins).
    std::optional<SystemModel> ofYear;
    if (trends_) ofYear.emplace(SystemCaseAt(model_.Case(), s_, t), model_.Criterion(), model_.Options());
    const SystemModel& m = trends_ ? *ofYear : model_;
    // The last open inlet probed at 0 within a step: no network is left to
    // solve, and each rate is the closed inlet's limit.
    if (std::none_of(open.begin(), open.end(), [](bool o) { return o; })) {
      std::vector<double> rate(n_);
      for (std::size_t j = 0; j < n_; ++j) rate[j] = m.AreaRate(j, m.ClosedRate(j));
      return rate;
    }
    SystemModel::Evaluation e = m.Evaluate(areas, start);
    ++evaluations_;
    if (!e.found && start) {
      e = m.Evaluate(areas, nullptr);
      ++evaluations_;
    }
    if (!e.found)
      throw std::invalid_argument("the system has no periodic state at the areas of the history (" +
                                  AreasText(areas) + ")");
    lastOpen_ = open;
    lastState_ = e.result.state;
    return std::move(e.areaRate);
  }

  // Held at its area, an inlet's dredged volume grows at -L dA/dt of the
  // law there while the law would take it below (history.h's rule).
  void Rhs(const State& x, State& dxdt, double t) {
    const std::vector<double> rate = AreaRates(x, t);
    dxdt.assign(x.size(), 0.0);
    for (std::size_t j = 0; j < n_; ++j) {
      if (closed_[j]) continue;
      if (held_[j])
        dxdt[n_ + j] = rate[j] < 0.0 ? -rate[j] * LengthAt(j, t) : 0.0;
      else
        dxdt[j] = rate[j] + dredge_[j] / LengthAt(j, t);
    }
  }

  // The switch of inlet j's phase at state x (`rate` the law's there, for
  // a held inlet): not negative while the phase lasts, negative once it has
  // ended (an open inlet below its closed area, or below its dredged area;
  // the law at a held inlet's area scouring). +1 for a closed inlet.
  double Switch(std::size_t j, const State& x, const std::vector<double>& rate) const {
    if (closed_[j]) return 1.0;
    if (held_[j]) return -rate[j];
    return x[j] - (toArea_[j] > 0.0 ? toArea_[j] : closedArea_[j]);
  }

  bool AnyHeld() const { return std::find(held_.begin(), held_.end(), true) != held_.end(); }

  // At an event or the start: an inlet dredged to an area and found at or
  // below it is dredged back, (D - A) L, and held there if the law would
  // take it lower; any other closes below its closed area.
  void Enter(std::size_t j, double t, State& x) {
    if (closed_[j]) return;
    const double d = toArea_[j];
    if (d > 0.0) {
      held_[j] = false;
      if (x[j] <= d) {
        x[n_ + j] += (d - x[j]) * LengthAt(j, t);
        x[j] = d;
        held_[j] = AreaRates(x, t)[j] < 0.0;
      }
      return;
    }
    if (x[j] < closedArea_[j]) Close(j, t, x);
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
    // A deposit fills the channel at most; dredged back, no more than
    // restoring the area takes.
    x[j] = e.event.setsArea ? e.event.toArea : std::max(0.0, x[j] - e.event.volume / LengthAt(j, t));
    Enter(j, t, x);
  }

  void Report(double t, const State& x) {
    for (std::size_t j = 0; j < n_; ++j) {
      history_.areas[j].push_back(closed_[j] ? 0.0 : held_[j] ? toArea_[j] : x[j]);
      if (keepVolumes_ && (toArea_[j] > 0.0 || dredge_[j] > 0.0))
        history_.dredged[j].push_back(VolumeDredged(j, t, x));
    }
    ++reported_;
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
        // The first inlet whose phase ends in (a, cut]: below its closed
        // area, below its dredged area, or held where the law scours.
        const bool held = AnyHeld();
        const std::vector<double> none;
        const std::vector<double> rateCut = held ? AreaRates(xc, cut) : none;
        std::vector<double> rateA;
        double first = HUGE_VAL;
        std::size_t which = n_;
        for (std::size_t j = 0; j < n_; ++j) {
          const double fc = Switch(j, xc, rateCut);
          if (!(fc < 0.0)) continue;
          if (held_[j] && rateA.empty()) rateA = AreaRates(stepper.previous_state(), a);
          auto at = [&](double tt) {
            State xs = xc;
            stepper.calc_state(tt, xs);
            return Switch(j, xs, held_[j] ? AreaRates(xs, tt) : none);
          };
          const double fa = Switch(j, stepper.previous_state(), rateA);
          std::uintmax_t iterations = 100;
          const double tj =
              fa > 0.0 ? boost::math::tools::toms748_solve(
                             at, a, cut, fa, fc, boost::math::tools::eps_tolerance<double>(50),
                             iterations)
                             .second
                       : a;
          if (tj < first) {
            first = tj;
            which = j;
          }
        }
        if (which < n_) {
          State xs = xc;
          stepper.calc_state(first, xs);
          ReportUpTo(first, false, &stepper, xs);
          ChangePhase(which, first, xs);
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

  void ChangePhase(std::size_t j, double t, State& x) {
    if (toArea_[j] > 0.0) {
      x[j] = toArea_[j];  // reached from above, or left from it
      held_[j] = !held_[j];
    } else {
      Close(j, t, x);
    }
  }

  const SystemModel& model_;
  const SystemEvolutionSettings& s_;
  double tolerance_;
  std::size_t n_;
  std::vector<double> times_, closedArea_, length_, dredge_, toArea_, lengthTrend_;
  bool volumes_ = false, keepVolumes_ = false, trends_ = false;
  double absTol_ = 0.0;
  std::vector<bool> closed_, held_;
  std::vector<SystemEvent> events_;
  std::size_t plan_ = 0;
  std::vector<bool> lastOpen_;
  std::vector<double> lastState_;
  std::size_t reported_ = 0;
  long long evaluations_ = 0;
  SystemHistory history_;
};

// A basin's [[event]]: its basin and bayAreaTrend, nothing else.
void ReadBasinEvent(const SystemTable& t, const std::string& name, const SystemCase* system,
                    bool gaveYears, SystemEvolutionSettings& s, std::vector<std::string>& errors) {
  std::optional<std::size_t> basin;
  std::optional<double> trend;
  for (const SystemField& f : t.fields) {
    if (f.key == "basin") {
      if (system && (f.value.kind == InputValue::Kind::String || f.value.kind == InputValue::Kind::Text))
        for (std::size_t b = 0; b < system->basins.size(); ++b)
          if (system->basins[b].name == f.value.text) basin = b;
      if (!basin && system) errors.push_back(name + "basin: must name a basin of the system");
    } else if (EvolutionKeyFromName(f.key) == EvolutionKey::BayAreaTrend) {
      const std::optional<double> v = NumberOfValue(f.value);
      if (!v || !std::isfinite(*v))
        errors.push_back(name + ForMessage(f.key) + ": must be a finite number");
      else
        trend = *v;
    } else {
      errors.push_back(name + ForMessage(f.key) +
                       ": a basin's event takes the basin and bayAreaTrend alone");
    }
  }
  if (!trend) errors.push_back(name + "bayAreaTrend: is missing (a basin's event gives its trend)");
  if (!basin || !trend || !system) return;
  s.bayAreaTrend.resize(system->basins.size(), 0.0);
  if (s.bayAreaTrend[*basin] != 0.0)
    errors.push_back(name + "bayAreaTrend: the basin's trend is given twice");
  const double at = system->basins[*basin].basin.surfaceArea + *trend * s.years;
  if (gaveYears && !(at > 0.0))
    errors.push_back(name + "bayAreaTrend: takes the basin's surface to " + FormatShortest(at) +
                     " by the last year; it must stay positive");
  s.bayAreaTrend[*basin] = *trend;
}

}  // namespace

bool HasTrends(const SystemEvolutionSettings& s) {
  const auto nonzero = [](double v) { return v != 0.0; };
  return s.tideAmpTrend != 0.0 ||
         std::any_of(s.bayAreaTrend.begin(), s.bayAreaTrend.end(), nonzero) ||
         std::any_of(s.channelLengthTrend.begin(), s.channelLengthTrend.end(), nonzero);
}

SystemCase SystemCaseAt(const SystemCase& c, const SystemEvolutionSettings& s, double year) {
  SystemCase at = c;
  // Left as given without a trend, so that the year-0 case is the case.
  if (s.tideAmpTrend != 0.0) at.sea.tideAmp += s.tideAmpTrend * year;
  for (std::size_t b = 0; b < s.bayAreaTrend.size() && b < at.basins.size(); ++b)
    if (s.bayAreaTrend[b] != 0.0) at.basins[b].basin.surfaceArea += s.bayAreaTrend[b] * year;
  std::size_t inlet = 0;
  for (SystemChannel& ch : at.channels) {
    if (!ch.IsInlet()) continue;
    if (inlet < s.channelLengthTrend.size() && s.channelLengthTrend[inlet] != 0.0)
      ch.channel.length += s.channelLengthTrend[inlet] * year;
    ++inlet;
  }
  return at;
}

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
      if (k == EvolutionKey::TideAmpTrend) {
        const std::optional<double> v = NumberOfValue(f.value);
        if (!v || !std::isfinite(*v))
          errors.push_back(at + "must be a finite number");
        else
          s.tideAmpTrend = *v;
        continue;
      }
      if (k != EvolutionKey::Years && k != EvolutionKey::OutputStep && k != EvolutionKey::ClosedArea) {
        errors.push_back(
            at + (k == EvolutionKey::DredgeVolumePerYear || k == EvolutionKey::DredgeToArea ||
                          k == EvolutionKey::ChannelLengthTrend
                      ? "is given per inlet for a system: an [[event]] with the channel and " +
                            ForMessage(f.key)
                  : k == EvolutionKey::BayAreaTrend
                      ? "is given per basin for a system: an [[event]] with the basin and " +
                            ForMessage(f.key)
                  : k ? std::string("is not taken for a system of inlets (it takes littoralDrift, "
                                    "transportExponent, years, outputStep, closedArea, tideAmpTrend, "
                                    "stormRate, stormVolume, histories and seed; dredging and "
                                    "trends in an [[event]] naming its channel or basin)")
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
    if (std::any_of(t.fields.begin(), t.fields.end(),
                    [](const SystemField& f) { return f.key == "basin"; })) {
      ReadBasinEvent(t, name, system ? &*system : nullptr, gaveYears, s, errors);
      continue;
    }
    SystemEvent e;
    bool gaveYear = false, gaveVolume = false, gaveChannel = false;
    // A dredging rule, as spelt in the file: dredgeVolumePerYear or
    // dredgeToArea, and its value.
    std::optional<EvolutionKey> rule;
    std::string ruleName;
    double dredge = 0.0;
    for (const SystemField& f : t.fields) {
      const std::optional<EvolutionKey> key = EvolutionKeyFromName(f.key);
      if (key == EvolutionKey::DredgeVolumePerYear || key == EvolutionKey::DredgeToArea ||
          key == EvolutionKey::ChannelLengthTrend) {
        if (rule)
          errors.push_back(name + ForMessage(f.key) + ": give one rule in an event, " + ruleName +
                           " or " + ForMessage(f.key) + ", not both");
        rule = key;
        ruleName = ForMessage(f.key);
        const std::optional<double> v = NumberOfValue(f.value);
        const bool trend = key == EvolutionKey::ChannelLengthTrend;
        if (!v || !std::isfinite(*v) || !(trend || *v > 0.0))
          errors.push_back(name + ForMessage(f.key) +
                           (trend ? ": must be a finite number" : ": must be a positive finite number"));
        else
          dredge = *v;
        continue;
      }
      if (key == EvolutionKey::BayAreaTrend) {
        errors.push_back(name + ForMessage(f.key) +
                         ": is a basin's: give it in an [[event]] with the basin alone");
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
    if (rule) {
      // A standing rule of the whole run, not an event at a year.
      if (gaveYear || gaveVolume || e.event.setsArea)
        errors.push_back(name + ruleName + ": holds all through the run; give it "
                                "with the channel alone (no year, volume or toArea)");
      if (gaveChannel && system) {
        std::size_t inlets = 0;
        const SystemChannel* inlet = nullptr;
        for (const SystemChannel& ch : system->channels)
          if (ch.IsInlet() && inlets++ == e.inlet) inlet = &ch;
        s.dredgeVolumePerYear.resize(inlets, 0.0);
        s.dredgeToArea.resize(inlets, 0.0);
        if (*rule == EvolutionKey::ChannelLengthTrend) {
          s.channelLengthTrend.resize(inlets, 0.0);
          if (s.channelLengthTrend[e.inlet] != 0.0)
            errors.push_back(name + ruleName + ": the channel's trend is given twice");
          const double at = inlet->channel.length + dredge * s.years;
          if (gaveYears && !(at > 0.0))
            errors.push_back(name + ruleName + ": takes the channel's length to " +
                             FormatShortest(at) + " by the last year; it must stay positive");
          s.channelLengthTrend[e.inlet] = dredge;
        } else if (s.dredgeVolumePerYear[e.inlet] > 0.0 || s.dredgeToArea[e.inlet] > 0.0) {
          errors.push_back(name + ruleName +
                           ": the channel's dredging is given twice (one rule an inlet)");
        } else if (*rule == EvolutionKey::DredgeVolumePerYear) {
          s.dredgeVolumePerYear[e.inlet] = dredge;
        } else {
          // Held at D, the inlet must be open there.
          const double closed = s.closedArea ? *s.closedArea : ScanMin(*inlet);
          if (dredge > 0.0 && !(dredge > closed))
            errors.push_back(name + ruleName + ": must be above the inlet's closed area (" +
                             FormatShortest(closed) + "), got " + FormatShortest(dredge));
          s.dredgeToArea[e.inlet] = dredge;
        }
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
  if (system && s.tideAmpTrend != 0.0 && gaveYears &&
      !(system->sea.tideAmp + s.tideAmpTrend * s.years > 0.0))
    errors.push_back(origin + ": " + head + ": tideAmpTrend: takes tideAmp to " +
                     FormatShortest(system->sea.tideAmp + s.tideAmpTrend * s.years) +
                     " by the last year; it must stay positive");
  if (system && HasTrends(s) && !system->sea.record.time.empty())
    errors.push_back(origin + ": " + head + ": the trends need the harmonic sea tide, not a "
                                            "sea-level record");
  if (!system || errors.size() != before) return std::nullopt;
  return SystemEvolutionCase{std::move(*system), std::move(s)};
}

bool DredgedPerYear(const SystemEvolutionSettings& s) {
  return std::any_of(s.dredgeVolumePerYear.begin(), s.dredgeVolumePerYear.end(),
                     [](double v) { return v > 0.0; });
}

bool Dredged(const SystemEvolutionSettings& s) {
  const auto positive = [](double v) { return v > 0.0; };
  return std::any_of(s.dredgeVolumePerYear.begin(), s.dredgeVolumePerYear.end(), positive) ||
         std::any_of(s.dredgeToArea.begin(), s.dredgeToArea.end(), positive);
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

SystemEquilibria SystemEquilibriaAsRun(const SystemModel& model, const SystemEvolutionSettings& s,
                                       EquilibriumSearchOptions search) {
  search.dredgeVolumePerYear = s.dredgeVolumePerYear;
  return FindSystemEquilibria(model, search);
}

namespace {

// Newton's method in ln A on the open inlets' r_j - DredgedRoot_j of
// `model` from `areas` (0 for closed inlets): the root, or nothing where
// it does not converge to 1e-8 in 60 steps of at most 0.25 in ln A.
std::optional<std::vector<double>> NewtonRoot(const SystemModel& model,
                                              const SystemEvolutionSettings& s,
                                              std::vector<double> areas,
                                              std::vector<double>* state) {
  const std::size_t n = model.InletCount();
  std::vector<std::size_t> open;
  std::vector<double> target;
  for (std::size_t j = 0; j < n; ++j)
    if (areas[j] > 0.0) {
      open.push_back(j);
      target.push_back(DredgedRoot(model, j, j < s.dredgeVolumePerYear.size() ? s.dredgeVolumePerYear[j] : 0.0));
    }
  const auto k = static_cast<Eigen::Index>(open.size());
  auto residual = [&](const std::vector<double>& a, Eigen::VectorXd& r) {
    SystemModel::Evaluation e = model.Evaluate(a, state && !state->empty() ? state : nullptr);
    if (!e.found) e = model.Evaluate(a, nullptr);
    if (!e.found) return false;
    if (state) *state = e.result.state;
    r.resize(k);
    for (Eigen::Index i = 0; i < k; ++i)
      r[i] = e.rate[open[static_cast<std::size_t>(i)]] - target[static_cast<std::size_t>(i)];
    return r.allFinite();
  };
  Eigen::VectorXd r;
  for (int it = 0; it < 60; ++it) {
    if (!residual(areas, r)) return std::nullopt;
    if (r.cwiseAbs().maxCoeff() <= 1e-8) return areas;
    Eigen::MatrixXd jac(k, k);
    for (Eigen::Index c = 0; c < k; ++c) {
      std::vector<double> side = areas;
      side[open[static_cast<std::size_t>(c)]] *= std::exp(1e-6);
      Eigen::VectorXd rs;
      if (!residual(side, rs)) return std::nullopt;
      jac.col(c) = (rs - r) / 1e-6;
    }
    const Eigen::VectorXd dx = jac.fullPivLu().solve(-r);
    if (!dx.allFinite()) return std::nullopt;
    const double big = dx.cwiseAbs().maxCoeff();
    const double scale = big > 0.25 ? 0.25 / big : 1.0;
    for (Eigen::Index c = 0; c < k; ++c) areas[open[static_cast<std::size_t>(c)]] *= std::exp(scale * dx[c]);
  }
  return std::nullopt;
}

// The largest |ln A| difference between two equilibria of the same open
// inlets; +inf where the open inlets differ.
double LogDistance(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t j = 0; j < a.size(); ++j) {
    if ((a[j] > 0.0) != (b[j] > 0.0)) return HUGE_VAL;
    if (a[j] > 0.0) d = std::max(d, std::fabs(std::log(a[j] / b[j])));
  }
  return d;
}

}  // namespace

SystemEquilibriumTrack TrackSystemEquilibria(
    const SystemModel& model, const SystemEvolutionSettings& s, EquilibriumSearchOptions search,
    const std::function<void(std::size_t done, std::size_t total)>& yearDone) {
  SystemEquilibriumTrack out;
  search.dredgeVolumePerYear = s.dredgeVolumePerYear;
  const std::vector<double> times = ReportedYears(s.years, s.outputStep);
  if (!HasTrends(s)) {
    out.years = {0.0};
  } else if (times.size() <= MaxTrackedSystemYears) {
    out.years = times;
  } else {
    for (std::size_t i = 0; i < MaxTrackedSystemYears; ++i)
      out.years.push_back(times[(i * (times.size() - 1) + (MaxTrackedSystemYears - 1) / 2) /
                                (MaxTrackedSystemYears - 1)]);
  }
  auto modelAt = [&](double year) {
    return SystemModel(SystemCaseAt(model.Case(), s, year), model.Criterion(), model.Options());
  };
  for (double y : out.years) {
    out.equilibria.push_back(HasTrends(s) ? FindSystemEquilibria(modelAt(y), search)
                                          : FindSystemEquilibria(model, search));
    if (yearDone) yearDone(out.equilibria.size(), out.years.size());
  }
  for (const SystemEquilibrium& q : out.equilibria.front().equilibria) {
    if (q.kind != SystemKind::Stable) continue;
    if (std::all_of(q.areas.begin(), q.areas.end(), [](double a) { return a == 0.0; })) continue;
    SystemEquilibriumTrack::Stable st;
    st.areas = st.lastAreas = q.areas;
    st.followed.push_back(static_cast<std::size_t>(&q - out.equilibria.front().equilibria.data()));
    for (std::size_t k = 1; k < out.years.size() && !st.lostYear; ++k) {
      const std::vector<SystemEquilibrium>& year = out.equilibria[k].equilibria;
      const SystemEquilibrium* next = nullptr;
      double best = HUGE_VAL;
      for (const SystemEquilibrium& e : year) {
        const double d = LogDistance(e.areas, st.lastAreas);
        if (e.kind == SystemKind::Stable && d < best) {
          best = d;
          next = &e;
        }
      }
      if (next) {
        st.lastAreas = next->areas;
        st.followed.push_back(static_cast<std::size_t>(next - year.data()));
        continue;
      }
      // Lost between years k - 1 and k: bisection on a stable root near
      // the last one found.
      double lo = out.years[k - 1], hi = out.years[k];
      std::vector<double> state;
      while (hi - lo > 1e-9 * s.years) {
        const double mid = 0.5 * (lo + hi);
        const SystemModel at = modelAt(mid);
        const std::optional<std::vector<double>> root = NewtonRoot(at, s, st.lastAreas, &state);
        bool stable = false;
        if (root && LogDistance(*root, st.lastAreas) < SameRootLogDistance) {
          SystemEquilibrium lin;
          long long evaluations = 0;
          Linearise(at, *root, nullptr, search.jacobianStep, lin, evaluations);
          stable = lin.kind == SystemKind::Stable;
        }
        if (stable) {
          lo = mid;
          st.lastAreas = *root;
        } else {
          hi = mid;
        }
      }
      st.lostYear = hi;
    }
    out.stable.push_back(std::move(st));
  }
  return out;
}

std::vector<SystemEquilibriumPath> SystemEquilibriumPaths(const SystemEquilibriumTrack& track) {
  const std::size_t ny = track.years.size();
  const auto rootsOf = [&](std::size_t y) -> const std::vector<SystemEquilibrium>& {
    return track.equilibria[y].equilibria;
  };
  // The root of year `to` of e's kind nearest it, within the bound.
  const auto nearest = [&](const SystemEquilibrium& e, std::size_t to) -> std::optional<std::size_t> {
    std::optional<std::size_t> best;
    double d = SameRootLogDistance;
    for (std::size_t i = 0; i < rootsOf(to).size(); ++i) {
      const SystemEquilibrium& f = rootsOf(to)[i];
      const double di = LogDistance(f.areas, e.areas);
      if (f.kind == e.kind && di < d) {
        d = di;
        best = i;
      }
    }
    return best;
  };
  std::vector<std::vector<bool>> taken(ny);
  for (std::size_t y = 0; y < ny; ++y) taken[y].assign(rootsOf(y).size(), false);
  std::vector<SystemEquilibriumPath> out;
  for (const SystemEquilibriumTrack::Stable& st : track.stable) {
    SystemEquilibriumPath p;
    for (std::size_t y = 0; y < st.followed.size(); ++y) {
      taken[y][st.followed[y]] = true;
      p.years.push_back(track.years[y]);
      p.areas.push_back(rootsOf(y)[st.followed[y]].areas);
    }
    if (st.lostYear) {
      p.years.push_back(*st.lostYear);
      p.areas.push_back(st.lastAreas);
    }
    out.push_back(std::move(p));
  }
  // The other paths, and for each the year and root where it ends.
  std::vector<std::pair<std::size_t, std::size_t>> endOf;
  const std::size_t stablePaths = out.size();
  for (std::size_t y0 = 0; y0 < ny; ++y0)
    for (std::size_t i0 = 0; i0 < rootsOf(y0).size(); ++i0) {
      if (taken[y0][i0]) continue;
      SystemEquilibriumPath p;
      p.kind = rootsOf(y0)[i0].kind;
      std::size_t y = y0, i = i0;
      for (;;) {
        taken[y][i] = true;
        p.years.push_back(track.years[y]);
        p.areas.push_back(rootsOf(y)[i].areas);
        if (y + 1 == ny) break;
        const std::optional<std::size_t> next = nearest(rootsOf(y)[i], y + 1);
        if (!next || taken[y + 1][*next] || nearest(rootsOf(y + 1)[*next], y) != i) break;
        i = *next;
        ++y;
      }
      out.push_back(std::move(p));
      endOf.emplace_back(y, i);
    }
  // The root a lost stable one met: ended with it, at its loss.
  for (const SystemEquilibriumTrack::Stable& st : track.stable) {
    if (!st.lostYear || st.followed.empty()) continue;
    const std::size_t last = st.followed.size() - 1;
    std::optional<std::size_t> partner;
    double d = SameRootLogDistance;
    for (std::size_t k = 0; k < endOf.size(); ++k) {
      if (endOf[k].first != last) continue;
      const SystemEquilibrium& e = rootsOf(last)[endOf[k].second];
      const double dk = LogDistance(e.areas, st.lastAreas);
      if (e.kind != SystemKind::Stable && dk < d) {
        d = dk;
        partner = k;
      }
    }
    if (!partner) continue;
    SystemEquilibriumPath& p = out[stablePaths + *partner];
    p.years.push_back(*st.lostYear);
    p.areas.push_back(st.lastAreas);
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
  // The dredged volumes at the reported years, a chunk's at a time, summed
  // in the order of the histories (the same bits on any thread count).
  const bool dredged = Dredged(s);
  const std::size_t nt = times.size();
  std::vector<double> volumes(dredged ? chunk * ni * nt : 0), volumeSum(dredged ? ni * nt : 0, 0.0);
  std::vector<bool> dredgedInlet(ni, false);
  for (std::size_t first = 0; first < n; first += chunk) {
    const std::size_t count = std::min(chunk, n - first);
    ParallelFor(count, threads, [&](std::size_t i) {
      const std::size_t h = first + i;
      const SystemHistory hist = RunSystemHistory(model, run, 1e-8, SystemStormsOf(model, s, h));
      for (std::size_t j = 0; j < ni; ++j) {
        for (std::size_t k = 0; k < m; ++k) area[(h * ni + j) * m + k] = hist.areas[j][k];
        closure[h * ni + j] = hist.closureYear[j] ? *hist.closureYear[j] : HUGE_VAL;
        if (dredged && !hist.dredged[j].empty())
          for (std::size_t k = 0; k < nt; ++k) volumes[(i * ni + j) * nt + k] = hist.dredged[j][at[k]];
      }
    });
    for (std::size_t i = 0; i < count && dredged; ++i)
      for (std::size_t q = 0; q < ni * nt; ++q) volumeSum[q] += volumes[i * ni * nt + q];
    if (progress) progress(first + count);
  }
  for (std::size_t j = 0; j < ni; ++j)
    dredgedInlet[j] = (j < s.dredgeVolumePerYear.size() && s.dredgeVolumePerYear[j] > 0.0) ||
                      (j < s.dredgeToArea.size() && s.dredgeToArea[j] > 0.0);
  SystemStormStudy out;
  out.histories = s.histories;
  out.times = times;
  out.probabilityClosed.assign(ni, {});
  out.median.assign(ni, {});
  out.q05.assign(ni, {});
  out.q95.assign(ni, {});
  if (dredged) {
    out.expectedDredged.assign(ni, {});
    for (std::size_t j = 0; j < ni; ++j)
      if (dredgedInlet[j])
        for (std::size_t k = 0; k < nt; ++k)
          out.expectedDredged[j].push_back(volumeSum[j * nt + k] / static_cast<double>(n));
  }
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
