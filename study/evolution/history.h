// One history of an inlet's area under the law of inlet_law.h, from year 0
// to the horizon, with the case's events, its dredging rule and its trends.
//
//   - Events (at their year, in the order given where years tie): a
//     deposit of `volume` lowers the area by volume / L, to 0 at most (a
//     deposit larger than the channel holds fills it, the rest stays
//     outside); `toArea` sets it.
//   - Closure: once the area falls below closedArea the inlet is closed
//     and stays closed (area 0; events and dredging after it do nothing:
//     a closed inlet is not reopened by an event; the plan's events that
//     come after closure are listed in `unapplied`).
//   - dredgeToArea D: the area is kept at or above D. While the law would
//     take it below, it is held at D and the dredged volume grows at
//     -L dA/dt of the law at D; an event that drops it below is dredged
//     back to D at once, (D - A) L. dredgeVolumePerYear V: V / L is added
//     to dA/dt and V to the volume every year the inlet is open.
//   - A jump of the law: where the model's peak velocity jumps across the
//     equilibrium velocity as the area grows (the library's peak curve
//     jumps where its lag turns by 180 degrees), the rate may jump from
//     scouring just below an area to silting just above it. No equilibrium
//     lies there (law_equilibria.h lists none), yet the law drives the area
//     to it from both sides: the history is held at it (dA/dt = 0, the
//     solution in Filippov's sense), for as long as the rate on each side
//     still points at it, and `heldAtJump` says from when and where.
//
// Integration: Boost.Odeint's Dormand-Prince 5(4) with dense output,
// adaptive, every component to the relative tolerance (DefaultTolerance,
// 1e-10) with an absolute one of the tolerance times areaScale; closing,
// reaching D and leaving it are located on the dense output by TOMS 748 and
// the integration restarted there, as at every event. A jump is found
// where a free step turns the area's direction at a rate above 1e-6 M / L,
// bracketed by TOMS 748 to 2^-40 of the area, and the area held at the
// bracket's middle from the end of the step that crossed it (a step across
// a jump is as short as its error, the jump's, allows). Accuracy: the
// reported areas and volumes agree with those at a tolerance of 1e-12 to
// 1e-8 relative on the typical inlet (history_test's convergence test), and
// with a fixed-step RK4 of the law to 1e-4 (its independent check).
//
// No mutable state; histories of one plan may run on several threads.
#ifndef ZEFCALC_STUDY_EVOLUTION_HISTORY_H
#define ZEFCALC_STUDY_EVOLUTION_HISTORY_H

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "study/evolution/evolution_case.h"
#include "study/evolution/inlet_law.h"
#include "study/evolution/law_equilibria.h"
#include "study/evolution/law_table.h"
#include "study/models/criterion.h"
#include "study/models/model.h"
#include "study/models/results.h"

namespace zef::study {

constexpr double DefaultTolerance = 1e-10;

// An evolution study made ready: the law, the stability diagram, the
// equilibria of the law as run (with its dredging per year, at year 0 and
// through time under trends), the defaults resolved, the events sorted by
// year.
struct EvolutionPlan {
  InletLaw law;
  SweepResult sweep;
  std::vector<LawEquilibrium> equilibria;  // of the law as run, year 0
  EquilibriumTrack track;                  // through time (one year without trends)
  LawSearchRange range;
  double startArea = 0.0;
  double closedArea = 0.0;
  double years = 0.0;
  std::vector<double> times;  // the reported years, 0 ... years
  std::vector<EvolutionEvent> events;
  std::optional<double> dredgeToArea;
  double dredgeVolumePerYear = 0.0;
  double areaScale = 0.0;  // the absolute tolerance's unit
  // The law tabulated (law_table.h), where a Monte Carlo uses it: its
  // histories evaluate the table where it covers the area; null, the law.
  std::shared_ptr<const LawTable> table;
};

// PlanEvolution - the plan of a checked case for a model that takes it.
// The start area left to the default is the governing (largest) stable
// equilibrium of the inlet before the plan: the law at year 0 without its
// dredging. Throws std::invalid_argument when it has none, or when
// dredgeToArea is not above closedArea.
EvolutionPlan PlanEvolution(const EvolutionCase& c, const Model& model, Criterion criterion);

struct HistoryPoint {
  double time = 0.0;  // year
  double area = 0.0;  // 0 once closed
  double peakVel = 0.0;   // NaN when not asked for or closed
  double equilVel = 0.0;
  double volumeDredged = 0.0;  // up to this year
  bool closed = false;
};

struct History {
  std::vector<HistoryPoint> points;  // one per plan.times
  std::optional<double> closureYear;
  std::vector<EvolutionEvent> unapplied;  // the plan's events after closure
  // The plan's deposits larger than the channel held when they came, with
  // the area they found.
  struct Overfill {
    EvolutionEvent event;
    double area = 0.0;
  };
  std::vector<Overfill> overfilled;
  // Where the history came to a jump of the law's rate from scouring below
  // to silting above and was held there: from `year`, at `area`.
  struct JumpHold {
    double year = 0.0;
    double area = 0.0;
  };
  std::vector<JumpHold> heldAtJump;
  double volumeDredged = 0.0;  // over the horizon
  std::size_t evaluations = 0;  // of the law
};

// More events than the plan's, in increasing year, read one at a time so
// that a history holds only the next (random storms: storms.h).
class EventStream {
 public:
  virtual ~EventStream() = default;
  // The next event, false when there is none up to the horizon.
  virtual bool Next(EvolutionEvent& e) = 0;
};

// RunHistory - the plan's history with the events of `more` added to its
// own (merged by year, after the plan's own on a tie). `velocities`:
// whether the points carry peakVel and equilVel (one more law evaluation
// each). Throws std::invalid_argument when the model gives no finite rate.
History RunHistory(const EvolutionPlan& plan, EventStream& more, bool velocities = true,
                   double tolerance = DefaultTolerance);

// RunHistory - the same with `storms` (in any order) as the added events.
History RunHistory(const EvolutionPlan& plan, const std::vector<EvolutionEvent>& storms = {},
                   bool velocities = true, double tolerance = DefaultTolerance);

// ReportedYears - the years a history reports: 0, step, 2 step, ... and
// the horizon, each k step formed as the decimal it stands for; the step
// years / 100 when none is given.
std::vector<double> ReportedYears(double years, const std::optional<double>& outputStep);

// DrawingTimes - the years at which to draw a plan's history as a curve:
// `count` even steps over the horizon, and every event's year twice, a
// billionth of the horizon before it (the area just before the event) and
// at it (just after), so that a drawn line shows an event as the jump it is
// rather than as a slope from the report before it. Sorted, each once.
std::vector<double> DrawingTimes(const EvolutionPlan& plan, std::size_t count = 400);

}  // namespace zef::study

#endif
