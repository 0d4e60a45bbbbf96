// zefcalc sweep: the area sweep (ZefCalc) with every equilibrium, written in
// the chosen format, and the stability diagram and the tides at the
// crossing plotted on request.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "study/finite_answer.h"
#include "study/run.h"
#include "tools/zefcalc/case_loading.h"
#include "tools/zefcalc/commands.h"
#include "tools/zefcalc/output_file.h"
#include "tools/zefcalc/plot.h"
#include "tools/zefcalc/report.h"

namespace zef::cli {

// Follows the same steps as the section command, with up to two plots at the end.
int RunSweepCommand(const CaseOptions& o) {
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o, study::Mode::Sweep, rc);
  if (!inputs) return rc;
  const study::SweepResult result = study::RunSweep(*inputs);
  // This test comes before any output, so a refused sweep writes no results and draws no diagram.
  if (const std::string why = study::SweepNotFinite(*inputs, result); !why.empty()) {
    Complain(CaseName(o) + ": " + why);
    return ExitBadInput;
  }
  rc = WithOutput(o.output, [&](std::ostream& out) {
    WriteSweep(out, FormatOf(o.format), *inputs, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  try {
    PlotStability(o.plot, *inputs, result);
    // Reported before the second plot starts, so if the tides then fail, the user still learns
    // that the diagram was written, though the command returns ExitFailure.
    std::cerr << "zefcalc: wrote " << o.plot << "\n";
    // The tides belong to the crossing area; a sweep without a crossing gets the diagram alone and
    // still ends with ExitOk.
    if (result.crossingFound) {
      const std::string tide = TidePlotPath(o.plot);
      char area[64];
      // Four significant digits keep the title short: 1234.56 becomes "1235", and 123456 becomes
      // "1.235e+05".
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
