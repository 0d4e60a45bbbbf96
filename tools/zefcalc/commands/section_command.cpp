// zefcalc section: one cross-section (ZefCalib, or the nonlinear model, or
// both), written in the chosen format, and its tides plotted on request.
#include <iostream>
#include <optional>
#include <string>

#include "study/case/number_format.h"
#include "study/models/model_registry.h"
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

int RunSectionCommand(const CaseOptions& o) {
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o, study::Mode::Section, rc);
  if (!inputs) return rc;
  if (!OutputsAllowed(CaseFiles(o.casePath, o.sets, *inputs),
                      {{"-o", o.output}, {"--plot", o.plot}}))
    return ExitBadInput;
  // One result per model of --model (the linear model's alone by default).
  const std::optional<std::vector<study::SectionResult>> results = RunSections(o, *inputs, rc);
  if (!results) return rc;
  const study::SectionResult& result = results->front();
  rc = WithOutput(o.output, [&](std::ostream& out) {
    if (results->size() > 1)
      WriteSections(out, FormatOf(o.format), *inputs, *results);
    else
      WriteSection(out, FormatOf(o.format), *inputs, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  return WritePlots([&] {
    PlotTides(o.plot, *inputs, result.timeAxis, result.seaTide, TideCurvesOf(*results),
              "Section of area " + study::FormatShortest(inputs->area) + " " +
                  study::AreaUnit(inputs->unitSystem) +
                  (results->size() == 1 ? study::OfModel(result.model, ", ") : "") +
                  ": tides and inlet velocity");
    SayWritten(o.plot);
  });
}

}  // namespace zef::cli
