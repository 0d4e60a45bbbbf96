/*
 * Loads a command's case and lists the files that case reads. LoadOrComplain checks the --set and
 * --plot options first, then reads standard input or the named file, and prints the errors and
 * warnings the reader collected. Its short form fills a CaseOptions and calls the long one, so
 * both follow the same path. CaseFiles needs the loaded inputs and therefore comes after a
 * successful load.
 */
#include "tools/zefcalc/commands/case_loading.h"

#include <iostream>
#include <string>
#include <filesystem>
#include <vector>

#include "study/case/case_file.h"
#include "study/case/sea_level_file.h"
#include "tools/zefcalc/commands/option_values.h"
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
  if (!PlotOptionOk(o.plot)) {
    rc = ExitBadInput;
    return std::nullopt;
  }
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::optional<study::CaseInputs> inputs =
      o.casePath == "-"
          ? study::ReadCaseStream(std::cin, CaseName(o), mode, overrides, errors, &warnings)
          : study::LoadCase(o.casePath, mode, overrides, errors, &warnings);
  for (const std::string& e : errors) Complain(e);
  for (const std::string& w : warnings) Warn(w);
  // `rc` stays as the caller set it when the case loads, even with warnings.
  if (!inputs) rc = ExitBadInput;
  return inputs;
}

std::optional<study::CaseInputs> LoadOrComplain(const std::string& casePath,
                                                const std::vector<std::string>& sets,
                                                study::Mode mode, int& rc) {
  CaseOptions o;
  // Only these two fields are filled; the rest keep their defaults, so the plot name is empty.
  o.casePath = casePath;
  o.sets = sets;
  return LoadOrComplain(o, mode, rc);
}

std::vector<RunFile> CaseFiles(const std::string& casePath,
                               const std::vector<std::string>& sets,
                               const study::CaseInputs& inputs) {
  std::vector<RunFile> files = {{"the case file", casePath}};
  if (inputs.seaLevelFile.empty()) return files;
  // Found as the case reader finds it: beside the case file, or from the
  // working directory when a --set names it.
  bool overridden = false;
  // One --set naming the key is enough, and text that does not split is passed over.
  for (const std::string& s : sets)
    if (const auto o = SplitOverride(s))
      overridden = overridden || study::KeyFromName(o->key) == study::Key::SeaLevelFile;
  // A name given in "runs/a.toml" is looked up from "runs". With a --set, or a case from standard
  // input, the base is empty.
  const std::string baseDir = overridden || casePath == "-"
                                  ? std::string()
                                  : std::filesystem::path(casePath).parent_path().string();
  files.push_back({"the sea-level file", study::ResolveCasePath(inputs.seaLevelFile, baseDir)});
  return files;
}

}  // namespace zef::cli
