// The areas of a system's inlets through time: every inlet under the law
// in years of system.h, L_j dA_j/dt = M_j ((uhat_j/ueq_j)^p - 1), all at
// once (the network solved at each step), from the given areas, with
// events per channel and closure per inlet.
//
// The system file (system_file.h) with, in its [evolution] table, years
// (required), outputStep (years / 100) and closedArea (an inlet is closed
// below it; default each inlet's areaMin, area / 100 unless given), and
// [[event]] tables naming their inlet: channel, year, and volume
// (deposited: the area drops by volume / L, to 0 at most) or toArea. A
// closed inlet stays closed (its area 0, left out of the network); events
// after its closure are not applied and are listed. Random storms:
// stormRate, stormVolume, histories and seed as for a single inlet
// (storms.h), the storms of each inlet a Poisson process of its own; the
// figures by reported year are the share of histories in which each inlet
// has closed, and in which all inlets but one (or all) have, with the
// quantiles of each inlet's area. Draws: inlet j's k-th storm of history h
// from CounterDraw(seed, h, 2 (j 2^32 + k)) and the next index, so that the
// figures are the same bits for any number of threads.
//
// Dredging, per inlet, by the single inlet's rules (history.h): an
// [[event]] naming its channel and giving one of these (and no year,
// volume or toArea) dredges that inlet over the whole run.
//   - dredgeVolumePerYear V_j: V_j / L_j is added to the law's dA_j/dt
//     while the inlet is open, and the volume dredged is V_j times the
//     years it was open (none after its closure).
//   - dredgeToArea D_j (above the inlet's closed area): its area is kept at
//     or above D_j. While the law, with the other inlets as they are, would
//     take it below, it is held at D_j and its dredged volume grows at
//     -L_j dA_j/dt of the law there; it is let go where the law at D_j
//     scours again. An event that drops it below is dredged back at once,
//     (D_j - A) L_j, a deposit lowering it to 0 at most (it fills the
//     channel, no more), so that no event is dredged for more than
//     restoring D_j takes. Such an inlet never closes.
// The equilibria of such a run are SystemEquilibriaAsRun's.
//
// Trends, the single inlet's (inlet_law.h), linear in time from year 0:
// tideAmpTrend in [evolution] on the sea's main amplitude (the harmonic
// tide; not with a sea-level record); channelLengthTrend in an [[event]]
// naming its channel (alone, as a dredging rule) on that inlet's length;
// bayAreaTrend in an [[event]] naming its `basin` (and nothing else) on
// that basin's surface. Each must leave its value positive over the
// horizon. The law at year t is the system's at t (SystemCaseAt): the
// network, and the L_j of the law, of a deposit's volume / L_j and of the
// dredging, are those of the year. The equilibria move with it: see
// TrackSystemEquilibria.
//
// Integration: Boost.Odeint's Dormand-Prince 5(4), adaptive, to a relative
// tolerance of 1e-8 (the network's own accuracy) and an absolute one of
// 1e-8 times the smallest given area (the volumes dredged back to an area
// integrated with the areas, to the same tolerances); an inlet's closure,
// its reaching D_j and its leaving it are located on the dense output by
// TOMS 748 and the integration restarted there, as at every event. A system of one inlet is the single inlet's history under the
// nonlinear model (history.h), which the tests check to 1e-6.
//
// Not thread-safe across one run (it continues each network solve from
// the last); runs of their own may go on several threads.
#ifndef ZEFCALC_STUDY_EVOLUTION_SYSTEM_EVOLUTION_H
#define ZEFCALC_STUDY_EVOLUTION_SYSTEM_EVOLUTION_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/evolution/evolution_case.h"
#include "study/uncertainty/distributions.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"

namespace zef::study {

struct SystemEvent {
  std::size_t inlet = 0;  // of SystemModel::Inlets()
  EvolutionEvent event;
  bool fromPlan = true;   // one of the file's events (else a storm)
};

struct SystemEvolutionSettings {
  double years = 0.0;
  std::optional<double> outputStep;
  std::optional<double> closedArea;  // default: each inlet's ScanMin
  std::vector<SystemEvent> events;   // in the order given
  // V_j [L^3/year] per inlet (of SystemModel::Inlets()); empty: none.
  std::vector<double> dredgeVolumePerYear;
  // D_j [L^2] per inlet, kept at or above it; empty or 0: none. One inlet
  // takes one of the two rules.
  std::vector<double> dredgeToArea;
  // Trends per year: the sea's tideAmp [L/year]; per basin (of the case's
  // basins) its surface [L^2/year]; per inlet its channel length [L/year].
  // Empty or 0: none.
  double tideAmpTrend = 0.0;
  std::vector<double> bayAreaTrend;
  std::vector<double> channelLengthTrend;
  double stormRate = 0.0;            // per inlet and year
  std::optional<Distribution> stormVolume;
  std::uint64_t histories = 1000;
  std::uint64_t seed = 1;
  // Years at which to draw the areas as curves (SystemDrawingTimes), sorted;
  // empty: none. A history reports at them instead of the reported years,
  // and the Monte Carlo keeps its quantiles there too (drawMedian, ...);
  // the integration, and so every reported figure, is the same bits.
  std::vector<double> drawTimes;
};

// Dredged - whether any inlet is dredged (by either rule).
bool Dredged(const SystemEvolutionSettings& s);
// DredgedPerYear - whether any inlet is dredged by a volume a year: the
// law as run is then the dredged one, L dA/dt = M (...) + V.
bool DredgedPerYear(const SystemEvolutionSettings& s);

// HasTrends - whether any trend is given.
bool HasTrends(const SystemEvolutionSettings& s);

// SystemCaseAt - the system at `year`, its trends applied (the case as it
// is where none is given).
SystemCase SystemCaseAt(const SystemCase& c, const SystemEvolutionSettings& s, double year);

struct SystemEvolutionCase {
  SystemCase system;
  SystemEvolutionSettings settings;
};

// ReadSystemEvolutionText - the case of a system file's text for evolve;
// nullopt with every message in `errors`.
std::optional<SystemEvolutionCase> ReadSystemEvolutionText(std::string_view text,
                                                           const std::string& origin,
                                                           std::vector<std::string>& errors);

// SystemDrawingTimes - `count` even steps over the years and every file
// event's year twice, a billionth of the horizon before it and at it, so
// that a drawn line shows the event as the jump it is. Sorted, each once.
std::vector<double> SystemDrawingTimes(const SystemEvolutionSettings& s, std::size_t count = 400);

struct SystemHistory {
  std::vector<double> times;               // the reported years
  std::vector<std::vector<double>> areas;  // [inlet][time], 0 once closed
  std::vector<std::optional<double>> closureYear;  // per inlet
  std::vector<SystemEvent> unapplied;      // events after their inlet closed
  std::vector<double> volumeDredged;       // per inlet, over the horizon [L^3]
  // When Dredged: [inlet][time] the volume dredged up to the year [L^3],
  // empty for an inlet not dredged.
  std::vector<std::vector<double>> dredged;
  long long evaluations = 0;               // network solves
};

// SystemEquilibriaAsRun - the equilibria of the law as the run has it:
// FindSystemEquilibria's search (with `search`'s options) on the dredged
// law itself where inlets are dredged per year (its roots, wherever they
// lie in the inlets' search ranges, with the search's guarantee); the
// undredged law's otherwise. Dredging to an area leaves the law as it is
// above that area, as for a single inlet: its equilibria are the law's.
SystemEquilibria SystemEquilibriaAsRun(const SystemModel& model, const SystemEvolutionSettings& s,
                                       EquilibriumSearchOptions search = {});

// The equilibria through time under trends: those of the law of each
// tracked year (up to MaxTrackedSystemYears of the reported ones, evenly
// chosen with the first and the last; each a full search), and for every
// stable equilibrium of year 0 with an inlet open, the year it is lost.
// It is followed from year to year as the stable equilibrium of the same
// open inlets nearest it (in ln A); where a tracked year has none, the year
// between is found by bisection (to 1e-9 of the horizon) on whether
// Newton's method in ln A, from the last areas found and on the law of the
// year, reaches a stable root (its kind by Linearise): the year it meets
// an unstable or saddle equilibrium and both vanish (a fold), as the single
// inlet's stableLost. Near the fold the roots close in, so the loss is
// found to the bisection's accuracy where Newton converges up to it (the
// one-inlet test: the single inlet's year to 1e-6).
constexpr std::size_t MaxTrackedSystemYears = 21;

struct SystemEquilibriumTrack {
  std::vector<double> years;
  std::vector<SystemEquilibria> equilibria;  // at each year, of its law
  struct Stable {
    std::vector<double> areas;        // at year 0
    std::optional<double> lostYear;   // none: kept to the horizon
    std::vector<double> lastAreas;    // where last found (at the loss, near it)
    // Per tracked year up to the last it was found in, the index of the
    // equilibrium followed in that year's `equilibria`.
    std::vector<std::size_t> followed;
  };
  std::vector<Stable> stable;
};

// Two roots of consecutive tracked years are taken for one equilibrium
// moving only where no inlet's area differs by more than this in ln A (a
// factor e); the loss's bisection reads a Newton root as the stable one
// it follows under the same bound.
constexpr double SameRootLogDistance = 1.0;

// An equilibrium drawn through the tracked years: its kind (the same at
// every point) and its areas per inlet (0 when closed) at each of its years.
struct SystemEquilibriumPath {
  SystemKind kind = SystemKind::Stable;
  std::vector<double> years;
  std::vector<std::vector<double>> areas;
};

// SystemEquilibriumPaths - every root of the track joined from year to
// year, for drawing: a stable equilibrium of year 0 along the roots the
// track followed, ending where it is lost at the year and areas of its
// loss; every other root continued into the next tracked year's root of
// the same kind and open inlets nearest it in ln A, where each is the
// other's nearest and within SameRootLogDistance (two roots that meet and
// vanish end there, one that appears starts a path of its own); the
// unstable or saddle root nearest a lost stable one in its last year (of
// the same open inlets, within SameRootLogDistance) ends at the loss too,
// where the two met. Paths of one point are kept (a root of one tracked
// year only). Without trends, each equilibrium a path of year 0 alone.
std::vector<SystemEquilibriumPath> SystemEquilibriumPaths(const SystemEquilibriumTrack& track);

// TrackSystemEquilibria - the equilibria of the law as run (the dredged
// law's with dredging per year, SystemEquilibriaAsRun) through time; one
// year (0) without trends.
// `yearDone`, when given, is called after each tracked year's search with
// the years done and the years in all (reading only).
SystemEquilibriumTrack TrackSystemEquilibria(
    const SystemModel& model, const SystemEvolutionSettings& s, EquilibriumSearchOptions search = {},
    const std::function<void(std::size_t done, std::size_t total)>& yearDone = {});

// RunSystemHistory - the history of the model's inlets from their given
// areas, with `storms` (in any order) added to the events. Throws
// std::invalid_argument where the network has no periodic state along the
// way.
SystemHistory RunSystemHistory(const SystemModel& model, const SystemEvolutionSettings& s,
                               double tolerance = 1e-8,
                               const std::vector<SystemEvent>& storms = {});

// SystemStormsOf - the storms of every inlet in history `h`.
std::vector<SystemEvent> SystemStormsOf(const SystemModel& model,
                                        const SystemEvolutionSettings& s, std::uint64_t h);

struct SystemStormStudy {
  std::uint64_t histories = 0;
  std::vector<double> times;
  std::vector<std::vector<double>> probabilityClosed;  // [inlet][time]
  std::vector<double> probabilityAllButOneClosed;      // [time]
  std::vector<std::vector<double>> median, q05, q95;   // [inlet][time] of the area
  // With dredging: [inlet][time] the mean over the histories of the volume
  // dredged up to the year, empty for an inlet not dredged.
  std::vector<std::vector<double>> expectedDredged;
  // At s.drawTimes (empty without): the same quantiles, [inlet][draw time].
  std::vector<double> drawTimes;
  std::vector<std::vector<double>> drawMedian, drawQ05, drawQ95;
};

// RunSystemStorms - the Monte Carlo over s.histories histories on
// `threads` threads (0: every core); `progress` as RunStorms's.
SystemStormStudy RunSystemStorms(const SystemModel& model, const SystemEvolutionSettings& s,
                                 unsigned threads,
                                 const std::function<void(std::uint64_t)>& progress = {});

}  // namespace zef::study

#endif
