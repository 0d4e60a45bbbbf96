// The case of a section or sweep command: its file and --set options read
// through the study layer's case reader, every problem said on standard
// error.
#ifndef ZEFCALC_TOOLS_ZEFCALC_CASE_LOADING_H
#define ZEFCALC_TOOLS_ZEFCALC_CASE_LOADING_H

#include <optional>
#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/case/keys.h"
#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/output/output_policy.h"

namespace zef::cli {

// LoadOrComplain - the checked case, or nullopt with `rc` set to
// ExitBadInput after every message (a --set that is not KEY=VALUE, a --plot
// name that is neither .png nor .svg, the case file's problems); the case
// file "-" is standard input. Warnings about the case are said too. Which
// files the run may write is the command's check next (CaseFiles).
std::optional<study::CaseInputs> LoadOrComplain(const CaseOptions& o,
                                                study::Mode mode, int& rc);
// The same for a command with no --plot of a case: its case file and --set
// options alone.
std::optional<study::CaseInputs> LoadOrComplain(const std::string& casePath,
                                                const std::vector<std::string>& sets,
                                                study::Mode mode, int& rc);

// CaseFiles - the files a case reads, for the output policy
// (output_policy.h): the case file at `casePath` and, when the case names
// one, its sea-level file, found as the case reader finds it (`sets` are the
// --set options).
std::vector<RunFile> CaseFiles(const std::string& casePath,
                               const std::vector<std::string>& sets,
                               const study::CaseInputs& inputs);

// CaseName - the case file as messages name it: its path, or "standard
// input" for "-".
std::string CaseName(const CaseOptions& o);

}  // namespace zef::cli

#endif
