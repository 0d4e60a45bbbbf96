// zefcalc evolve: the inlet's area through time (study/evolution/): the
// history under the littoral drift of the case's [evolution] table, with
// its events, dredging and trends, the law's equilibria with their time
// scales, and with random storms the Monte Carlo figures by year.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "study/case/case_file.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/evolution/evolution_case.h"
#include "study/evolution/evolution_output.h"
#include "study/evolution/evolution_reading.h"
#include "study/evolution/history.h"
#include "study/evolution/storms.h"
#include "study/models/criterion.h"
#include "study/runs/reading.h"
#include "tools/zefcalc/commands/model_runs.h"
#include "study/models/model_registry.h"
#include "study/runs/run.h"
#include "tools/zefcalc/commands/case_loading.h"
#include "study/systems/system_file.h"
#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/commands/evolve_system.h"
#include "tools/zefcalc/commands/model_option.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/output/progress.h"
#include "tools/zefcalc/output/report.h"
#include "tools/zefcalc/plot/evolution_plots.h"
#include "tools/zefcalc/plot/plot.h"

namespace zef::cli {

namespace {

struct EvolveOptions {
  std::string casePath;
  std::vector<std::string> sets;
  std::string format = "table";
  std::string output;
  const study::Model* model = &study::DefaultModel();
  std::string criterion = "flood";
  unsigned threads = 0;
  std::string plot;
};

// The plot files of a run: the history, and with storms the fan chart and
// the probability of closure beside it.
std::vector<std::pair<std::string, std::string>> PlotFiles(const std::string& plot, bool storms) {
  // The order is relied on: Run draws the history into entry 0, the fan chart into 1 and the
  // closure plot into 2, and the last two exist only with `storms`.
  std::vector<std::pair<std::string, std::string>> files = {{"--plot", plot}};
  if (storms) {
    files.emplace_back("the fan chart", SiblingPlotPath(plot, "fan"));
    files.emplace_back("the closure plot", SiblingPlotPath(plot, "closure"));
  }
  return files;
}

// Infinities and NaN print as a dash, so a figure that does not exist still fills its column.
// Others get `digits` significant digits: 1234567 becomes "1.23457e+06".
std::string Cell(double v, int digits = 6) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

void WriteTable(std::ostream& out, const study::EvolutionCase& c,
                const study::EvolutionPlan& plan, const study::History& h,
                const std::optional<study::StormStudy>& mc) {
  const std::int32_t u = c.inputs.unitSystem;
  const std::string area = study::AreaUnit(u), vel = study::VelocityUnit(u),
                    vol = study::VolumeUnit(u);
  const study::EvolutionSettings& s = c.settings;
  out << "Evolution of the inlet's area (" << study::ModelName(plan.sweep) << " model, "
      << study::CriterionLabel(plan.law.CriterionUsed()) << "; " << study::UnitSystemName(u)
      << " units)\n"
      << "  L dA/dt = M ((uhat/ueq)^p - 1): M " << Cell(s.littoralDrift) << " " << vol
      << "/year, L " << Cell(c.inputs.channelLength) << " " << study::LengthUnit(u);
  if (s.channelLengthTrend != 0.0)
    out << " (" << Cell(plan.law.LengthAt(s.years)) << " " << study::LengthUnit(u)
        << " by the last year)";
  out << ", p " << Cell(s.transportExponent) << "; from " << Cell(plan.startArea) << " " << area
      << " over " << Cell(s.years) << " years; closed below " << Cell(plan.closedArea) << " "
      << area << "\n\nEquilibria of the law as run"
      << (s.dredgeVolumePerYear != 0.0 ? " (with its dredging per year)" : "")
      << (plan.law.HasTrends() ? ", year 0" : "") << "\n";
  if (plan.equilibria.empty())
    out << "  none between " << Cell(plan.range.lowest) << " and "
        << Cell(plan.track.years.front().top) << " " << area << "\n";
  for (const study::LawEquilibrium& e : plan.equilibria)
    out << "  " << study::KindName(e.kind) << " at " << Cell(e.area) << " " << area
        << ": eigenvalue " << Cell(e.eigenvalue, 4) << " 1/year, "
        << (e.kind == study::EquilibriumKind::Stable ? "recovers with e-folding time "
                                                     : "departs with growth time ")
        << Cell(e.timeScale, 4) << " years\n";
  if (plan.track.years.front().growsPast)
    out << "  the inlet grows past " << Cell(plan.track.years.front().top) << " " << area << "\n";
  if (plan.law.HasTrends()) {
    if (plan.track.stableLost)
      out << "  under the trends the stable equilibrium is lost in year "
          << Cell(*plan.track.stableLost)
          << (plan.track.lossRefined ? "" : " (the first year tracked without one)")
          << ": from then the inlet closes whatever its area\n";
    else
      out << "  under the trends a stable equilibrium remains to the last year\n";
  }
  out << "\n";
  char line[512];
  std::snprintf(line, sizeof line, "%10s %14s %14s %15s %7s %16s", "year",
                ("area [" + area + "]").c_str(), ("peakVel [" + vel + "]").c_str(),
                ("equilVel [" + vel + "]").c_str(), "closed",
                ("dredged [" + vol + "]").c_str());
  out << line;
  const bool track = plan.law.HasTrends();
  if (track) {
    std::snprintf(line, sizeof line, " %14s %14s", ("stable [" + area + "]").c_str(),
                  ("unstable [" + area + "]").c_str());
    out << line;
  }
  if (mc) {
    out << "   P(closed)        +-";
    for (std::size_t q = 0; q < study::StormQuantileLevels.size(); ++q) {
      std::snprintf(line, sizeof line, " %11s", study::StormQuantileName(q));
      out << line;
    }
    out << "  E[dredged]";
  }
  out << "\n";
  for (std::size_t k = 0; k < h.points.size(); ++k) {
    const study::HistoryPoint& p = h.points[k];
    std::snprintf(line, sizeof line, "%10s %14s %14s %15s %7s %16s", Cell(p.time).c_str(),
                  Cell(p.area).c_str(), Cell(p.peakVel, 5).c_str(), Cell(p.equilVel, 5).c_str(),
                  p.closed ? "yes" : "no", Cell(p.volumeDredged).c_str());
    out << line;
    if (track) {
      const study::LawEquilibria* at = nullptr;
      for (const study::LawEquilibria& y : plan.track.years)
        if (y.year == p.time) at = &y;
      const study::LawEquilibrium* st = at ? study::GoverningStable(*at) : nullptr;
      const study::LawEquilibrium* un = at ? study::ClosureThreshold(*at) : nullptr;
      std::snprintf(line, sizeof line, " %14s %14s",
                    at ? (st ? Cell(st->area).c_str() : "none") : "",
                    at ? (un ? Cell(un->area).c_str() : "none") : "");
      out << line;
    }
    if (mc) {
      std::snprintf(line, sizeof line, " %11s %9s", Cell(mc->probabilityClosed[k], 4).c_str(),
                    Cell(study::ClosureStandardError(*mc, k), 2).c_str());
      out << line;
      for (std::size_t q = 0; q < study::StormQuantileLevels.size(); ++q) {
        std::snprintf(line, sizeof line, " %11s", Cell(mc->quantiles[q][k]).c_str());
        out << line;
      }
      std::snprintf(line, sizeof line, " %11s", Cell(mc->expectedDredged[k]).c_str());
      out << line;
    }
    out << "\n";
  }
  out << "\n  closure: "
      << (h.closureYear ? "in year " + Cell(*h.closureYear) : std::string("none")) << "; dredged "
      << Cell(h.volumeDredged) << " " << vol << " in all";
  for (const std::string& n : study::HistoryNotes(c, plan, h)) out << "\n  note: " << n;
  if (mc)
    out << "\n  Monte Carlo: " << mc->histories << " histories (seed " << mc->seed << "), "
        << Cell(mc->meanStorms, 4) << " storms each on average; closed by the last year: "
        << Cell(mc->probabilityClosed.back(), 4) << " +- "
        << Cell(study::ClosureStandardError(*mc, mc->probabilityClosed.size() - 1), 2);
  if (mc && mc->tableNodes > 0)
    out << "\n  the histories' law tabulated at " << mc->tableNodes << " areas (cubic spline), "
        << "its rate to " << Cell(mc->tableError, 2) << " " << area << "/year of the direct law";
  out << "\n";
}

int Run(const EvolveOptions& o) {
  std::vector<study::KeyOverride> overrides;
  if (!ParseOverrides(o.sets, overrides)) return ExitBadInput;
  const study::Model* model = o.model;
  if (!o.plot.empty() && !IsPlotPath(o.plot)) {
    Complain("--plot " + o.plot + ": the file name must end in .png or .svg");
    return ExitBadInput;
  }
  std::vector<std::string> errors, warnings;
  std::optional<study::EvolutionCase> c;
  // --- A system of inlets ([sea], [[basin]], [[channel]]): evolve_system.
  std::string text;
  {
    std::string problem;
    bool read = true;
    if (o.casePath == "-") {
      read = study::ReadAll(std::cin, text, problem);
    } else {
      std::ifstream file;
      read = study::OpenInputFile(o.casePath, file, problem) && study::ReadAll(file, text, problem);
    }
    if (!read) {
      Complain((o.casePath == "-" ? std::string("standard input") : o.casePath) +
               ": cannot read the case file: " + problem);
      return ExitBadInput;
    }
    if (study::IsSystemText(text)) {
      SystemEvolveRequest r;
      r.path = o.casePath;
      r.text = text;
      r.format = o.format;
      r.output = o.output;
      r.criterion = o.criterion;
      r.threads = o.threads;
      r.setsGiven = !o.sets.empty();
      r.plot = o.plot;
      return RunSystemEvolve(r);
    }
  }
  // --- A single inlet.
  c = study::ReadEvolutionText(text, o.casePath == "-" ? "standard input" : o.casePath, overrides,
                               errors, &warnings,
                               o.casePath == "-"
                                   ? std::string()
                                   : std::filesystem::path(o.casePath).parent_path().string());
  for (const std::string& e : errors) Complain(e);
  for (const std::string& w : warnings) Warn(w);
  if (!c) return ExitBadInput;
  // Whether the storm plots are drawn depends on the case: all three names
  // are kept from the files the run reads and from each other.
  std::vector<RunFile> outputs = {{"-o", o.output}};
  if (!o.plot.empty())
    for (const auto& f : PlotFiles(o.plot, true)) outputs.push_back({f.first, f.second});
  if (!OutputsAllowed(CaseFiles(o.casePath, o.sets, c->inputs), outputs)) return ExitBadInput;
  const std::string refused = study::Refusals(c->inputs, *model);
  if (!refused.empty()) {
    Complain((o.casePath == "-" ? "standard input" : o.casePath) + ": " + refused);
    return ExitBadInput;
  }
  const study::Criterion criterion =
      study::CriterionFromName(o.criterion).value_or(study::Criterion::Flood);
  std::optional<study::EvolutionPlan> plan;
  std::optional<study::History> history;
  std::optional<study::StormStudy> storms;
  const std::string caseName = o.casePath == "-" ? "standard input" : o.casePath;
  try {
    plan.emplace(study::PlanEvolution(*c, *model, criterion));
    // The evolution runs between the equilibria of its sweep: read as
    // every front end reads a sweep, and none where its samples cannot
    // show the curves.
    const study::Reading reading =
        study::EvolutionReading(*c, *plan, *model, study::ModelSpelling::Tool);
    for (const std::string& w : reading.warnings) Warn(caseName + ": " + w);
    if (const std::string cannot = study::CannotEvolve(reading); !cannot.empty()) {
      Complain(caseName + ": " + cannot);
      return ExitBadInput;
    }
    for (const std::string& note : reading.notes) Warn(caseName + ": " + note);
    history.emplace(study::RunHistory(*plan));
    // A fan chart is drawn at the drawing times, the plan's events as jumps.
    if (c->settings.stormRate > 0.0) {
      // The histories on the law's table where it pays and holds.
      study::EvolutionPlan mc = *plan;
      study::TabulateForStorms(mc, c->settings, history->evaluations);
      Progress progress;
      const std::uint64_t n = c->settings.histories;
      storms.emplace(study::RunStorms(
          mc, c->settings, o.threads, study::DefaultTolerance,
          o.plot.empty() ? std::vector<double>{} : study::DrawingTimes(*plan),
          [&](std::uint64_t done) {
            progress.Show(static_cast<double>(done) / static_cast<double>(n),
                          std::to_string(done) + " of " + std::to_string(n) + " histories");
          }));
      progress.Finish();
    }
  } catch (const std::invalid_argument& e) {
    Complain((o.casePath == "-" ? "standard input" : o.casePath) + ": " + e.what());
    return ExitBadInput;
  }
  for (const std::string& n : study::HistoryNotes(*c, *plan, *history)) Warn(n);
  // The output and the plots are put in place together once all are
  // written (RunOutputs): a plot that cannot be drawn leaves no output.
  const int rc = WithOutput(o.output, [&](std::ostream& out) {
    if (o.format == "json")
      out << study::EvolutionJson(*c, *plan, *history, storms).dump(2) << "\n";
    else if (o.format == "csv")
      out << study::EvolutionCsv(*history, storms);
    else
      WriteTable(out, *c, *plan, *history, storms);
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  return WritePlots([&] {
    const auto files = PlotFiles(o.plot, storms.has_value());
    // The curves are drawn from the history at many more times than the
    // table reports, events included as jumps.
    study::EvolutionPlan curvePlan = *plan;
    curvePlan.times = study::DrawingTimes(*plan);
    const study::History curve = study::RunHistory(curvePlan, {}, false);
    PlotAreaHistory(files[0].second, *c, *plan, curve);
    if (storms) {
      PlotAreaFan(files[1].second, *c, *plan, curve, *storms);
      PlotClosureProbability(files[2].second, *c, *storms);
    }
    for (const auto& f : files) SayWritten(f.second);
  });
}

}  // namespace

Subcommand AddEvolveCommand(CLI::App& app) {
  auto o = std::make_shared<EvolveOptions>();
  CLI::App* cmd = app.add_subcommand(
      "evolve",
      "The inlet's area through time: L dA/dt = M ((uhat/ueq)^p - 1) under the littoral "
      "drift, with events, dredging, trends and random storms");
  cmd->add_option("CASE", o->casePath,
                  "Case file (TOML), or - for standard input: the inlet's keys as for sweep, an [evolution] table "
                  "(littoralDrift, years; transportExponent, startArea, closedArea, "
                  "outputStep, dredgeToArea or dredgeVolumePerYear, tideAmpTrend, "
                  "bayAreaTrend, channelLengthTrend, stormRate, stormVolume, histories, "
                  "seed) and [[event]] tables (year, and volume or toArea); or a system file "
                  "([sea], [[basin]], [[channel]], with [evolution] and [[event]] tables naming "
                  "their inlet by channel)")
      ->required();
  cmd->add_option("--set", o->sets,
                  "KEY=VALUE: a value of the case or of its [evolution] table (repeatable)")
      ->type_name("KEY=VALUE");
  cmd->add_option("--format", o->format, "Output format: table (default), json or csv")
      ->check(OneOf({"table", "json", "csv"}));
  cmd->add_option("-o,--output", o->output, "Write the output to FILE instead of standard output")
      ->type_name("FILE");
  AddModelOption(cmd, o->model, ModelUse::One);
  AddCriterionOption(cmd, o->criterion);
  AddThreadsOption(cmd, o->threads);
  cmd->add_option("--plot", o->plot,
                  "Plot the area history over the equilibria into FILE (.png or .svg); with "
                  "storms also FILE-fan (the quantiles of the area) and FILE-closure (the "
                  "probability of closure); for a system FILE-flow (two inlets), FILE-fan-K per inlet and "
                  "FILE-closure")
      ->type_name("FILE");
  return {cmd, [o] { return Run(*o); }};
}

}  // namespace zef::cli
