// zefcalc - inlet stability studies from the command line.
//
//   zefcalc section CASE.toml   one cross-section (ZefCalib)
//   zefcalc sweep CASE.toml     the area sweep and its equilibria (ZefCalc)
//   zefcalc batch CASES.csv     many sweeps, one a row, in parallel
//
// Exit codes: 0 success, 2 bad input (of any kind, also on the command
// line), 1 any other failure (a file that cannot be written, a plot error).
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/study/batch.h"
#include "tools/study/number_format.h"
#include "tools/study/run.h"
#include "tools/zefcalc/case_file.h"
#include "tools/zefcalc/output.h"
#include "tools/zefcalc/output_file.h"
#include "tools/zefcalc/plot.h"

namespace {

using namespace zef;

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitBadInput = 2;

void Complain(const std::string& message) {
  std::cerr << "zefcalc: " << message << "\n";
}

// Options shared by section and sweep.
struct CaseOptions {
  std::string casePath;
  std::vector<std::string> sets;
  std::string format = "table";
  std::string output;
  std::string plot;
};

void AddCaseOptions(CLI::App* cmd, CaseOptions& o, const char* caseHelp) {
  cmd->add_option("CASE", o.casePath, caseHelp)->required();
  cmd->add_option("--set", o.sets,
                  "Override a key of the case file, e.g. --set manningN=0.025 "
                  "(repeatable)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  cmd->add_option("--format", o.format, "Output format (default: table)")
      ->check(CLI::IsMember({"table", "json", "csv"}));
  cmd->add_option("-o,--output", o.output,
                  "Write the output to FILE instead of standard output")
      ->type_name("FILE");
}

bool ParseOverrides(const std::vector<std::string>& sets,
                    std::vector<cli::Override>& out) {
  bool ok = true;
  for (const std::string& s : sets) {
    const std::optional<cli::Override> o = cli::SplitOverride(s);
    if (!o) {
      Complain("--set " + s + ": expected KEY=VALUE");
      ok = false;
    } else {
      out.push_back(*o);
    }
  }
  return ok;
}

cli::Format FormatOf(const std::string& name) {
  if (name == "json") return cli::Format::Json;
  if (name == "csv") return cli::Format::Csv;
  return cli::Format::Table;
}

// Runs `write` on the output stream: the file if one was named, else stdout.
// A file is replaced as a whole (OutputFile) and only when `write` returns
// true and everything was written, so a failed run never leaves a half file
// nor destroys an earlier one (and the output may safely name the input).
template <typename Write>
int WithOutput(const std::string& path, Write write) {
  if (path.empty() || path == "-") {
    write(std::cout);
    std::cout.flush();
    if (!std::cout) {
      Complain(std::string("cannot write to standard output: ") + std::strerror(errno));
      return ExitFailure;
    }
    return ExitOk;
  }
  try {
    cli::OutputFile file(path);
    if (!write(file.Stream())) {
      // A write that failed is the output's fault, not the input's: name
      // the file and the system's reason.
      if (file.Stream().bad()) {
        Complain(file.Failure());
        return ExitFailure;
      }
      return ExitOk;
    }
    file.Commit();
  } catch (const cli::OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitOk;
}

// The inputs passed the checks, yet the model may still have no finite
// answer (a channel without friction or losses makes its linearised friction
// zero and the response 0/0). The results are written as computed; say so.
void WarnIfNotFinite(bool notFinite) {
  if (notFinite)
    Complain("warning: some results are not finite (NaN or infinite); "
             "the model has no finite answer for these inputs (for example "
             "when manningN, lossEntry and lossExit are all 0)");
}

template <typename Array>
bool AnyNotFinite(const Array& a, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(a[i])) return true;
  return false;
}

std::optional<study::CaseInputs> LoadOrComplain(const CaseOptions& o,
                                                study::Mode mode, int& rc) {
  std::vector<cli::Override> overrides;
  if (!ParseOverrides(o.sets, overrides)) {
    rc = ExitBadInput;
    return std::nullopt;
  }
  if (!o.plot.empty() && !cli::IsPlotPath(o.plot)) {
    Complain("--plot " + o.plot + ": the file name must end in .png or .svg");
    rc = ExitBadInput;
    return std::nullopt;
  }
  if (!o.plot.empty()) {
    // Two outputs on one file would leave only the last one written.
    std::vector<std::pair<std::string, std::string>> outputs = {{"--plot", o.plot}};
    if (mode == study::Mode::Sweep)
      outputs.emplace_back("the tide plot", cli::TidePlotPath(o.plot));
    if (!o.output.empty() && o.output != "-") outputs.emplace_back("-o", o.output);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      for (std::size_t j = i + 1; j < outputs.size(); ++j) {
        if (cli::SameOutput(outputs[i].second, outputs[j].second)) {
          Complain(outputs[j].first + " " + outputs[j].second + " and " + outputs[i].first +
                   " " + outputs[i].second + " are the same file; give each output its own");
          rc = ExitBadInput;
          return std::nullopt;
        }
      }
    }
  }
  std::vector<std::string> errors;
  std::optional<study::CaseInputs> inputs =
      cli::LoadCase(o.casePath, mode, overrides, errors);
  for (const std::string& e : errors) Complain(e);
  if (!inputs) rc = ExitBadInput;
  return inputs;
}

int RunSectionCommand(const CaseOptions& o) {
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o, study::Mode::Section, rc);
  if (!inputs) return rc;
  const study::SectionResult result = study::RunSection(*inputs);
  WarnIfNotFinite(!std::isfinite(result.ampRatio) ||
                  !std::isfinite(result.equilVel) ||
                  AnyNotFinite(result.velocity, result.velocity.size()) ||
                  AnyNotFinite(result.bayTide, result.bayTide.size()));
  rc = WithOutput(o.output, [&](std::ostream& out) {
    cli::WriteSection(out, FormatOf(o.format), *inputs, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  try {
    cli::PlotTides(o.plot, *inputs, result.timeAxis, result.seaTide,
                   result.bayTide, result.velocity,
                   "Section of area " + study::FormatShortest(inputs->area) +
                       " " + study::AreaUnit(inputs->unitSystem) +
                       ": tides and inlet velocity");
  } catch (const cli::PlotError& e) {
    Complain(e.what());
    return ExitFailure;
  } catch (const cli::OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  std::cerr << "zefcalc: wrote " << o.plot << "\n";
  return ExitOk;
}

int RunSweepCommand(const CaseOptions& o) {
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o, study::Mode::Sweep, rc);
  if (!inputs) return rc;
  const study::SweepResult result = study::RunSweep(*inputs);
  const std::size_t steps = static_cast<std::size_t>(result.steps);
  WarnIfNotFinite(AnyNotFinite(result.sweepArea, steps) ||
                  AnyNotFinite(result.peakVel, steps) ||
                  AnyNotFinite(result.equilVel, steps) ||
                  (result.crossingFound && !std::isfinite(result.ampRatio)));
  rc = WithOutput(o.output, [&](std::ostream& out) {
    cli::WriteSweep(out, FormatOf(o.format), *inputs, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  try {
    cli::PlotStability(o.plot, *inputs, result);
    std::cerr << "zefcalc: wrote " << o.plot << "\n";
    if (result.crossingFound) {
      const std::string tide = cli::TidePlotPath(o.plot);
      char area[64];
      std::snprintf(area, sizeof area, "%.4g", result.crossArea);
      cli::PlotTides(tide, *inputs, result.timeAxis, result.seaTide,
                     result.bayTide, result.velocity,
                     std::string("At the crossing area ") + area + " " +
                         study::AreaUnit(inputs->unitSystem) +
                         ": tides and inlet velocity");
      std::cerr << "zefcalc: wrote " << tide << "\n";
    }
  } catch (const cli::PlotError& e) {
    Complain(e.what());
    return ExitFailure;
  } catch (const cli::OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitOk;
}

struct BatchOptions {
  std::string input;
  std::string output;
  unsigned threads = 0;
  std::size_t chunk = 4096;
  std::vector<std::string> sets;
};

// A progress line on a terminal: rows done and, for a regular file, the
// share of it read.
class Progress {
 public:
  Progress(bool enabled, std::uint64_t totalBytes)
      : enabled_(enabled), total_(totalBytes) {}
  void Update(std::uint64_t rows, std::uint64_t bytes) {
    if (!enabled_) return;
    if (total_ > 0) {
      const double share = std::min(1.0, static_cast<double>(bytes) /
                                             static_cast<double>(total_));
      const int width = 30;
      const int filled = static_cast<int>(share * width);
      std::fprintf(stderr, "\r[%s%s] %3d%%  %llu rows",
                   std::string(static_cast<std::size_t>(filled), '#').c_str(),
                   std::string(static_cast<std::size_t>(width - filled), '.').c_str(),
                   static_cast<int>(share * 100.0),
                   static_cast<unsigned long long>(rows));
    } else {
      std::fprintf(stderr, "\r%llu rows", static_cast<unsigned long long>(rows));
    }
    std::fflush(stderr);
    shown_ = true;
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\n");
  }

 private:
  bool enabled_;
  std::uint64_t total_;
  bool shown_ = false;
};

int RunBatchCommand(const BatchOptions& o) {
  std::vector<cli::Override> overrides;
  if (!ParseOverrides(o.sets, overrides)) return ExitBadInput;
  study::CsvBatchOptions options;
  options.threads = o.threads;
  options.chunkRows = o.chunk;
  for (const cli::Override& s : overrides)
    options.overrides.emplace_back(s.key, s.value);

  std::unique_ptr<std::ifstream> file;
  std::istream* in = &std::cin;
  std::uint64_t totalBytes = 0;
  const std::string name = o.input == "-" ? "standard input" : o.input;
  if (o.input != "-") {
    file = std::make_unique<std::ifstream>();
    std::string problem;
    if (!cli::OpenInputFile(o.input, *file, problem)) {
      Complain(o.input + ": cannot read the batch file: " + problem);
      return ExitBadInput;
    }
    file->seekg(0, std::ios::end);
    const std::streamoff size = file->tellg();
    file->seekg(0, std::ios::beg);
    if (size > 0) totalBytes = static_cast<std::uint64_t>(size);
    file->clear();
    in = file.get();
  }
  Progress progress(isatty(STDERR_FILENO) == 1, totalBytes);
  options.progress = [&](std::uint64_t rows, std::uint64_t bytes) {
    progress.Update(rows, bytes);
  };

  study::CsvBatchStats stats;
  bool badInput = false, failed = false;
  const int rc = WithOutput(o.output, [&](std::ostream& out) {
    try {
      stats = study::RunCsvBatch(*in, out, options);
    } catch (const study::BatchInputError& e) {
      progress.Finish();
      Complain(name + ": " + e.what());
      badInput = true;
    } catch (const std::exception& e) {
      progress.Finish();
      failed = true;
      if (out.bad()) return false;  // WithOutput names the output file
      Complain(name + ": " + e.what());
    }
    return !badInput && !failed;
  });
  progress.Finish();
  if (badInput) return ExitBadInput;
  if (failed) return ExitFailure;
  if (rc != ExitOk) return rc;
  std::cerr << "zefcalc: " << stats.rows << " rows, "
            << stats.rows - stats.badRows << " computed ("
            << stats.noCrossing << " without a crossing), " << stats.badRows
            << " with bad input\n";
  return stats.badRows > 0 ? ExitBadInput : ExitOk;
}


int Run(int argc, char** argv) {
  CLI::App app{
      "zefcalc - stability of a tidal inlet: evaluate a cross-section, sweep "
      "the inlet area for the stability diagram and its equilibria, or run "
      "many cases from a CSV file.\n"
      "Exit codes: 0 success, 2 bad input, 1 other failure."};
  app.require_subcommand(1);

  CaseOptions section;
  CLI::App* sectionCmd = app.add_subcommand(
      "section", "Evaluate one inlet cross-section of a given area");
  AddCaseOptions(sectionCmd, section,
                 "Case file (TOML) with tideAmp, tideAmp2, area, bayArea, "
                 "lossEntry, lossExit, channelLength, manningN, period, "
                 "perimeter, unitSystem, relationSet");
  sectionCmd->add_option("--plot", section.plot,
                         "Plot the sea tide, bay tide and inlet velocity over "
                         "48 hours into FILE (.png or .svg)")
      ->type_name("FILE");

  CaseOptions sweep;
  CLI::App* sweepCmd = app.add_subcommand(
      "sweep",
      "Sweep the inlet area: stability curves, the library's crossing and "
      "every equilibrium, stable or unstable");
  AddCaseOptions(sweepCmd, sweep,
                 "Case file (TOML) with tideAmp, tideAmp2, areaScale, "
                 "bayArea, lossEntry, lossExit, channelLength, manningN, "
                 "period, perimeter, unitSystem, relationSet");
  sweepCmd->add_option("--plot", sweep.plot,
                       "Plot the stability diagram into FILE (.png or .svg); "
                       "the tides at the crossing go to FILE-tide.png/.svg")
      ->type_name("FILE");

  BatchOptions batch;
  CLI::App* batchCmd = app.add_subcommand(
      "batch",
      "Run many sweeps from a CSV file (one case a row, inputs named in the "
      "header row); writes every row back with steps, crossArea, crossVel, "
      "ampRatio and status. Exits with 2 when any row has bad input.");
  batchCmd->add_option("CASES", batch.input, "Input CSV file ('-' for stdin)")
      ->required();
  batchCmd->add_option("-o,--output", batch.output,
                       "Output CSV file (default: standard output)")
      ->type_name("FILE");
  batchCmd->add_option("--threads", batch.threads,
                       "Worker threads (default: every core)")
      ->check(CLI::Range(1u, 1024u));
  batchCmd->add_option("--chunk", batch.chunk,
                       "Rows read and computed at a time (default: 4096)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 20));
  batchCmd->add_option("--set", batch.sets,
                       "A value for every row: supplies a missing column or "
                       "overrides one (repeatable)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);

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
    return Run(argc, argv);
  } catch (...) {
    std::fputs("zefcalc: internal error\n", stderr);
    return ExitFailure;
  }
}
