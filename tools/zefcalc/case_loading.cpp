/*
 * Checks the --set options and the plot name before it reads the case, so a bad option ends the
 * load without messages about the file.
 */
#include "tools/zefcalc/case_loading.h"

#include <string>
#include <vector>

#include "study/case_file.h"
#include "tools/zefcalc/plot.h"
#include "tools/zefcalc/report.h"

namespace zef::cli {

std::optional<study::CaseInputs> LoadOrComplain(const CaseOptions& o,
                                                study::Mode mode, int& rc) {
  std::vector<study::KeyOverride> overrides;
  if (!ParseOverrides(o.sets, overrides)) {
    rc = ExitBadInput;
    return std::nullopt;
  }
  if (!o.plot.empty() && !IsPlotPath(o.plot)) {
    Complain("--plot " + o.plot + ": the file name must end in .png or .svg");
    rc = ExitBadInput;
    return std::nullopt;
  }
  std::vector<std::string> errors;
  std::optional<study::CaseInputs> inputs =
      study::LoadCase(o.casePath, mode, overrides, errors);
  for (const std::string& e : errors) Complain(e);
  // `rc` is written only on failure; the caller has to give it a starting value.
  if (!inputs) rc = ExitBadInput;
  return inputs;
}

}  // namespace zef::cli
