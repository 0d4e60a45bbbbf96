// The JSON and CSV forms of an evolution study, the same for every front end.
//
//   JSON  {"study": "evolution", "model", "criterion", "inputs" (the case's
//         keys, as a sweep lists them), "evolution" (littoralDrift,
//         transportExponent, startArea, closedArea, years, the dredging rule
//         and trends given), "equilibria" [{area, sweepArea, kind,
//         eigenvalue [1/year], timeScale [year]}], "time" [year], "area",
//         "peakVel", "equilVel" (null once closed), "closed",
//         "volumeDredged" (up to each year), "closureYear" (or null),
//         "events" applied, and with storms "monteCarlo": {histories, seed,
//         stormRate, meanStorms, probabilityClosed, q05 ... q95,
//         expectedDredged, each by year of "time"}}
//   CSV   time,area,peakVel,equilVel,closed,volumeDredged[,probabilityClosed,
//         q05,q25,q50,q75,q95,expectedDredged]: a row per reported year,
//         CRLF, numbers in the shortest round-trip form, closed 0 or 1, an
//         empty field where a velocity has no value.
#ifndef ZEFCALC_STUDY_EVOLUTION_OUTPUT_H
#define ZEFCALC_STUDY_EVOLUTION_OUTPUT_H

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "study/evolution/evolution_case.h"
#include "study/evolution/history.h"
#include "study/evolution/storms.h"

namespace zef::study {

nlohmann::ordered_json EvolutionJson(const EvolutionCase& c, const EvolutionPlan& plan,
                                     const History& history,
                                     const std::optional<StormStudy>& storms);

std::string EvolutionCsv(const History& history, const std::optional<StormStudy>& storms);

}  // namespace zef::study

#endif
