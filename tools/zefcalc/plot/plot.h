// Pictures of a study, drawn with PLplot into PNG or SVG files.
//
// PLplot keeps global state: call these from one thread only (the tool calls
// them from its main thread, after the computation).
#ifndef ZEFCALC_TOOLS_ZEFCALC_PLOT_H
#define ZEFCALC_TOOLS_ZEFCALC_PLOT_H

#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/models/results.h"
#include "tools/zefcalc/plot/plot_error.h"

namespace zef::cli {

// Whether `path` ends in .png or .svg (any case).
bool IsPlotPath(const std::string& path);

// "out/stability.png" -> "out/stability-tide.png".
std::string TidePlotPath(const std::string& path);

// The stability diagram of a sweep: peak velocity (of the sweep's
// criterion, with the flood peak beside it for another) and equilibrium
// velocity against area (logarithmic), the equilibria marked and labelled.
// With several sweeps of one case (the linear and the nonlinear model) the
// peak curves and equilibria of each, told apart by colour.
void PlotStability(const std::string& path, const study::CaseInputs& inputs,
                   const study::SweepResult& result);
void PlotStability(const std::string& path, const study::CaseInputs& inputs,
                   const std::vector<study::SweepResult>& results);

// One model's curves in a tide plot; `label` tells the models apart ("" for
// a plot of one).
struct TideCurves {
  std::string label;
  const study::Series* bayTide;
  const study::Series* velocity;
};

// The curves of each result (of a sweep: each one with a crossing), labelled
// with their model when there are several.
std::vector<TideCurves> TideCurvesOf(const std::vector<study::SectionResult>& results);
std::vector<TideCurves> TideCurvesOf(const std::vector<study::SweepResult>& results);

// The sea tide of the first sweep with a crossing, and the title of the
// tide plot at the crossing areas.
const study::Series& CrossingSeaTide(const std::vector<study::SweepResult>& results);
std::string CrossingTitle(const study::CaseInputs& inputs,
                          const std::vector<study::SweepResult>& results);

// Sea tide, bay tide (left axis) and inlet velocity (right axis) over the
// 48 hours of the series; of one model, or of each in `curves`.
void PlotTides(const std::string& path, const study::CaseInputs& inputs,
               const study::Series& timeAxis, const study::Series& seaTide,
               const study::Series& bayTide, const study::Series& velocity,
               const std::string& title);
void PlotTides(const std::string& path, const study::CaseInputs& inputs,
               const study::Series& timeAxis, const study::Series& seaTide,
               const std::vector<TideCurves>& curves, const std::string& title);

}  // namespace zef::cli

#endif
