// zefcalc sweep: the area sweep (ZefCalc) with every equilibrium, written in
// the chosen format, and the stability diagram and the tides at the
// crossing plotted on request.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "study/run.h"
#include "tools/zefcalc/case_loading.h"
#include "tools/zefcalc/commands.h"
#include "tools/zefcalc/output_file.h"
#include "tools/zefcalc/plot.h"
#include "tools/zefcalc/report.h"

namespace zef::cli {

namespace {

bool AnyNotFinite(const study::SweepArray& a, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(a[i])) return true;
  return false;
}

}  // namespace

int RunSweepCommand(const CaseOptions& o) {
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o, study::Mode::Sweep, rc);
  if (!inputs) return rc;
  const study::SweepResult result = study::RunSweep(*inputs);
  const std::size_t steps = static_cast<std::size_t>(result.steps);
  WarnIfNotFinite(AnyNotFinite(result.sweepArea, steps) ||
                  AnyNotFinite(result.peakVel, steps) ||
                  AnyNotFinite(result.equilVel, steps) ||
                  (result.crossingFound && !std::isfinite(result.ampRatio)));
  rc = WithOutput(o.output, [&](std::ostream& out) {
    WriteSweep(out, FormatOf(o.format), *inputs, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  try {
    PlotStability(o.plot, *inputs, result);
    std::cerr << "zefcalc: wrote " << o.plot << "\n";
    if (result.crossingFound) {
      const std::string tide = TidePlotPath(o.plot);
      char area[64];
      std::snprintf(area, sizeof area, "%.4g", result.crossArea);
      PlotTides(tide, *inputs, result.timeAxis, result.seaTide, result.bayTide,
                result.velocity,
                std::string("At the crossing area ") + area + " " +
                    study::AreaUnit(inputs->unitSystem) +
                    ": tides and inlet velocity");
      std::cerr << "zefcalc: wrote " << tide << "\n";
    }
  } catch (const PlotError& e) {
    Complain(e.what());
    return ExitFailure;
  } catch (const OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitOk;
}

}  // namespace zef::cli
