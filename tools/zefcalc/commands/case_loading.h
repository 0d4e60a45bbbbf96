// The case of a section or sweep command: its file and --set options read
// through the study layer's case reader, every problem said on standard
// error.
#ifndef ZEFCALC_TOOLS_ZEFCALC_CASE_LOADING_H
#define ZEFCALC_TOOLS_ZEFCALC_CASE_LOADING_H

#include <optional>
#include <string>

#include "study/case/case_inputs.h"
#include "study/case/keys.h"
#include "tools/zefcalc/commands/options.h"

namespace zef::cli {

// LoadOrComplain - the checked case, or nullopt with `rc` set to
// ExitBadInput after every message (a --set that is not KEY=VALUE, a --plot
// name that is neither .png nor .svg, the case file's problems); the case
// file "-" is standard input. Warnings about the case are said too.
std::optional<study::CaseInputs> LoadOrComplain(const CaseOptions& o,
                                                study::Mode mode, int& rc);

// CaseName - the case file as messages name it: its path, or "standard
// input" for "-".
std::string CaseName(const CaseOptions& o);

}  // namespace zef::cli

#endif
