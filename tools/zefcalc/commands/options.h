// The command line: the program and its subcommands, each with its options
// and help (the case file's keys and the relation sets in it from the study
// layer), their checks and messages in the tool's own words
// (option_values.h).
//
// What CLI11 would otherwise report in its words (a missing subcommand or
// case file, an unknown one, a value missing after an option) is checked
// here after parsing, or reworded (ParseCommandLine).
#ifndef ZEFCALC_TOOLS_ZEFCALC_OPTIONS_H
#define ZEFCALC_TOOLS_ZEFCALC_OPTIONS_H

#include <optional>

#include <CLI/CLI.hpp>

#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/commands/study_commands.h"

namespace zef::cli {

struct CommandLine {
  CLI::App app;
  CaseOptions section;
  CaseOptions sweep;
  BatchOptions batch;
  CLI::App* sectionCmd = nullptr;
  CLI::App* sweepCmd = nullptr;
  CLI::App* batchCmd = nullptr;
  CalibrateOptions calibrate;
  FitRelationOptions fitRelation;
  UncertaintyCommandOptions uncertainty;
  CLI::App* calibrateCmd = nullptr;
  CLI::App* fitRelationCmd = nullptr;
  CLI::App* uncertaintyCmd = nullptr;
  Subcommand system;
  Subcommand evolve;

  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
};

// ParseCommandLine - parses argv into `cl`. nullopt when a subcommand is to
// run; otherwise the exit code: 0 after --help or --version, ExitBadInput
// after a message in the tool's words.
std::optional<int> ParseCommandLine(CommandLine& cl, int argc, char** argv);

}  // namespace zef::cli

#endif
