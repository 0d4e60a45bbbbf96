// The subcommands that fit a case to measurements and weigh its
// uncertainty: calibrate, fit-relation, uncertainty. Each has its options,
// their registration with the command line, and its run, which returns the
// program's exit code (report.h).
#ifndef ZEFCALC_TOOLS_ZEFCALC_STUDY_COMMANDS_H
#define ZEFCALC_TOOLS_ZEFCALC_STUDY_COMMANDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "study/models/model.h"
#include "study/models/model_registry.h"

namespace zef::cli {

struct CalibrateOptions {
  std::string casePath;
  std::vector<std::string> sets;
  std::vector<std::string> fit;
  std::vector<std::string> targets;
  const study::Model* model = &study::DefaultModel();
  std::string format = "table";
  std::string output;  // the calibrated case file
  bool allowMisfit = false;  // report and write a fit that misses a target
};

struct FitRelationOptions {
  std::string input;
  std::string units = "SI";
  double confidence = 0.95;
  std::string format = "table";
  std::string output;
  std::string casePath;  // with --format toml: the whole case, relation in
  std::string plot;
};

struct UncertaintyCommandOptions {
  std::string casePath;
  std::vector<std::string> sets;
  std::vector<std::string> dists;
  std::uint64_t samples = 10000;
  std::uint64_t seed = 1;
  std::string sampling = "lhs";
  bool sobol = false;
  unsigned bootstrap = 200;
  unsigned threads = 0;
  std::size_t chunk = 4096;
  const study::Model* model = &study::DefaultModel();
  std::string criterion = "flood";
  std::string format = "table";
  std::string output;
  std::string samplesOut;
  std::string plot;
  bool noLimit = false;
};

CLI::App* AddCalibrateCommand(CLI::App& app, CalibrateOptions& o);      // calibrate_command.cpp
int RunCalibrateCommand(const CalibrateOptions& o);
CLI::App* AddFitRelationCommand(CLI::App& app, FitRelationOptions& o);  // fit_relation_command.cpp
int RunFitRelationCommand(const FitRelationOptions& o);
CLI::App* AddUncertaintyCommand(CLI::App& app, UncertaintyCommandOptions& o);  // uncertainty_command.cpp
int RunUncertaintyCommand(const UncertaintyCommandOptions& o);

}  // namespace zef::cli

#endif
