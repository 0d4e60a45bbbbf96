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

// AddModelOption - --model on `cmd` into `model`, with its help and its
// check (ParseModels; a list refused where `use` takes one model).
void AddModelOption(CLI::App* cmd, std::string& model, ModelUse use);

// A model of a --model value and the name it goes by in the output.
struct ModelChoice {
  std::string name;
  const study::Model* model;
};

// ParseModels - the models of a --model value, in its order ("both" as
// linear then nonlinear), each with its registered name; empty with the
// reason in `problem` for a name that is no model, an empty list or a model
// named twice.
std::vector<ModelChoice> ParseModels(const std::string& text, std::string& problem);

// ModelsOf / FirstModelOf - ParseModels of a value that passed the
// option's check (the linear model for one that did not).
std::vector<const study::Model*> ModelsOf(const std::string& text);
ModelChoice FirstModelOf(const std::string& text);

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
