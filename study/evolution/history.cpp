#include "study/evolution/history.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/math/tools/roots.hpp>
#include <boost/numeric/odeint.hpp>

#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/models/jump_rule.h"
#include "study/runs/run.h"

namespace zef::study {

namespace odeint = boost::numeric::odeint;

namespace {

using State = std::array<double, 2>;  // area, volume dredged

// Free: the law moves the area. Held: kept at dredgeToArea. AtJump: kept
// where the law's rate jumps from scouring below to silting above.
enum class Phase { Free, Held, AtJump, Closed };

// The reported years: 0, step, 2 step, ... and the horizon. Each is k step
// formed as the decimal it stands for where the step has one of at most 12
// digits after the point (0.09 -> 10 x 9 / 100 = 0.9, not 10 x 0.09 =
// 0.8999999999999999); `parts` > 0: the step is years / parts, and k step
// is k years / parts.
std::vector<double> ReportTimes(double years, double step, double parts = 0.0) {
  double digits = 0.0, scale = 1.0;
  if (parts == 0.0) {
    for (int d = 0; d <= 12; ++d, scale *= 10.0) {
      const double a = std::round(step * scale);
      if (a > 0.0 && a < 1e15 && a / scale == step) {
        digits = a;
        break;
      }
    }
  }
  // A step that divides the horizon into n parts without a short decimal
  // (1/3 of a year): the k-th time is k years / n.
  double whole = 0.0;
  if (parts == 0.0 && digits == 0.0) {
    const double ratio = years / step, r = std::round(ratio);
    if (r >= 1.0 && std::fabs(ratio - r) <= 1e-12 * r) whole = r;
  }
  auto at = [&](std::size_t k) {
    const double kd = static_cast<double>(k);
    if (parts > 0.0) return kd * years / parts;
    if (digits > 0.0) return kd * digits / scale;
    if (whole > 0.0) return kd * years / whole;
    return kd * step;
  };
  std::vector<double> t;
  const auto n = static_cast<std::size_t>(std::floor(years / step * (1.0 + 1e-12)));
  for (std::size_t k = 0; k <= n; ++k) t.push_back(std::min(years, at(k)));
  if (t.back() < years * (1.0 - 1e-12)) t.push_back(years);
  t.back() = years;
  return t;
}

constexpr std::size_t MaxEvaluations = 20000000;

class Runner {
 public:
  Runner(const EvolutionPlan& plan, EventStream& more, bool velocities, double tolerance)
      : plan_(plan), law_(plan.law), more_(more), velocities_(velocities),
        tolerance_(tolerance) {}

  History Run() {
    State x{plan_.startArea, 0.0};
    double t = 0.0;
    Enter(t, x);
    std::size_t next = 0;
    const std::vector<EvolutionEvent>& own = plan_.events;
    EvolutionEvent pending;
    bool hasPending = more_.Next(pending);
    for (;;) {
      double end = plan_.years;
      bool last = true;
      if (next < own.size()) {
        end = own[next].year;
        last = false;
      }
      if (hasPending && (last || pending.year < end)) {
        end = pending.year;
        last = false;
      }
      x = Segment(t, end, x, last);
      t = end;
      if (last) break;
      for (; next < own.size() && own[next].year == end; ++next) Apply(own[next], t, x, true);
      while (hasPending && pending.year == end) {
        Apply(pending, t, x, false);
        hasPending = more_.Next(pending);
      }
    }
    history_.volumeDredged = x[1];
    history_.evaluations = evaluations_;
    return std::move(history_);
  }

 private:
  double Rate(double t, double area) const {
    if (++evaluations_ > MaxEvaluations)
      throw std::invalid_argument("the history did not come to its end in " +
                                  std::to_string(MaxEvaluations) + " evaluations of the law");
    const double r = plan_.table && plan_.table->Covers(area) ? plan_.table->Rate(area)
                                                              : law_.At(t, area).rate;
    if (!std::isfinite(r))
      throw std::invalid_argument("the model gives no finite rate at area " +
                                  FormatShortest(area) + " in year " + FormatShortest(t));
    return r;
  }

  void Rhs(const State& x, State& dxdt, double t) const {
    switch (phase_) {
      case Phase::Free:
        dxdt[0] = Rate(t, x[0]) + plan_.dredgeVolumePerYear / law_.LengthAt(t);
        dxdt[1] = plan_.dredgeVolumePerYear;
        return;
      case Phase::Held: {
        const double r = Rate(t, *plan_.dredgeToArea);
        dxdt[0] = 0.0;
        dxdt[1] = r < 0.0 ? -r * law_.LengthAt(t) : 0.0;
        return;
      }
      case Phase::AtJump:
        dxdt[0] = 0.0;
        dxdt[1] = plan_.dredgeVolumePerYear;
        return;
      case Phase::Closed: dxdt = {0.0, 0.0}; return;
    }
  }

  // The switch of the phase: not negative while it lasts, negative once it
  // has ended (the area below closedArea or D, the law at D scouring).
  double Switch(double t, const State& x) const {
    switch (phase_) {
      case Phase::Free:
        return x[0] - (plan_.dredgeToArea ? *plan_.dredgeToArea : plan_.closedArea);
      case Phase::Held: return -Rate(t, *plan_.dredgeToArea);
      case Phase::AtJump: return std::min(RateAsRun(t, jumpBelow_), -RateAsRun(t, jumpAbove_));
      case Phase::Closed: break;
    }
    return 1.0;
  }

  double RateAsRun(double t, double area) const {
    return Rate(t, area) + plan_.dredgeVolumePerYear / law_.LengthAt(t);
  }

  // After a free step that turned the area's direction at (tb, xb), the
  // previous step having come from (ta, xa) and this one gone on to (tc, xc):
  // whether the law's rate there jumps from scouring below to silting
  // above (a jump of the model's peak curve across the equilibrium
  // velocity), which would hold an explicit stepper in ever shorter steps
  // across it. The jump is bracketed by TOMS 748 to 2^-40 of the area, as
  // the equilibria are, and is one where the rate at the closed bracket
  // jumps across zero by the sweep's and the equilibria's rule
  // (jump_rule.h, of the scale M / L; a root the rate passes through, where
  // a step may overshoot by its tolerance, is not). Fills jumpBelow_
  // and jumpAbove_. Only where both steps moved at such a rate: near an
  // equilibrium the area moves at a rate that falls to zero with its
  // distance, and no jump is looked for.
  bool FindJump(double ta, double xa, double tb, double xb, double tc, double xc) {
    const double scale = law_.Drift() / law_.LengthAt(tc);
    if (!(std::fabs(xb - xa) > JumpTolerance * scale * (tb - ta)) ||
        !(std::fabs(xc - xb) > JumpTolerance * scale * (tc - tb)))
      return false;
    // A step's stages straddle the jump, so the areas it turns between
    // lie within a few of its moves of the jump, not always about it: the
    // bracket is widened by their span until it holds a fall through zero.
    double lo = std::min({xa, xb, xc}), hi = std::max({xa, xb, xc});
    const double span = hi - lo;
    double rlo = RateAsRun(tc, lo), rhi = RateAsRun(tc, hi);
    for (int widen = 1; widen <= 16 && !(rlo > 0.0 && rhi < 0.0); widen *= 2) {
      if (!(rlo > 0.0)) rlo = RateAsRun(tc, lo -= widen * span);
      if (!(rhi < 0.0)) rhi = RateAsRun(tc, hi += widen * span);
    }
    if (!(rlo > 0.0 && rhi < 0.0)) return false;
    auto rate = [&](double area) { return RateAsRun(tc, area); };
    std::uintmax_t iterations = 200;
    const auto bracket = boost::math::tools::toms748_solve(
        rate, lo, hi, rlo, rhi, boost::math::tools::eps_tolerance<double>(40), iterations);
    const double below = bracket.first, above = bracket.second;
    const double rb = rate(below), ra = rate(above);
    if (!(rb > 0.0 && JumpsAcrossZero(rb, ra, scale))) return false;
    jumpBelow_ = below;
    jumpAbove_ = above;
    return true;
  }

  // The phase at (t, x), after an event or at the start: dredged back up
  // to D, or closed below closedArea.
  void Enter(double t, State& x) {
    if (phase_ == Phase::Closed) return;
    if (plan_.dredgeToArea) {
      const double d = *plan_.dredgeToArea;
      if (x[0] <= d) {
        // A drop to 80 with D at 100 and a length of 500 books 20 * 500 = 10000 at once. A start
        // area below D is dredged in the same way in year 0.
        x[1] += (d - x[0]) * law_.LengthAt(t);
        x[0] = d;
        // The sign of the law's rate at D decides: silting holds the area there, while scouring or
        // a zero rate lets it go free.
        phase_ = Rate(t, d) < 0.0 ? Phase::Held : Phase::Free;
      } else {
        phase_ = Phase::Free;
      }
      return;
    }
    if (x[0] < plan_.closedArea) Close(t, x);
  }

  void Close(double t, State& x) {
    phase_ = Phase::Closed;
    // Only the area is cleared; the volume dredged so far stays in the state and is reported
    // unchanged from here on.
    x[0] = 0.0;
    history_.closureYear = t;
  }

  // `own`: one of the plan's events (else a storm), noted when it finds
  // the inlet closed or fills the channel.
  void Apply(const EvolutionEvent& e, double t, State& x, bool own) {
    if (phase_ == Phase::Closed) {
      if (own) history_.unapplied.push_back(e);
      return;
    }
    if (e.setsArea) {
      x[0] = e.toArea;
    } else {
      const double fill = e.volume / law_.LengthAt(t);
      if (fill > x[0] && own) history_.overfilled.push_back({e, x[0]});
      x[0] = std::max(0.0, x[0] - fill);
    }
    if (phase_ == Phase::Held && x[0] > *plan_.dredgeToArea) phase_ = Phase::Free;
    if (phase_ == Phase::AtJump) phase_ = Phase::Free;
    Enter(t, x);
  }

  void Report(double t, const State& x) {
    HistoryPoint p;
    p.time = t;
    p.closed = phase_ == Phase::Closed;
    p.area = p.closed ? 0.0 : x[0];
    p.volumeDredged = x[1];
    p.peakVel = p.equilVel = std::numeric_limits<double>::quiet_NaN();
    if (velocities_ && !p.closed) {
      const LawPoint l = law_.At(t, p.area);
      p.peakVel = l.peakVel;
      p.equilVel = l.equilVel;
    }
    history_.points.push_back(p);
  }

  // Reports the times before `until` (up to it when `through`).
  template <typename Dense>
  void ReportUpTo(double until, bool through, const Dense* stepper, const State& fixed) {
    const std::vector<double>& times = plan_.times;
    // The number of points already stored is the index of the next time due, so each time is
    // reported once and in order. Dense output covers only the latest step, so times inside a step
    // must be reported before the next one is taken.
    while (history_.points.size() < times.size()) {
      const double tk = times[history_.points.size()];
      if (tk > until || (tk == until && !through)) break;
      State xk = fixed;
      if (stepper) stepper->calc_state(tk, xk);
      Report(tk, xk);
    }
  }

  // Integrates from (t0, x0) to `end`, through every change of phase;
  // returns the state at `end`. `last`: the horizon's segment, which
  // reports its end too.
  State Segment(double t0, double end, State x0, bool last) {
    using Stepper = decltype(odeint::make_dense_output(
        0.0, 0.0, odeint::runge_kutta_dopri5<State>()));
    const double absTol = tolerance_ * plan_.areaScale;
    auto rhs = [this](const State& x, State& dxdt, double t) { Rhs(x, dxdt, t); };
    double t = t0;
    State x = x0;
    while (t < end) {
      if (phase_ == Phase::Closed) {
        ReportUpTo<Stepper>(end, last, nullptr, x);
        return x;
      }
      Stepper stepper = odeint::make_dense_output(absTol, tolerance_,
                                                  odeint::runge_kutta_dopri5<State>());
      stepper.initialize(x, t, std::min(end - t, plan_.years * 1e-3));
      if (history_.points.size() < plan_.times.size() && plan_.times[history_.points.size()] == t)
        Report(t, x);
      bool switched = false;
      // The previous free step's start and end, for a turn of direction.
      double tPrev = t, aPrev = x[0], tTurn = t, aTurn = x[0];
      while (!switched) {
        stepper.do_step(rhs);
        const double a = stepper.previous_time(), b = stepper.current_time();
        const State& xb = stepper.current_state();
        if (!std::isfinite(xb[0]) || !std::isfinite(xb[1]))
          throw std::invalid_argument("the history's area is no longer finite in year " +
                                      FormatShortest(b));
        const double cut = std::min(b, end);
        State xc = xb;
        if (cut < b) stepper.calc_state(cut, xc);
        if (Switch(cut, xc) < 0.0) {
          // Where the phase ends, between a and cut.
          auto s = [&](double tt) {
            State xs;
            stepper.calc_state(tt, xs);
            return Switch(tt, xs);
          };
          // (At 0 the phase ends where the step began.)
          const double sa = Switch(a, stepper.previous_state());
          std::uintmax_t iterations = 100;
          const double ts =
              sa > 0.0 ? boost::math::tools::toms748_solve(
                             s, a, cut, sa, Switch(cut, xc),
                             boost::math::tools::eps_tolerance<double>(50), iterations)
                             .second
                       : a;
          State xs;
          stepper.calc_state(ts, xs);
          ReportUpTo(ts, false, &stepper, xs);
          ChangePhase(ts, xs);
          t = ts;
          x = xs;
          switched = true;
        } else if (phase_ == Phase::Free && b <= end && (aTurn - aPrev) * (xc[0] - aTurn) < 0.0 &&
                   FindJump(tPrev, aPrev, tTurn, aTurn, b, xc[0])) {
          // Held at the jump from the end of this step, which crossed it
          // (a step across a jump is short: its error is the jump's).
          ReportUpTo(b, false, &stepper, xc);
          x = xc;
          x[0] = 0.5 * (jumpBelow_ + jumpAbove_);
          phase_ = Phase::AtJump;
          history_.heldAtJump.push_back({b, x[0]});
          t = b;
          switched = true;
        } else {
          tPrev = tTurn;
          aPrev = aTurn;
          tTurn = b;
          aTurn = xc[0];
          ReportUpTo(cut, last && cut == end, &stepper, xc);
          if (b >= end) {
            return xc;
          }
        }
      }
    }
    if (last) ReportUpTo<Stepper>(end, true, nullptr, x);
    return x;
  }

  void ChangePhase(double t, State& x) {
    switch (phase_) {
      case Phase::Free:
        if (plan_.dredgeToArea) {
          x[0] = *plan_.dredgeToArea;
          phase_ = Phase::Held;
        } else {
          Close(t, x);
        }
        return;
      case Phase::Held:
        x[0] = *plan_.dredgeToArea;
        phase_ = Phase::Free;
        return;
      case Phase::AtJump:
        // Off the jump to the side the law now moves it to.
        x[0] = RateAsRun(t, jumpBelow_) < 0.0 ? jumpBelow_ : jumpAbove_;
        phase_ = Phase::Free;
        return;
      case Phase::Closed: return;
    }
  }

  const EvolutionPlan& plan_;
  const InletLaw& law_;
  EventStream& more_;
  bool velocities_;
  double tolerance_;
  Phase phase_ = Phase::Free;
  double jumpBelow_ = 0.0, jumpAbove_ = 0.0;  // the jump's bracket, while AtJump
  History history_;
  mutable std::size_t evaluations_ = 0;
};

}  // namespace

EvolutionPlan PlanEvolution(const EvolutionCase& c, const Model& model, Criterion criterion) {
  const EvolutionSettings& s = c.settings;
  EvolutionPlan plan{InletLaw(model, criterion, c.inputs, s), {}, {}, {}, {}, 0, 0, 0, {}, {},
                     {}, 0, 0, nullptr};
  plan.sweep = RunSweep(c.inputs, model, criterion);
  plan.years = s.years;
  plan.areaScale = c.inputs.areaScale;
  plan.closedArea = s.closedArea ? *s.closedArea : SweepFactor(1) * c.inputs.areaScale;
  plan.times = ReportedYears(s.years, s.outputStep);
  plan.range.lowest = plan.closedArea;
  plan.range.areaScale = c.inputs.areaScale;
  plan.range.highest = 10.0 * std::max({LastSweepFactor * c.inputs.areaScale,
                                        s.startArea ? *s.startArea : 0.0,
                                        s.dredgeToArea ? *s.dredgeToArea : 0.0, plan.closedArea});
  if (s.startArea) {
    plan.startArea = *s.startArea;
  } else {
    // The inlet as it is before the plan: no dredging, no trend.
    EvolutionSettings before;
    before.littoralDrift = s.littoralDrift;
    before.transportExponent = s.transportExponent;
    const InletLaw natural(model, criterion, c.inputs, before);
    const LawEquilibria now = EquilibriaAt(natural, 0.0, plan.range);
    const LawEquilibrium* stable = GoverningStable(now);
    if (!stable)
      throw std::invalid_argument(
          "startArea: is needed, as the law has no stable equilibrium to start from "
          "between " + FormatShortest(plan.range.lowest) + " and " + FormatShortest(now.top) +
          (now.growsPast ? " (the inlet grows past it)" : ""));
    plan.startArea = stable->area;
  }
  plan.track = TrackEquilibria(plan.law, plan.times, plan.range);
  plan.equilibria = plan.track.years.front().equilibria;
  plan.dredgeToArea = s.dredgeToArea;
  plan.dredgeVolumePerYear = s.dredgeVolumePerYear;
  if (plan.dredgeToArea && !(*plan.dredgeToArea > plan.closedArea))
    throw std::invalid_argument("dredgeToArea: must be above closedArea (" +
                                FormatShortest(plan.closedArea) + "), got " +
                                FormatShortest(*plan.dredgeToArea));
  plan.events = s.events;
  std::stable_sort(plan.events.begin(), plan.events.end(),
                   [](const EvolutionEvent& a, const EvolutionEvent& b) { return a.year < b.year; });
  return plan;
}

namespace {

class SortedEvents final : public EventStream {
 public:
  explicit SortedEvents(std::vector<EvolutionEvent> events) : events_(std::move(events)) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const EvolutionEvent& a, const EvolutionEvent& b) { return a.year < b.year; });
  }
  bool Next(EvolutionEvent& e) override {
    if (next_ >= events_.size()) return false;
    e = events_[next_++];
    return true;
  }

 private:
  std::vector<EvolutionEvent> events_;
  std::size_t next_ = 0;
};

}  // namespace

History RunHistory(const EvolutionPlan& plan, EventStream& more, bool velocities,
                   double tolerance) {
  return Runner(plan, more, velocities, tolerance).Run();
}

History RunHistory(const EvolutionPlan& plan, const std::vector<EvolutionEvent>& storms,
                   bool velocities, double tolerance) {
  SortedEvents more(storms);
  return RunHistory(plan, more, velocities, tolerance);
}

std::vector<double> ReportedYears(double years, const std::optional<double>& outputStep) {
  return outputStep ? ReportTimes(years, *outputStep) : ReportTimes(years, years / 100.0, 100.0);
}

std::vector<double> DrawingTimes(const EvolutionPlan& plan, std::size_t count) {
  std::vector<double> t = ReportTimes(plan.years, plan.years / static_cast<double>(count),
                                      static_cast<double>(count));
  for (const EvolutionEvent& e : plan.events) {
    if (!(e.year > 0.0) || e.year > plan.years) continue;
    t.push_back(e.year - plan.years * 1e-9);
    t.push_back(e.year);
  }
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

}  // namespace zef::study
