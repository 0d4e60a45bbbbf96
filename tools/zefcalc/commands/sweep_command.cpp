// zefcalc sweep: the area sweep (ZefCalc, or the nonlinear model's, or
// both) with every equilibrium, written in the chosen format, and the
// stability diagram and the tides at the crossing plotted on request.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "study/case/case_warnings.h"
#include "study/case/keys.h"
#include "study/runs/reading.h"
#include "tools/zefcalc/commands/case_loading.h"
#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/commands/model_runs.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output.h"
#include "tools/zefcalc/output/output_models.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/plot/plot.h"
#include "tools/zefcalc/output/report.h"

namespace zef::cli {

int RunSweepCommand(const CaseOptions& o) {
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o, study::Mode::Sweep, rc);
  if (!inputs) return rc;
  if (!OutputsAllowed(CaseFiles(o.casePath, o.sets, *inputs),
                      {{"-o", o.output},
                       {"--plot", o.plot},
                       {"the tide plot", o.plot.empty() ? "" : TidePlotPath(o.plot)}}))
    return ExitBadInput;
  // One result per model of --model (the linear model's alone by default).
  const std::optional<std::vector<study::SweepResult>> results = RunSweeps(o, *inputs, rc);
  if (!results) return rc;
  const study::SweepResult& result = results->front();
  // Each model's reading says what decides its answer (the library's
  // conventions) and the front one's, as the results' trial areas are
  // shared, a perimeter too short for them, last; the verdict itself is
  // written with the results. These warnings ask for no further sweep.
  const std::string perimeter = study::KeyName(study::Key::Perimeter) + std::string(": ");
  std::vector<std::string> conventions, shortPerimeter;
  for (const study::SweepResult& r : *results)
    for (const std::string& w : study::ReadResult(*inputs, r, {false, false}).warnings)
      if (w.rfind(perimeter, 0) != 0)
        conventions.push_back(w);
      else if (&r == &result)
        shortPerimeter.push_back(w);
  for (const std::string& w : conventions) Warn(CaseName(o) + ": " + w);
  for (const std::string& w : shortPerimeter) Warn(CaseName(o) + ": " + w);
  rc = WithOutput(o.output, [&](std::ostream& out) {
    if (results->size() > 1)
      WriteSweeps(out, FormatOf(o.format), *inputs, *results);
    else
      WriteSweep(out, FormatOf(o.format), *inputs, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  return WritePlots([&] {
    PlotStability(o.plot, *inputs, *results);
    SayWritten(o.plot);
    if (result.crossingFound || results->back().crossingFound) {
      const std::string tide = TidePlotPath(o.plot);
      PlotTides(tide, *inputs, result.timeAxis, CrossingSeaTide(*results),
                TideCurvesOf(*results), CrossingTitle(*inputs, *results));
      SayWritten(tide);
    }
  });
}

}  // namespace zef::cli
