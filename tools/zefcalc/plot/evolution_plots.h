// Pictures of an evolution study (study/evolution/), drawn with PLplot into
// PNG or SVG files on the tool's page:
//   the area history over the law's equilibria (the stability diagram's),
//   the fan chart of the Monte Carlo quantiles of the area by year,
//   the probability of closure against time.
//
// PLplot keeps global state: call these from one thread only.
#ifndef ZEFCALC_TOOLS_ZEFCALC_EVOLUTION_PLOTS_H
#define ZEFCALC_TOOLS_ZEFCALC_EVOLUTION_PLOTS_H

#include <string>

#include "study/evolution/evolution_case.h"
#include "study/evolution/history.h"
#include "study/evolution/storms.h"

namespace zef::cli {

// "out/area.png" -> "out/area-KIND.png".
std::string SiblingPlotPath(const std::string& path, const std::string& kind);

void PlotAreaHistory(const std::string& path, const study::EvolutionCase& c,
                     const study::EvolutionPlan& plan, const study::History& history);

void PlotAreaFan(const std::string& path, const study::EvolutionCase& c,
                 const study::EvolutionPlan& plan, const study::History& history,
                 const study::StormStudy& storms);

void PlotClosureProbability(const std::string& path, const study::EvolutionCase& c,
                            const study::StormStudy& storms);

}  // namespace zef::cli

#endif
