// zefcalc section: one cross-section (ZefCalib), written in the chosen
// format, and its tides plotted on request.
#include <iostream>
#include <optional>
#include <string>

#include "study/finite_answer.h"
#include "study/number_format.h"
#include "study/run.h"
#include "tools/zefcalc/case_loading.h"
#include "tools/zefcalc/commands.h"
#include "tools/zefcalc/output_file.h"
#include "tools/zefcalc/plot.h"
#include "tools/zefcalc/report.h"

namespace zef::cli {

// Loads, computes, checks, writes and then plots; the first step that fails decides the exit code.
int RunSectionCommand(const CaseOptions& o) {
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o, study::Mode::Section, rc);
  if (!inputs) return rc;
  const study::SectionResult result = study::RunSection(*inputs);
  // Checked before WithOutput, so results that are not finite are refused as bad input and never
  // written.
  if (const std::string why = study::SectionNotFinite(*inputs, result); !why.empty()) {
    Complain(CaseName(o) + ": " + why);
    return ExitBadInput;
  }
  rc = WithOutput(o.output, [&](std::ostream& out) {
    WriteSection(out, FormatOf(o.format), *inputs, result);
    return true;
  });
  // An empty plot path means no plot was asked for. The plot comes after the results, so a plot
  // that fails below returns ExitFailure although the results are already written.
  if (rc != ExitOk || o.plot.empty()) return rc;
  try {
    PlotTides(o.plot, *inputs, result.timeAxis, result.seaTide, result.bayTide,
              result.velocity,
              "Section of area " + study::FormatShortest(inputs->area) + " " +
                  study::AreaUnit(inputs->unitSystem) +
                  ": tides and inlet velocity");
  } catch (const PlotError& e) {
    Complain(e.what());
    return ExitFailure;
  } catch (const OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  // Reached only when PlotTides has returned without throwing.
  std::cerr << "zefcalc: wrote " << o.plot << "\n";
  return ExitOk;
}

}  // namespace zef::cli
