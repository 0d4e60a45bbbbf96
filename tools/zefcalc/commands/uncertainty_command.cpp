// zefcalc uncertainty: the inputs of a sweep case as distributions, each
// sample swept on all cores (study/uncertainty/uncertainty.h); the probability of a
// stable equilibrium, the quantiles of the stable area and velocity, Sobol
// indices on request, every sample to CSV on request, with a progress bar
// on a terminal and plots of the result.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "study/case/csv.h"
#include "study/models/model_registry.h"
#include "study/case/number_format.h"
#include "study/uncertainty/study_json.h"
#include "study/uncertainty/uncertainty.h"
#include "tools/zefcalc/commands/case_loading.h"
#include "tools/zefcalc/output/output_file.h"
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

std::string Pad(const std::string& s, std::size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}
std::string PadLeft(const std::string& s, std::size_t width) {
  return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

// Samples done out of all, on a terminal.
class Progress {
 public:
  Progress(bool enabled, std::uint64_t total) : enabled_(enabled), total_(total) {}
  void Update(std::uint64_t done) {
    if (!enabled_ || total_ == 0) return;
    const double share = static_cast<double>(done) / static_cast<double>(total_);
    const int width = 30, filled = static_cast<int>(share * width);
    std::fprintf(stderr, "\r[%s%s] %3d%%  %llu of %llu samples",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), '.').c_str(),
                 static_cast<int>(share * 100.0), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_));
    std::fflush(stderr);
    shown_ = true;
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\n");
    shown_ = false;
  }

 private:
  bool enabled_;
  std::uint64_t total_;
  bool shown_ = false;
};

void WriteTable(std::ostream& out, const std::string& origin, const std::string& model,
                const study::CaseInputs& c, const std::vector<study::UncertainInput>& in,
                const study::UncertaintyOptions& o, const study::UncertaintyResult& r) {
  const std::string a = study::AreaUnit(c.unitSystem), v = study::VelocityUnit(c.unitSystem);
  out << "Uncertainty of the stability verdict: " << origin << " (" << model << " model)\n";
  out << "  " << r.samples << " samples, "
      << (o.sampling == study::Sampling::LatinHypercube ? "Latin hypercube" : "Monte Carlo")
      << ", seed " << o.seed << "\n";
  for (const study::UncertainInput& u : in)
    out << "  " << Pad(u.Name(), 15) << u.distribution.Text() << "\n";
  out << "\nProbability of a stable equilibrium  " << Round(r.probabilityStable, 4) << "  ("
      << r.stableSamples << " of " << r.samples - r.refused << " samples";
  if (r.refused > 0) out << "; " << r.refused << " with inputs out of range left out";
  out << ")\n";
  out << "  (stable: the library's crossing, the last one of the sweep, has the peak velocity\n"
         "   falling through the equilibrium velocity; its area is the stable area)\n";
  out << "The case itself: ";
  if (r.deterministicStable)
    out << "stable area " << Round(r.deterministicArea) << " " << a << ", velocity "
        << Round(r.deterministicVelocity) << " " << v << "\n";
  else
    out << "no stable area\n";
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
  out << "  " << Pad("input", 15) << Pad("first order", 28) << "total\n";
  for (std::size_t i = 0; i < in.size() && i < r.sobol.size(); ++i) {
    const study::SobolIndex& s = r.sobol[i];
    auto cell = [](double x, const std::array<double, 2>& iv) {
      return Round(x, 3) + " [" + Round(iv[0], 3) + ", " + Round(iv[1], 3) + "]";
    };
    out << "  " << Pad(in[i].Name(), 15) << Pad(cell(s.first, s.firstInterval), 28)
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
      ->required();
  cmd->add_option("--dist", o.dists,
                  std::string("An uncertain input (repeatable), INPUT=DISTRIBUTION with INPUT a "
                              "sweep key or frictionScale and DISTRIBUTION one of ") +
                      study::DistributionForms() +
                      "; e.g. --dist manningN=lognormal:0.03,0.25")
      ->type_name("INPUT=DIST")
      ->required()
      ->allow_extra_args(false);
  cmd->add_option("-n,--samples", o.samples, "Number of samples (default: 10000)")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 40));
  cmd->add_option("--seed", o.seed, "Seed of the samples (default: 1)");
  cmd->add_option("--sampling", o.sampling, "lhs (Latin hypercube, default) or mc")
      ->check(CLI::IsMember({"lhs", "mc"}));
  cmd->add_flag("--sobol", o.sobol,
                "Also the Sobol indices of the stable area (Saltelli sampling: "
                "(inputs + 2) sweeps a sample)");
  cmd->add_option("--bootstrap", o.bootstrap,
                  "Bootstrap replicates of the Sobol intervals (default: 200)")
      ->check(CLI::Range(10u, 100000u));
  cmd->add_option("--threads", o.threads, "Worker threads (default: every core)")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_option("--chunk", o.chunk, "Samples computed at a time (default: 4096)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 20));
  cmd->add_option("--set", o.sets, "Override a key of the case file (repeatable)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  cmd->add_option("--model", o.model,
                  std::string("Model of the inlet: ") + study::ModelNames() + " (default: linear)")
      ->type_name("MODEL");
  cmd->add_option("--format", o.format, "Output format (default: table)")
      ->check(CLI::IsMember({"table", "json"}));
  cmd->add_option("-o,--output", o.output, "Write the output to FILE instead of standard output")
      ->type_name("FILE");
  cmd->add_option("--samples-out", o.samplesOut,
                  "Write every sample to FILE (CSV): its inputs, whether they are in range, "
                  "whether it is stable, its stable area and velocity")
      ->type_name("FILE.csv");
  cmd->add_option("--plot", o.plot,
                  "Plot the histogram of the stable area into FILE (.png or .svg); with "
                  "--sobol the Sobol indices go to FILE-sobol.png/.svg")
      ->type_name("FILE");
  return cmd;
}

int RunUncertaintyCommand(const UncertaintyCommandOptions& o) {
  std::string problem;
  const study::Model* model = study::ModelByName(o.model, problem);
  if (!model) {
    Complain("--model " + o.model + ": " + problem);
    return ExitBadInput;
  }
  std::vector<study::UncertainInput> uncertain;
  bool ok = true;
  for (const std::string& d : o.dists) {
    const std::optional<study::UncertainInput> u = study::ParseUncertainInput(d, problem);
    if (!u) {
      Complain("--dist " + d + ": " + problem);
      ok = false;
    } else {
      uncertain.push_back(*u);
    }
  }
  if (!ok) return ExitBadInput;
  if (o.sobol && o.samples < 2) {
    Complain("--sobol needs at least 2 samples");
    return ExitBadInput;
  }
  // No two outputs on one file.
  std::vector<std::pair<std::string, std::string>> outputs;
  if (!o.output.empty() && o.output != "-") outputs.emplace_back("-o", o.output);
  if (!o.samplesOut.empty()) outputs.emplace_back("--samples-out", o.samplesOut);
  if (!o.plot.empty()) {
    if (!IsPlotPath(o.plot)) {
      Complain("--plot " + o.plot + ": the file name must end in .png or .svg");
      return ExitBadInput;
    }
    outputs.emplace_back("--plot", o.plot);
    if (o.sobol) outputs.emplace_back("the Sobol plot", SuffixedPlotPath(o.plot, "-sobol"));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j)
      if (SameOutput(outputs[i].second, outputs[j].second)) {
        Complain(outputs[j].first + " " + outputs[j].second + " and " + outputs[i].first + " " +
                 outputs[i].second + " are the same file; give each output its own");
        return ExitBadInput;
      }

  CaseOptions caseOptions;
  caseOptions.casePath = o.casePath;
  caseOptions.sets = o.sets;
  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(caseOptions, study::Mode::Sweep, rc);
  if (!inputs) return rc;

  study::UncertaintyOptions options;
  options.samples = o.samples;
  options.seed = o.seed;
  options.sampling = o.sampling == "mc" ? study::Sampling::MonteCarlo
                                        : study::Sampling::LatinHypercube;
  options.sobol = o.sobol;
  options.bootstrap = o.bootstrap;
  options.threads = o.threads;
  options.chunk = o.chunk;
  Progress progress(isatty(STDERR_FILENO) == 1, o.samples);
  options.progress = [&](std::uint64_t done) { progress.Update(done); };

  // Every sample to CSV, streamed as the chunks complete.
  std::unique_ptr<OutputFile> samples;
  std::function<void(const study::SampleRecord&)> record;
  study::UncertaintyResult result;
  try {
    if (!o.samplesOut.empty()) {
      samples = std::make_unique<OutputFile>(o.samplesOut);
      std::string header = "index";
      for (const study::UncertainInput& u : uncertain) {
        header += ',';
        study::AppendCsvField(header, u.Name());
      }
      header += ",valid,stable,stableArea,stableVelocity\r\n";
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
  if (samples) std::cerr << "zefcalc: wrote " << result.samples << " samples to " << o.samplesOut << "\n";

  rc = WithOutput(o.output, [&](std::ostream& out) {
    if (o.format == "json")
      out << study::UncertaintyJson(*inputs, uncertain, options, result, o.model).dump(2) << "\n";
    else
      WriteTable(out, o.casePath, o.model, *inputs, uncertain, options, result);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  try {
    PlotStableAreaHistogram(o.plot, *inputs, result);
    std::cerr << "zefcalc: wrote " << o.plot << "\n";
    if (o.sobol) {
      std::vector<std::string> names;
      for (const study::UncertainInput& u : uncertain) names.push_back(u.Name());
      const std::string sobolPath = SuffixedPlotPath(o.plot, "-sobol");
      PlotSobolIndices(sobolPath, names, result, options.confidence);
      std::cerr << "zefcalc: wrote " << sobolPath << "\n";
    }
  } catch (const PlotError& e) {
    Complain(e.what());
    return ExitFailure;
  } catch (const OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitOk;
}

}  // namespace zef::cli
