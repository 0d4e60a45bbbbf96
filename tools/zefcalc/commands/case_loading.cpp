#include "tools/zefcalc/commands/case_loading.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "study/case/case_file.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/plot/plot.h"
#include "tools/zefcalc/output/report.h"

namespace zef::cli {

std::string CaseName(const CaseOptions& o) {
  return o.casePath == "-" ? "standard input" : o.casePath;
}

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
  if (!o.plot.empty()) {
    // Two outputs on one file would leave only the last one written.
    std::vector<std::pair<std::string, std::string>> outputs = {{"--plot", o.plot}};
    if (mode == study::Mode::Sweep)
      outputs.emplace_back("the tide plot", TidePlotPath(o.plot));
    if (!o.output.empty() && o.output != "-") outputs.emplace_back("-o", o.output);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      for (std::size_t j = i + 1; j < outputs.size(); ++j) {
        if (SameOutput(outputs[i].second, outputs[j].second)) {
          Complain(outputs[j].first + " " + outputs[j].second + " and " + outputs[i].first +
                   " " + outputs[i].second + " are the same file; give each output its own");
          rc = ExitBadInput;
          return std::nullopt;
        }
      }
    }
  }
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::optional<study::CaseInputs> inputs =
      o.casePath == "-"
          ? study::ReadCaseStream(std::cin, CaseName(o), mode, overrides, errors, &warnings)
          : study::LoadCase(o.casePath, mode, overrides, errors, &warnings);
  for (const std::string& e : errors) Complain(e);
  for (const std::string& w : warnings) Warn(w);
  if (!inputs) rc = ExitBadInput;
  return inputs;
}

}  // namespace zef::cli
