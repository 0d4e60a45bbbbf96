// The one --model option of every subcommand that runs a model, and the
// --criterion and --threads options beside it.
//
// --model takes a model's name or a comma-separated list of them
// (linear,harmonic,nonlinear; "both" stands for linear,nonlinear), read by
// the study's registry (ParseModelList in study/models/model_registry.h).
// section and sweep run each model of the list and put them side by side;
// batch, calibrate and uncertainty run one model and refuse a list.
#ifndef ZEFCALC_TOOLS_ZEFCALC_MODEL_OPTION_H
#define ZEFCALC_TOOLS_ZEFCALC_MODEL_OPTION_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "study/models/criterion.h"
#include "study/models/model.h"

namespace zef::cli {

// How a subcommand uses --model.
enum class ModelUse {
  SideBySide,  // section, sweep: every model of the list
  One,         // calibrate, uncertainty, evolve: one model, linear by default
  EveryRow,    // batch: one model for every row, else a 'model' column
};

// AddModelOption - --model on `cmd`, parsed once by the registry
// (ParseModelList) into what the command runs: `models`, every model of the
// list in its order, for SideBySide; `model` for One and EveryRow, which
// refuse a list. A value the registry refuses is a usage error of the
// option, said as CLI11 says a failed check. Left as they are when --model
// is not given: the default model, or nullptr (a model column) for batch.
void AddModelOption(CLI::App* cmd, std::vector<const study::Model*>& models);
void AddModelOption(CLI::App* cmd, const study::Model*& model, ModelUse use);

// --criterion flood|ebb|max, and its value (already one of the three).
// Every command that finds equilibria takes it from here.
void AddCriterionOption(CLI::App* cmd, std::string& criterion);

// --threads N, 1 to 1024 (0, every core, when not given): the worker
// threads of `what` ("rows", "samples", ...), for every command that runs
// on several.
void AddThreadsOption(CLI::App* cmd, unsigned& threads);
study::Criterion CriterionOf(const std::string& name);

// The nonlinear model's keys for a subcommand's help: "; with --model
// nonlinear also riverFlow, ...".
std::string NonlinearKeysHelp();

}  // namespace zef::cli

#endif
