// zefcalc uncertainty: the inputs of a sweep case as distributions, each
// sample swept on all cores (study/uncertainty/uncertainty.h); the probability of a
// stable equilibrium, the quantiles of the stable area and velocity, Sobol
// indices on request, every sample to CSV on request, with a progress bar
// on a terminal and plots of the result.
#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "study/case/csv.h"
#include "study/case/number_format.h"
#include "study/case/run_cost.h"
#include "study/uncertainty/study_json.h"
#include "study/uncertainty/uncertainty.h"
#include "study/uncertainty/joint_normal.h"
#include "tools/zefcalc/commands/case_loading.h"
#include "tools/zefcalc/commands/model_option.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/progress.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/plot/plot.h"
#include "tools/zefcalc/output/report.h"
#include "tools/zefcalc/commands/study_commands.h"
#include "tools/zefcalc/plot/study_plots.h"

namespace zef::cli {

namespace {

std::string Round(double v, int digits = 6) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// Text that already fills the column still gets one space after it, so neighbouring columns never
// run together; the rest of that line just shifts right. The width counts bytes, not displayed
// characters.
std::string Pad(const std::string& s, std::size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}
// The mirror of Pad for numbers: the guaranteed space goes in front, because the column before it
// ends flush with its last digit.
std::string PadLeft(const std::string& s, std::size_t width) {
  return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

void WriteTable(std::ostream& out, const std::string& origin, const std::string& model,
                const study::CaseInputs& c, const std::vector<study::UncertainInput>& in,
                const study::UncertaintyOptions& o, const study::UncertaintyResult& r) {
  const std::string a = study::AreaUnit(c.unitSystem), v = study::VelocityUnit(c.unitSystem);
  out << "Uncertainty of the stability verdict: " << origin << " (" << model << " model)\n";
  out << "  " << r.samples << " samples, "
      << (o.sampling == study::Sampling::LatinHypercube ? "Latin hypercube" : "Monte Carlo")
      << ", seed " << o.seed << "\n";
  for (const study::UncertainInput& u : in) {
    out << "  " << Pad(u.Name(), 15) << u.distribution.Text();
    if (u.joint) out << "  (its marginal; drawn jointly: " << u.joint->Text() << ")";
    out << "\n";
  }
  if (o.criterion != study::Criterion::Flood)
    out << "  criterion: the " << study::CriterionLabel(o.criterion) << "\n";
  const std::uint64_t valid = r.samples - r.refused - r.unresolved;
  out << "\nProbability of a stable equilibrium      " << Round(r.probabilityStable, 4) << "  ("
      << r.stableSamples << " of " << valid << " samples";
  if (r.refused > 0) out << "; " << r.refused << " with inputs out of range left out";
  if (r.unresolved > 0)
    out << "; " << r.unresolved << " whose sweep's samples cannot show the curves left out";
  out << ")\n";
  out << "Probability the last crossing is stable  " << Round(r.probabilityLastCrossingStable, 4)
      << "  (" << r.lastCrossingStableSamples << " of " << valid << " samples)\n";
  out << "  (a stable equilibrium: the peak velocity falls through the equilibrium velocity\n"
         "   there, so an inlet opened near it settles at it; the largest one is the stable\n"
         "   area; the last crossing is the library's, nearest the end of the sweep)\n";
  if (r.unresolved > 0)
    out << "  " << r.unresolved << " of " << (r.samples - r.refused)
        << " samples have no verdict: their sweep's samples cannot show the curves (as\n"
           "   `zefcalc sweep` reads them); sweep with a smaller areaScale\n";
  if (r.unconverged > 0)
    out << "  " << r.unconverged << " of " << (r.samples - r.refused)
        << " samples did not converge at every sweep step: their figures are less accurate\n";
  out << "The case itself: ";
  if (!r.deterministicResolved)
    out << r.deterministicVerdict << "\n";
  else if (r.deterministicStable)
    out << "stable area " << Round(r.deterministicArea) << " " << a << ", velocity "
        << Round(r.deterministicVelocity) << " " << v << "\n";
  else
    out << "no stable area\n";
  if (!r.deterministicRiver.empty()) out << "  River: " << r.deterministicRiver << ".\n";
  for (const std::string& note : r.deterministicNotes) out << "  Note: " << note << ".\n";
  out << "\n  " << Pad("quantiles", 22);
  for (double level : study::QuantileSet::Levels) out << PadLeft(Round(100 * level, 3) + " %", 12);
  out << "\n  " << Pad("stable area [" + a + "]", 22);
  for (double q : r.stableArea.values) out << PadLeft(Round(q), 12);
  out << "\n  " << Pad("velocity [" + v + "]", 22);
  for (double q : r.stableVelocity.values) out << PadLeft(Round(q), 12);
  out << "\n";
  if (!o.sobol) return;
  out << "\nSobol indices of the stable area (" << Round(100 * o.confidence, 3)
      << " % bootstrap intervals; " << r.sobolRows << " rows with a stable area throughout)\n";
  std::size_t width = 15;  // a group's name is its inputs' names
  for (const std::string& name : r.sobolNames) width = std::max(width, name.size() + 2);
  out << "  " << Pad("input", width) << Pad("first order", 28) << "total\n";
  for (std::size_t i = 0; i < r.sobolNames.size() && i < r.sobol.size(); ++i) {
    const study::SobolIndex& s = r.sobol[i];
    auto cell = [](double x, const std::array<double, 2>& iv) {
      return Round(x, 3) + " [" + Round(iv[0], 3) + ", " + Round(iv[1], 3) + "]";
    };
    out << "  " << Pad(r.sobolNames[i], width) << Pad(cell(s.first, s.firstInterval), 28)
        << cell(s.total, s.totalInterval) << "\n";
  }
}

}  // namespace

CLI::App* AddUncertaintyCommand(CLI::App& app, UncertaintyCommandOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "uncertainty",
      "How sure the stability verdict is: inputs of a sweep case as distributions, each "
      "sample swept; the probability of a stable equilibrium, the quantiles of the stable "
      "area and its velocity, and Sobol indices of the stable area");
  cmd->add_option("CASE", o.casePath, "Case file (TOML) of the sweep: the keys of `zefcalc sweep`")
      ->type_name("CASE.toml")
      ->required();
  cmd->add_option("--dist", o.dists,
                  std::string("An uncertain input (repeatable), INPUT=DISTRIBUTION with INPUT a "
                              "sweep key or frictionScale and DISTRIBUTION one of ") +
                      study::DistributionForms() +
                      "; e.g. --dist manningN=lognormal:0.03,0.25; or correlated inputs "
                      "drawn together, NAMES=mvnormal:MEANS;COVARIANCE (a name as ln(NAME) "
                      "for a normal over its log) or prismCoef,prismExp=fit:SURVEY.csv "
                      "(the joint normal of ln c and m fitted to a survey of inlets); "
                      "Sobol indices then name the group")
      ->type_name("INPUT=DIST")
      ->required()
      ->allow_extra_args(false);
  cmd->add_option("-n,--samples", o.samples, "Number of samples (default: 10000)")
      ->type_name("N")
      ->check(IntegerFrom(1, std::uint64_t{1} << 40));
  cmd->add_option("--seed", o.seed, "Seed of the samples (default: 1)")
      ->type_name("SEED")
      ->check(IntegerFrom(0, UINT64_MAX));
  cmd->add_option("--sampling", o.sampling,
                  "Sampling: lhs (Latin hypercube, the default) or mc (Monte Carlo)")
      ->type_name("KIND")
      ->check(OneOf({"lhs", "mc"}));
  cmd->add_flag("--sobol", o.sobol,
                "Also the Sobol indices of the stable area (Saltelli sampling: "
                "(inputs + 2) sweeps a sample)");
  cmd->add_option("--bootstrap", o.bootstrap,
                  "Bootstrap replicates of the Sobol intervals (default: 200)")
      ->type_name("N")
      ->check(IntegerFrom(10, 100000));
  AddThreadsOption(cmd, o.threads);
  cmd->add_option("--chunk", o.chunk, "Samples computed at a time, 1 to 1048576 (default: 4096)")
      ->type_name("SAMPLES")
      ->check(IntegerFrom(1, std::uint64_t{1} << 20));
  cmd->add_option("--set", o.sets, "Override a key of the case file (repeatable)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  AddModelOption(cmd, o.model, ModelUse::One);
  AddCriterionOption(cmd, o.criterion);
  cmd->add_option("--format", o.format, "Output format: table (the default) or json")
      ->type_name("FORMAT")
      ->check(OneOf({"table", "json"}));
  cmd->add_option("-o,--output", o.output, "Write the output to FILE instead of standard output")
      ->type_name("FILE");
  cmd->add_option("--samples-out", o.samplesOut,
                  "Write every sample to FILE (CSV): its inputs, whether they are in range, "
                  "whether it is stable, its stable area and velocity; - for standard output "
                  "(the report then needs -o FILE)")
      ->type_name("FILE.csv");
  cmd->add_option("--plot", o.plot,
                  "Plot the histogram of the stable area into FILE (.png or .svg); with "
                  "--sobol the Sobol indices go to FILE-sobol.png/.svg")
      ->type_name("FILE");
  cmd->add_flag("--no-limit", o.noLimit,
                "Run more than 1e8 sweeps, and write --samples-out beyond the space the file "
                "system has free");
  return cmd;
}

namespace {

// Whether --samples-out fits the space its file system has free: each row
// is the index, the inputs and six figures, each at most 24 characters
// (the shortest round-trip form of a double with its comma). Unknown space
// (a device, a pipe, no statvfs) passes.
bool SamplesOutFits(const std::string& path, std::uint64_t samples, std::size_t inputs) {
  if (path.empty() || path == "-") return true;
  const std::size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct statvfs fs {};
  if (statvfs(dir.c_str(), &fs) != 0) return true;
  const double free = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
  const double need = static_cast<double>(samples) * 24.0 * static_cast<double>(inputs + 7);
  if (need <= free) return true;
  Complain("--samples-out: " + std::to_string(samples) + " samples would take up to " +
           study::FormatForReading(need / 1e9) + " GB, and the file system of " + dir +
           " has " + study::FormatForReading(free / 1e9) +
           " GB free; give fewer samples, another place, or --no-limit");
  return false;
}

}  // namespace

int RunUncertaintyCommand(const UncertaintyCommandOptions& o) {
  const study::Model* model = o.model;
  const std::string modelName = model->Name();
  std::vector<std::vector<study::UncertainInput>> given;
  const auto dist = [](const std::string& d, std::string& problem) {
    return study::ParseUncertainInputs(d, problem);
  };
  if (!ParseEach("--dist", o.dists, dist, given)) return ExitBadInput;
  std::vector<study::UncertainInput> uncertain;
  for (const auto& group : given) uncertain.insert(uncertain.end(), group.begin(), group.end());
  if (o.sobol && o.samples < 2) {
    Complain("--sobol needs at least 2 samples");
    return ExitBadInput;
  }
  if (!PlotOptionOk(o.plot)) return ExitBadInput;
  if (!o.noLimit) {
    const double perSample = o.sobol ? static_cast<double>(uncertain.size() + 2) : 1.0;
    if (const auto what = study::StudySweepsProblem(static_cast<double>(o.samples), perSample,
                                                    "--no-limit")) {
      Complain("--samples: " + *what);
      return ExitBadInput;
    }
    if (!SamplesOutFits(o.samplesOut, o.samples, uncertain.size())) return ExitBadInput;
  }
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o.casePath, o.sets, study::Mode::Sweep, rc);
  if (!inputs) return rc;
  if (!OutputsAllowed(
          CaseFiles(o.casePath, o.sets, *inputs),
          {{o.output.empty() ? "the report" : "-o", o.output.empty() ? "-" : o.output},
           {"--samples-out", o.samplesOut},
           {"--plot", o.plot},
           {"the Sobol plot", o.sobol && !o.plot.empty() ? SuffixedPlotPath(o.plot, "-sobol")
                                                          : ""}}))
    return ExitBadInput;

  study::UncertaintyOptions options;
  options.samples = o.samples;
  options.seed = o.seed;
  options.sampling = o.sampling == "mc" ? study::Sampling::MonteCarlo
                                        : study::Sampling::LatinHypercube;
  options.sobol = o.sobol;
  options.bootstrap = o.bootstrap;
  options.threads = o.threads;
  options.chunk = o.chunk;
  options.criterion = CriterionOf(o.criterion);
  Progress progress;
  options.progress = [&](std::uint64_t done) {
    progress.Show(static_cast<double>(done) / static_cast<double>(o.samples),
                  std::to_string(done) + " of " + std::to_string(o.samples) + " samples");
  };

  // Every sample to CSV, streamed as the chunks complete.
  std::unique_ptr<OutputFile> samples;
  std::function<void(const study::SampleRecord&)> record;
  study::UncertaintyResult result;
  try {
    if (!o.samplesOut.empty()) {
      // "-" for standard output, as for -o.
      samples = std::make_unique<OutputFile>(o.samplesOut == "-" ? "/dev/stdout" : o.samplesOut);
      std::string header = "index";
      for (const study::UncertainInput& u : uncertain) {
        header += ',';
        study::AppendCsvField(header, u.Name());
      }
      header += ",valid,stable,stableArea,stableVelocity,lastCrossingStable,converged,resolved\r\n";
      samples->Stream() << header;
      record = [&samples](const study::SampleRecord& s) {
        std::string line = std::to_string(s.index);
        for (double v : s.values) {
          line += ',';
          study::AppendShortest(line, v);
        }
        line += s.valid ? ",1" : ",0";
        line += s.stable ? ",1," : ",0,";
        if (s.stable) study::AppendShortest(line, s.area);
        line += ',';
        if (s.stable) study::AppendShortest(line, s.velocity);
        line += s.lastStable ? ",1" : ",0";
        line += s.converged ? ",1" : ",0";
        line += s.resolved ? ",1" : ",0";
        line += "\r\n";
        samples->Stream() << line;
      };
    }
    result = study::RunUncertainty(*inputs, uncertain, options, *model, record);
    progress.Finish();
    if (samples) samples->Commit();
  } catch (const study::UncertaintyError& e) {
    progress.Finish();
    Complain(e.what());
    return ExitBadInput;
  } catch (const OutputFileError& e) {
    progress.Finish();
    Complain(e.what());
    return ExitFailure;
  }
  // The case's reading says where the library's conventions and its
  // perimeter decide the answer; the study shows its warnings as given.
  for (const std::string& w : result.deterministicWarnings) Warn(o.casePath + ": " + w);
  if (samples)
    SayWritten(std::to_string(result.samples) + " samples to " +
               (o.samplesOut == "-" ? "standard output" : o.samplesOut));

  rc = WithOutput(o.output, [&](std::ostream& out) {
    if (o.format == "json")
      out << study::UncertaintyJson(*inputs, uncertain, options, result, modelName).dump(2) << "\n";
    else
      WriteTable(out, o.casePath, modelName, *inputs, uncertain, options, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  return WritePlots([&] {
    PlotStableAreaHistogram(o.plot, *inputs, result);
    SayWritten(o.plot);
    if (o.sobol) {
      const std::vector<std::string>& names = result.sobolNames;
      const std::string sobolPath = SuffixedPlotPath(o.plot, "-sobol");
      PlotSobolIndices(sobolPath, names, result, options.confidence);
      SayWritten(sobolPath);
    }
  });
}

}  // namespace zef::cli
