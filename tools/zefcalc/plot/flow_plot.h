// The flow diagram of two inlets of a system, drawn with PLplot: the
// direction of the areas' evolution over the plane of the two areas (log
// axes), the two equilibrium curves, the separatrices and a few
// trajectories, and the equilibria marked by kind (those with one or both
// of the pair closed on the axes).
//
// PLplot keeps global state: call from one thread only.
#ifndef ZEFCALC_TOOLS_ZEFCALC_FLOW_PLOT_H
#define ZEFCALC_TOOLS_ZEFCALC_FLOW_PLOT_H

#include <string>
#include <vector>

#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
#include "study/systems/system_field.h"

namespace zef::cli {

// PlotFlowDiagram - into `path` (.png or .svg), the file replaced as a whole
// once the picture is complete. `note` is a second line of the title (the
// other inlets' areas). `run`, where given, is a history of the pair's
// areas (0 for a closed inlet, drawn in its strip), drawn over the diagram
// from a marked start to a marked end and named in the legend as
// `runLabel`. Throws PlotError (plot.h) for a path that is not a
// plot file or a missing driver; returns the exit code of writing the file.
int PlotFlowDiagram(const std::string& path, const study::SystemModel& model,
                    const study::FlowField& field,
                    const std::vector<study::FlowPath>& paths,
                    const std::vector<study::SystemEquilibrium>& equilibria,
                    const std::string& note, const study::FlowPath* run = nullptr,
                    const std::string& runLabel = "");

}  // namespace zef::cli

#endif
