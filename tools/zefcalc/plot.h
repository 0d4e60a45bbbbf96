// Pictures of a study, drawn with PLplot into PNG or SVG files.
//
// PLplot keeps global state: call these from one thread only (the tool calls
// them from its main thread, after the computation).
#ifndef ZEFCALC_TOOLS_ZEFCALC_PLOT_H
#define ZEFCALC_TOOLS_ZEFCALC_PLOT_H

#include <stdexcept>
#include <string>

#include "study/case_inputs.h"
#include "study/results.h"

namespace zef::cli {

class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether `path` ends in .png or .svg (any case).
bool IsPlotPath(const std::string& path);

// "out/stability.png" -> "out/stability-tide.png".
std::string TidePlotPath(const std::string& path);

// The stability diagram of a sweep: peak velocity and equilibrium velocity
// against area (logarithmic), the equilibria marked and labelled.
void PlotStability(const std::string& path, const study::CaseInputs& inputs,
                   const study::SweepResult& result);

// Sea tide, bay tide (left axis) and inlet velocity (right axis) over the
// 48 hours of the series.
void PlotTides(const std::string& path, const study::CaseInputs& inputs,
               const study::Series& timeAxis, const study::Series& seaTide,
               const study::Series& bayTide, const study::Series& velocity,
               const std::string& title);

}  // namespace zef::cli

#endif
