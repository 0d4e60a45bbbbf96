// The command line: the options of each subcommand, as CLI11 fills them,
// their checks and messages in the tool's own words, and the reading of the
// --set KEY=VALUE and --format values.
//
// Every option that takes a value from a fixed set or range gets its check
// from OneOf or IntegerFrom, so that each refusal reads the same way:
//   zefcalc: --threads: expected an integer from 1 to 1024, got "abc"
// What CLI11 would otherwise report in its words (a missing subcommand or
// case file, an unknown one, a value missing after an option) is checked
// here after parsing, or reworded (ParseCommandLine).
#ifndef ZEFCALC_TOOLS_ZEFCALC_OPTIONS_H
#define ZEFCALC_TOOLS_ZEFCALC_OPTIONS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "study/case/case_parse.h"
#include "tools/zefcalc/output/output.h"
#include "tools/zefcalc/commands/study_commands.h"

namespace zef::cli {

// section and sweep: a case file and how to write its result.
struct CaseOptions {
  std::string casePath;  // "-" for standard input
  std::vector<std::string> sets;
  std::string format = "table";
  std::string output;
  std::string plot;
  std::string model = "linear";     // linear, nonlinear or both
  std::string criterion = "flood";  // sweep: flood, ebb or max
};

// batch: a CSV file of cases.
struct BatchOptions {
  std::string input;
  std::string output;
  unsigned threads = 0;
  std::size_t chunk = 4096;
  std::vector<std::string> sets;
  std::string model;                // linear or nonlinear; "" for a model column
  std::string criterion = "flood";
};

// The whole command line: the program and its subcommands, each with its
// options and help (the case file's keys and the relation sets in it from
// the study layer).
// A subcommand that keeps its options itself: registered on the program,
// run once parsed.
struct Subcommand {
  CLI::App* app = nullptr;
  std::function<int()> run;
};
Subcommand AddSystemCommand(CLI::App& app);  // system_command.cpp
Subcommand AddEvolveCommand(CLI::App& app);  // evolve_command.cpp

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

// The checks of option values, with the tool's messages.
CLI::Validator OneOf(std::initializer_list<const char*> choices);  // expected a, b or c, got "x"
CLI::Validator IntegerFrom(std::uint64_t lowest, std::uint64_t highest);

// SplitOverride - "KEY=VALUE" split, blanks around either part dropped;
// nullopt when there is no '=' or the key is empty.
std::optional<study::KeyOverride> SplitOverride(const std::string& text);

// ParseOverrides - every --set value split; false after complaining about
// each one that is not KEY=VALUE.
bool ParseOverrides(const std::vector<std::string>& sets,
                    std::vector<study::KeyOverride>& out);

// The --format value (already one of table, json, csv).
Format FormatOf(const std::string& name);

}  // namespace zef::cli

#endif
