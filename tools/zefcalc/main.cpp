// zefcalc - inlet stability studies from the command line.
//
//   zefcalc section CASE.toml        one cross-section (ZefCalib)
//   zefcalc sweep CASE.toml          the area sweep and its equilibria (ZefCalc)
//   zefcalc batch CASES.csv          many sweeps, one a row, in parallel
//   zefcalc calibrate CASE.toml      inputs fitted to measured quantities
//   zefcalc fit-relation INLETS.csv  the area-prism relation of a survey
//   zefcalc uncertainty CASE.toml    how sure the stability verdict is
//   zefcalc system SYSTEM.toml       several inlets: equilibria, flow diagram
//   zefcalc evolve CASE.toml         the inlet's area through time
//   zefcalc --version
//
// Exit codes: 0 success, 2 bad input (of any kind, also on the command
// line, inputs that pass their checks but leave the model without a finite
// answer, and an output that would replace an input of the run or another
// output: output/output_policy.h), 1 any other failure (a file that cannot
// be written, a plot error).
//
// The tool holds the command line, its output formats and its plots; the
// cases, their checks, the runs and the batch are the study layer's.
#include <cstdio>
#include <exception>
#include <optional>

#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/commands/options.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/report.h"
#include "tools/zefcalc/commands/study_commands.h"

namespace {

using namespace zef::cli;

int Run(int argc, char** argv) {
  CommandLine cl;
  if (const std::optional<int> rc = ParseCommandLine(cl, argc, argv)) return *rc;
  try {
    if (cl.sectionCmd->parsed()) return RunSectionCommand(cl.section);
    if (cl.sweepCmd->parsed()) return RunSweepCommand(cl.sweep);
    if (cl.batchCmd->parsed()) return RunBatchCommand(cl.batch);
    if (cl.calibrateCmd->parsed()) return RunCalibrateCommand(cl.calibrate);
    if (cl.fitRelationCmd->parsed()) return RunFitRelationCommand(cl.fitRelation);
    if (cl.uncertaintyCmd->parsed()) return RunUncertaintyCommand(cl.uncertainty);
    if (cl.system.app->parsed()) return cl.system.run();
    if (cl.evolve.app->parsed()) return cl.evolve.run();
  } catch (const std::exception& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  zef::cli::InstallInterruptCleanup();
  try {
    // A run writes all of its output files or none: a failed one (exit 1)
    // leaves every earlier file as it was. Rows of a batch with bad input
    // (exit 2) are reported in its output, which is written.
    RunOutputs outputs;
    const int rc = Run(argc, argv);
    if (rc == ExitFailure) {
      std::string paths;
      for (const std::string& p : outputs.Paths()) paths += (paths.empty() ? "" : ", ") + p;
      if (!paths.empty()) Complain("the run failed, so none of its output files was written (" + paths + ")");
      return rc;
    }
    try {
      outputs.Commit();
    } catch (const OutputFileError& e) {
      Complain(e.what());
      return ExitFailure;
    }
    return rc;
  } catch (...) {
    std::fputs("zefcalc: internal error\n", stderr);
    return ExitFailure;
  }
}
