// The three subcommands, each run on its parsed options; each returns the
// program's exit code (report.h).
#ifndef ZEFCALC_TOOLS_ZEFCALC_COMMANDS_H
#define ZEFCALC_TOOLS_ZEFCALC_COMMANDS_H

#include <functional>

#include <CLI/CLI.hpp>

#include "tools/zefcalc/commands/options.h"

namespace zef::cli {

int RunSectionCommand(const CaseOptions& o);  // section_command.cpp
int RunSweepCommand(const CaseOptions& o);    // sweep_command.cpp
int RunBatchCommand(const BatchOptions& o);   // batch_command.cpp


}  // namespace zef::cli

#endif
