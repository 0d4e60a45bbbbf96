// The JSON and CSV forms of an evolution study, the same for every front end.
//
//   JSON  {"study": "evolution", "model", "criterion", "inputs" (the case's
//         keys, as a sweep lists them), "evolution" (littoralDrift,
//         transportExponent, startArea, closedArea, years, the dredging rule
//         and trends given), "equilibria" of the law as run at year 0
//         [{area, sweepArea (the stability diagram's crossing between its
//         samples where the law is the diagram's, else null), kind,
//         eigenvalue [1/year], timeScale [year]}], with trends
//         "equilibriaThroughTime" [{year, equilibria [{area, kind,
//         eigenvalue, timeScale}]}], "stableLostYear" (the first year
//         without a stable equilibrium, or null), "time" [year], "area",
//         "peakVel", "equilVel" (null once closed), "closed",
//         "volumeDredged" (up to each year), "closureYear" (or null),
//         "events" of the plan, "notes" (HistoryNotes), and with storms "monteCarlo": {histories, seed,
//         stormRate, meanStorms, probabilityClosed, probabilityClosedError
//         (its standard error, sqrt(p (1 - p) / N)), q05 ... q95,
//         expectedDredged, each by year of "time", lawTable {nodes, error
//         [L^2/year]} where the histories used the law's table, else null}}
//   CSV   time,area,peakVel,equilVel,closed,volumeDredged[,probabilityClosed,
//         probabilityClosedError,q05,q25,q50,q75,q95,expectedDredged]: a row per reported year,
//         CRLF, numbers in the shortest round-trip form, closed 0 or 1, an
//         empty field where a velocity has no value.
#ifndef ZEFCALC_STUDY_EVOLUTION_OUTPUT_H
#define ZEFCALC_STUDY_EVOLUTION_OUTPUT_H

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/evolution/evolution_case.h"
#include "study/evolution/history.h"
#include "study/evolution/storms.h"
#include "study/evolution/system_evolution.h"
#include "study/systems/system_equilibria.h"

namespace zef::study {

// HistoryNotes - what a reader of the history should know of its events:
// each of the plan's events that came after closure (not applied: a closed
// inlet stays closed) and each deposit larger than the channel held (it
// filled the channel). In JSON as "notes".
std::vector<std::string> HistoryNotes(const EvolutionCase& c, const EvolutionPlan& plan,
                                      const History& history);

// SweepCrossing - the stability diagram's crossing between its samples
// that is the equilibrium `e` refined, or NaN: the law as run is not the
// diagram's (dredging per year) or the diagram does not hold it.
double SweepCrossing(const EvolutionPlan& plan, const LawEquilibrium& e);

nlohmann::ordered_json EvolutionJson(const EvolutionCase& c, const EvolutionPlan& plan,
                                     const History& history,
                                     const std::optional<StormStudy>& storms);

std::string EvolutionCsv(const History& history, const std::optional<StormStudy>& storms);

// A system's evolution:
//   JSON  {"study": "systemEvolution", "criterion", "unitSystem", "law":
//         {transportExponent, littoralDrift {INLET: M}}, "evolution" {years,
//         outputStep, closedArea}, "time" [year], "area" {INLET: [area by
//         year]}, "closureYear" {INLET: year or null}, with dredging
//         "dredging" {INLET: {volumePerYear or toArea, volumeDredged}} and
//         "volumeDredged" {INLET: [volume up to each year]} (the dredged
//         inlets), "equilibria" (of the law as run, SystemEquilibriaAsRun),
//         "notes", with trends (`track`) "trends" {tideAmpTrend,
//         bayAreaTrend {BASIN: per year}, channelLengthTrend {INLET: per
//         year}}, "equilibriaThroughTime" [{year, equilibria}] and
//         "stableLost" [{areas {INLET: at year 0}, year or null}], and with
//         storms "monteCarlo" {histories, seed, stormRate,
//         probabilityClosed {INLET: [by year]}, probabilityAllButOneClosed,
//         q05, median, q95 {INLET: [area by year]}, with dredging
//         expectedDredged {INLET: [mean volume dredged up to each year]}}}
//   CSV   time,<inlet>...[,volumeDredged(<inlet>)...][,P(<inlet>)...,
//         P(all but one)[,expectedDredged(<inlet>)...]]: a row per reported
//         year, the areas (0 closed), the volume dredged so far from each
//         dredged inlet, with storms the shares closed (and the mean
//         volume dredged so far).
nlohmann::ordered_json SystemEvolutionJson(const SystemModel& model,
                                           const SystemEvolutionSettings& s,
                                           const SystemHistory& history,
                                           const SystemEquilibria& equilibria,
                                           const std::optional<SystemStormStudy>& storms = {},
                                           const SystemEquilibriumTrack* track = nullptr);
std::string SystemEvolutionCsv(const SystemModel& model, const SystemHistory& history,
                               const std::optional<SystemStormStudy>& storms = {});
// The notes of a system's history: events after their inlet closed.
std::vector<std::string> SystemHistoryNotes(const SystemModel& model, const SystemHistory& h);

}  // namespace zef::study

#endif
