// The command line: the options of each subcommand, as CLI11 fills them,
// and the reading of the --set KEY=VALUE and --format values.
#ifndef ZEFCALC_TOOLS_ZEFCALC_OPTIONS_H
#define ZEFCALC_TOOLS_ZEFCALC_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "study/case_parse.h"
#include "tools/zefcalc/output.h"

namespace zef::cli {

// section and sweep: a case file and how to write its result.
struct CaseOptions {
  std::string casePath;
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

// The subcommands, each with its options and help (the case file's keys in
// it from the key registry).
CLI::App* AddSectionCommand(CLI::App& app, CaseOptions& o);
CLI::App* AddSweepCommand(CLI::App& app, CaseOptions& o);
CLI::App* AddBatchCommand(CLI::App& app, BatchOptions& o);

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
