// Pictures of a system's evolution (study/evolution/system_evolution.h),
// drawn with PLplot into PNG or SVG files on the tool's page:
//   the areas of every inlet against the years, each in its own colour,
//   the file's events as dotted verticals in their inlet's colour, each
//   closure marked on the axis with its year, a dredged inlet's level and,
//   under trends, the equilibria through time;
//   with storms, a fan chart per inlet (the Monte Carlo's 5 %, 50 % and
//   95 % quantiles of its area by reported year, the history without
//   storms over it) and the probability that each inlet, and all but one,
//   has closed by each year, with its sampling error.
// The trajectory of two inlets over their flow diagram is flow_plot.h's.
//
// PLplot keeps global state: call these from one thread only.
#ifndef ZEFCALC_TOOLS_ZEFCALC_SYSTEM_EVOLUTION_PLOTS_H
#define ZEFCALC_TOOLS_ZEFCALC_SYSTEM_EVOLUTION_PLOTS_H

#include <cstddef>
#include <string>

#include "study/evolution/system_evolution.h"
#include "study/systems/system.h"

namespace zef::cli {

// PlotSystemAreas - the history `h` (drawn as given: at many more years than a
// table reports, for the events' jumps to show as jumps), each inlet's
// dredgeToArea level as a line in its colour, and under trends the
// equilibria of `track` through time (SystemEquilibriumPaths, each open
// inlet's area in the looks of equilibrium_style.h) with the year each
// stable one is lost.
void PlotSystemAreas(const std::string& path, const study::SystemModel& model,
                     const study::SystemEvolutionSettings& s, const study::SystemHistory& h,
                     const study::SystemEquilibriumTrack& track);

// PlotSystemFan - the fan chart of inlet `k` (an index of Inlets()) from
// the Monte Carlo `mc`, over the history without storms `h`: at
// s.drawTimes where the study kept its quantiles there (a file's event a
// jump), else at the reported years (a jump between two of them drawn as a
// straight line).
void PlotSystemFan(const std::string& path, const study::SystemModel& model,
                   const study::SystemEvolutionSettings& s, const study::SystemHistory& h,
                   const study::SystemStormStudy& mc, std::size_t k);

// PlotSystemClosure - the shares of the histories in which each inlet, and
// all but one, has closed by each reported year, +- 2 standard errors.
void PlotSystemClosure(const std::string& path, const study::SystemModel& model,
                       const study::SystemEvolutionSettings& s,
                       const study::SystemStormStudy& mc);

}  // namespace zef::cli

#endif
