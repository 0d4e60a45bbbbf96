// The subcommands that run a case file or a batch of cases (section, sweep,
// batch) and system: the options of each, as CLI11 fills them, and its run,
// which returns the program's exit code (report.h). The study subcommands
// are in study_commands.h; the whole command line in options.h.
#ifndef ZEFCALC_TOOLS_ZEFCALC_COMMANDS_H
#define ZEFCALC_TOOLS_ZEFCALC_COMMANDS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "study/models/model.h"
#include "study/models/model_registry.h"

namespace zef::cli {

// section and sweep: a case file and how to write its result.
struct CaseOptions {
  std::string casePath;  // "-" for standard input
  std::vector<std::string> sets;
  std::string format = "table";
  std::string output;
  std::string plot;
  // The models of --model, in its order (model_option.h).
  std::vector<const study::Model*> models = {&study::DefaultModel()};
  std::string criterion = "flood";  // sweep: flood, ebb or max
};

// batch: a CSV file of cases.
struct BatchOptions {
  std::string input;
  std::string output;
  unsigned threads = 0;
  std::size_t chunk = 4096;
  std::vector<std::string> sets;
  const study::Model* model = nullptr;  // one model; nullptr for a model column
  std::string criterion = "flood";
};

int RunSectionCommand(const CaseOptions& o);  // section_command.cpp
int RunSweepCommand(const CaseOptions& o);    // sweep_command.cpp
int RunBatchCommand(const BatchOptions& o);   // batch_command.cpp

// A subcommand that keeps its options itself: registered on the program,
// run once parsed.
struct Subcommand {
  CLI::App* app = nullptr;
  std::function<int()> run;
};
Subcommand AddSystemCommand(CLI::App& app);  // system_command.cpp
Subcommand AddEvolveCommand(CLI::App& app);  // evolve_command.cpp

}  // namespace zef::cli

#endif
