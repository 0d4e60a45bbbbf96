// Pictures of the fitting and uncertainty studies, drawn with PLplot into
// PNG or SVG files (plot_page.h): the area-prism fit, the histogram of the
// stable area, and the Sobol indices. One thread only, as every plot.
#ifndef ZEFCALC_TOOLS_ZEFCALC_STUDY_PLOTS_H
#define ZEFCALC_TOOLS_ZEFCALC_STUDY_PLOTS_H

#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/calibration/relation_fit.h"
#include "study/uncertainty/uncertainty.h"

namespace zef::cli {

// "out/u.png", "-sobol" -> "out/u-sobol.png".
std::string SuffixedPlotPath(const std::string& path, const std::string& suffix);

// The inlets on log-log axes, the fitted line, its confidence band (shaded)
// and the prediction band of one more inlet (dashed).
void PlotRelationFit(const std::string& path, const study::RelationFit& fit,
                     const std::vector<study::InletPoint>& inlets, std::int32_t unitSystem,
                     const std::string& origin);

// The histogram of the stable area over the stable samples, with the case's
// own (deterministic) stable area and the 5, 50 and 95 % quantiles marked.
void PlotStableAreaHistogram(const std::string& path, const study::CaseInputs& inputs,
                             const study::UncertaintyResult& result);

// First-order and total Sobol index of each input as bars, with their
// bootstrap intervals.
void PlotSobolIndices(const std::string& path, const std::vector<std::string>& names,
                      const study::UncertaintyResult& result, double confidence);

}  // namespace zef::cli

#endif
