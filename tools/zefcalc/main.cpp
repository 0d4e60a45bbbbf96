// zefcalc - inlet stability studies from the command line.
//
//   zefcalc section CASE.toml   one cross-section (ZefCalib)
//   zefcalc sweep CASE.toml     the area sweep and its equilibria (ZefCalc)
//   zefcalc batch CASES.csv     many sweeps, one a row, in parallel
//   zefcalc system SYSTEM.toml  several inlets: equilibria, flow diagram
//
// Exit codes: 0 success, 2 bad input (of any kind, also on the command
// line), 1 any other failure (a file that cannot be written, a plot error).
//
// The tool holds the command line, its output formats and its plots; the
// cases, their checks, the runs and the batch are the study layer's.
#include <cstdio>
#include <exception>

#include <CLI/CLI.hpp>

#include "tools/zefcalc/commands.h"
#include "tools/zefcalc/options.h"
#include "tools/zefcalc/report.h"

namespace {

using namespace zef::cli;

int Run(int argc, char** argv) {
  CLI::App app{
      "zefcalc - stability of a tidal inlet: evaluate a cross-section, sweep "
      "the inlet area for the stability diagram and its equilibria, or run "
      "many cases from a CSV file.\n"
      "Exit codes: 0 success, 2 bad input, 1 other failure."};
  app.require_subcommand(1);

  CaseOptions section;
  CaseOptions sweep;
  BatchOptions batch;
  CLI::App* sectionCmd = AddSectionCommand(app, section);
  CLI::App* sweepCmd = AddSweepCommand(app, sweep);
  CLI::App* batchCmd = AddBatchCommand(app, batch);
  const Subcommand systemCmd = AddSystemCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return ExitBadInput;
  }

  try {
    if (sectionCmd->parsed()) return RunSectionCommand(section);
    if (sweepCmd->parsed()) return RunSweepCommand(sweep);
    if (batchCmd->parsed()) return RunBatchCommand(batch);
    if (systemCmd.app->parsed()) return systemCmd.run();
  } catch (const std::exception& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (...) {
    std::fputs("zefcalc: internal error\n", stderr);
    return ExitFailure;
  }
}
