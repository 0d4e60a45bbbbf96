#include "tools/zefcalc/commands/evolve_system.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "study/case/keys.h"
#include "study/evolution/evolution_output.h"
#include "study/evolution/system_evolution.h"
#include "study/models/criterion.h"
#include "study/systems/system_equilibria.h"
#include "study/systems/system_field.h"
#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/output/progress.h"
#include "tools/zefcalc/output/report.h"
#include "tools/zefcalc/plot/evolution_plots.h"
#include "tools/zefcalc/plot/flow_plot.h"
#include "tools/zefcalc/plot/system_evolution_plots.h"

namespace zef::cli {

namespace {

std::string Cell(double v) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

void WriteTable(std::ostream& out, const study::SystemModel& model,
                const study::SystemEvolutionSettings& s, const study::SystemHistory& h,
                const study::SystemEquilibria& eq,
                const std::optional<study::SystemStormStudy>& mc,
                const study::SystemEquilibriumTrack& track) {
  const study::SystemCase& c = model.Case();
  const std::string area = study::AreaUnit(c.unitSystem);
  const bool perYear = study::DredgedPerYear(s);  // the law as run is the dredged one
  out << "Evolution of a system of " << model.InletCount() << " inlets (nonlinear network, "
      << study::CriterionLabel(model.Criterion()) << "; " << study::UnitSystemName(c.unitSystem)
      << " units)\n  L dA/dt = M ((uhat/ueq)^" << Cell(c.transportExponent)
      << " - 1)" << (perYear ? " + V" : "") << " for each inlet, its own L and M"
      << (perYear ? " (and V, its dredging per year)" : "");
  if (!model.DriftGiven())
    out << " (no littoralDrift given: 1 " << study::VolumeUnit(c.unitSystem)
        << "/year each, the years those of a unit drift)";
  out << "; over " << Cell(s.years) << " years" << (study::HasTrends(s) ? ", under trends" : "")
      << "\n\n";
  char line[256];
  std::snprintf(line, sizeof line, "%10s", "year");
  out << line;
  for (std::size_t k = 0; k < model.InletCount(); ++k) {
    std::snprintf(line, sizeof line, " %18s",
                  (c.channels[model.Inlets()[k]].name + " [" + area + "]").c_str());
    out << line;
  }
  // The volume dredged so far from each dredged inlet.
  const std::string volumeUnit = study::VolumeUnit(c.unitSystem);
  for (std::size_t k = 0; k < h.dredged.size(); ++k) {
    if (h.dredged[k].empty()) continue;
    std::snprintf(line, sizeof line, " %24s",
                  ("dredged " + c.channels[model.Inlets()[k]].name + " [" + volumeUnit + "]").c_str());
    out << line;
  }
  if (mc) {
    for (std::size_t k = 0; k < model.InletCount(); ++k) {
      std::snprintf(line, sizeof line, " %14s",
                    ("P(" + c.channels[model.Inlets()[k]].name + ")").c_str());
      out << line;
    }
    out << "  P(all but one)";
  }
  out << "\n";
  for (std::size_t i = 0; i < h.times.size(); ++i) {
    std::snprintf(line, sizeof line, "%10s", Cell(h.times[i]).c_str());
    out << line;
    for (std::size_t k = 0; k < model.InletCount(); ++k) {
      std::snprintf(line, sizeof line, " %18s",
                    h.areas[k][i] > 0.0 ? Cell(h.areas[k][i]).c_str() : "closed");
      out << line;
    }
    for (std::size_t k = 0; k < h.dredged.size(); ++k) {
      if (h.dredged[k].empty()) continue;
      std::snprintf(line, sizeof line, " %24s", Cell(h.dredged[k][i]).c_str());
      out << line;
    }
    if (mc) {
      for (std::size_t k = 0; k < model.InletCount(); ++k) {
        std::snprintf(line, sizeof line, " %14s", Cell(mc->probabilityClosed[k][i]).c_str());
        out << line;
      }
      std::snprintf(line, sizeof line, " %15s", Cell(mc->probabilityAllButOneClosed[i]).c_str());
      out << line;
    }
    out << "\n";
  }
  out << "\n";
  for (std::size_t k = 0; k < model.InletCount(); ++k)
    out << "  " << c.channels[model.Inlets()[k]].name << ": "
        << (h.closureYear[k] ? "closed in year " + Cell(*h.closureYear[k]) : std::string("open"))
        << "\n";
  for (const std::string& n : study::SystemHistoryNotes(model, h)) out << "  note: " << n << "\n";
  if (study::Dredged(s)) {
    out << "\nDredged (per year while open, or back to an area), and over the run\n";
    for (std::size_t k = 0; k < model.InletCount(); ++k) {
      const std::string name = "  " + c.channels[model.Inlets()[k]].name + ": ";
      if (k < s.dredgeVolumePerYear.size() && s.dredgeVolumePerYear[k] > 0.0)
        out << name << Cell(s.dredgeVolumePerYear[k]) << " " << volumeUnit << "/year, "
            << Cell(h.volumeDredged[k]) << " " << volumeUnit << "\n";
      if (k < s.dredgeToArea.size() && s.dredgeToArea[k] > 0.0)
        out << name << "kept at or above " << Cell(s.dredgeToArea[k]) << " " << area << ", "
            << Cell(h.volumeDredged[k]) << " " << volumeUnit << "\n";
    }
  }
  if (perYear) {
    out << "\nEquilibria of the dredged system (its law's roots, searched as zefcalc system "
           "searches; 0 = closed)\n";
  } else {
    out << "\nEquilibria of the system (as zefcalc system finds them; 0 = closed)\n";
  }
  auto areasText = [&](const std::vector<double>& a) {
    std::string t;
    for (std::size_t k = 0; k < model.InletCount(); ++k) t += (k ? " " : "") + Cell(a[k]);
    return t;
  };
  const bool trends = study::HasTrends(s);
  if (trends) out << "  at year 0:\n";
  for (const study::SystemEquilibrium& e : eq.equilibria)
    out << "  " << study::SystemKindName(e.kind) << " at " << areasText(e.areas) << " " << area
        << "\n";
  if (trends) {
    // The equilibria of each tracked year's law, and when a stable one goes.
    out << "\nEquilibria through time (the law of each year under its trends; 0 = closed)\n";
    for (std::size_t y = 0; y < track.years.size(); ++y) {
      out << "  year " << Cell(track.years[y]) << ":";
      const char* sep = " ";
      for (const study::SystemEquilibrium& e : track.equilibria[y].equilibria) {
        out << sep << study::SystemKindName(e.kind) << " " << areasText(e.areas);
        sep = "; ";
      }
      out << "\n";
    }
    for (const study::SystemEquilibriumTrack::Stable& st : track.stable)
      out << "  the stable equilibrium at " << areasText(st.areas) << " " << area << " (year 0) "
          << (st.lostYear ? "is lost in year " + Cell(*st.lostYear) +
                                " (it meets another equilibrium near " + areasText(st.lastAreas) +
                                " " + area + ")"
                          : std::string("holds to the horizon"))
          << "\n";
  }
  if (mc)
    out << "\n  Monte Carlo: " << mc->histories << " histories (seed " << s.seed << "), "
        << Cell(s.stormRate) << " storms a year at each inlet; the shares P closed by each year "
        << "(without storms: the areas above)\n";
  out << "\n  " << h.evaluations << " network solves for the history\n";
}

// The plot files of a run, in the order drawn: the areas, the flow diagram
// of two inlets, and with storms a fan chart per inlet and the closure
// plot. Named by the inlets' order, not their names: a channel's name is
// the file's text, never part of a path.
std::vector<RunFile> PlotFiles(const std::string& plot, std::size_t inlets, bool storms,
                               bool flow) {
  std::vector<RunFile> files;
  if (plot.empty()) return files;
  files.push_back({"--plot", plot});
  if (inlets == 2 && flow) files.push_back({"the flow diagram", SiblingPlotPath(plot, "flow")});
  if (storms) {
    for (std::size_t k = 1; k <= inlets; ++k)
      files.push_back({"the fan chart of inlet " + std::to_string(k),
                       SiblingPlotPath(plot, "fan-" + std::to_string(k))});
    files.push_back({"the closure plot", SiblingPlotPath(plot, "closure")});
  }
  return files;
}

}  // namespace

int RunSystemEvolve(const SystemEvolveRequest& r) {
  const std::string origin = r.path == "-" ? "standard input" : r.path;
  if (r.setsGiven) {
    Complain("--set: a system file takes no --set; write its keys in the file");
    return ExitBadInput;
  }
  std::vector<std::string> errors;
  const std::optional<study::SystemEvolutionCase> c =
      study::ReadSystemEvolutionText(r.text, origin, errors);
  for (const std::string& e : errors) Complain(e);
  if (!c) return ExitBadInput;
  const study::Criterion criterion =
      study::CriterionFromName(r.criterion).value_or(study::Criterion::Flood);
  const study::SystemModel model(c->system, criterion);
  // Dredging and trends make the run's law another than the system's as
  // given: the equilibria reported are the law's as run, and the flow
  // diagram (the given law's field) is not drawn for it.
  const bool dredged = study::Dredged(c->settings) || study::HasTrends(c->settings);
  const std::vector<RunFile> inputs{{"the system file", r.path}};
  std::vector<RunFile> outputs{{"-o", r.output}};
  const std::vector<RunFile> plots =
      PlotFiles(r.plot, model.InletCount(), c->settings.stormRate > 0.0, !dredged);
  outputs.insert(outputs.end(), plots.begin(), plots.end());
  if (!OutputsAllowed(inputs, outputs)) return ExitBadInput;
  std::optional<study::SystemHistory> h;
  std::optional<study::SystemStormStudy> mc;
  study::SystemEquilibria eq;  // of the law at year 0
  study::SystemEquilibriumTrack track;
  try {
    h.emplace(study::RunSystemHistory(model, c->settings));
    if (c->settings.stormRate > 0.0) {
      Progress progress;
      const std::uint64_t n = c->settings.histories;
      // With plots, the quantiles also at the drawing times (the file's
      // events as jumps); the reported figures are the same bits.
      study::SystemEvolutionSettings storms = c->settings;
      if (!r.plot.empty()) storms.drawTimes = study::SystemDrawingTimes(storms);
      mc.emplace(study::RunSystemStorms(model, storms, r.threads, [&](std::uint64_t done) {
        progress.Show(static_cast<double>(done) / static_cast<double>(n),
                      std::to_string(done) + " of " + std::to_string(n) + " histories");
      }));
      progress.Finish();
    }
    study::EquilibriumSearchOptions search;
    search.threads = r.threads;
    if (study::HasTrends(c->settings)) {
      // A search for every tracked year: its progress shown.
      Progress progress;
      track = study::TrackSystemEquilibria(
          model, c->settings, search, [&](std::size_t done, std::size_t total) {
            progress.Show(static_cast<double>(done) / static_cast<double>(total),
                          "equilibria of " + std::to_string(done) + " of " + std::to_string(total) +
                              " years");
          });
      progress.Finish();
    } else {
      track = study::TrackSystemEquilibria(model, c->settings, search);
    }
    eq = track.equilibria.front();
  } catch (const std::invalid_argument& e) {
    Complain(origin + ": " + e.what());
    return ExitBadInput;
  }
  for (const std::string& n : study::SystemHistoryNotes(model, *h)) Warn(n);
  const int rc = WithOutput(r.output, [&](std::ostream& out) {
    if (r.format == "json")
      out << study::SystemEvolutionJson(model, c->settings, *h, eq, mc, &track).dump(2) << "\n";
    else if (r.format == "csv")
      out << study::SystemEvolutionCsv(model, *h, mc);
    else
      WriteTable(out, model, c->settings, *h, eq, mc, track);
    return true;
  });
  if (rc != ExitOk || r.plot.empty()) return rc;
  int flowRc = ExitOk;  // the flow diagram's own writing says why it failed
  const int plotRc = WritePlots([&] {
    const study::SystemEvolutionSettings& s = c->settings;
    // The curves at a thousand even steps, the file's events as jumps.
    study::SystemEvolutionSettings drawing = s;
    drawing.drawTimes = study::SystemDrawingTimes(s, 1000);
    const study::SystemHistory curve = study::RunSystemHistory(model, drawing);
    std::size_t f = 0;
    PlotSystemAreas(plots[f++].path, model, s, curve, track);
    if (model.InletCount() == 2 && !dredged) {
      study::FlowFieldOptions fo;
      fo.threads = r.threads;
      int which = -1;
      fo.areas = study::PlaneAreas(model, eq.equilibria, 0, 1, &which);
      const study::FlowField field = study::ComputeFlowField(model, fo);
      study::FlowPath run;
      run.area1 = curve.areas[0];
      run.area2 = curve.areas[1];
      flowRc = PlotFlowDiagram(plots[f++].path, model, field, study::FlowPaths(field, eq.equilibria),
                      eq.equilibria, "", &run,
                      "this history (" + Cell(s.years) + " years)");
      if (flowRc != ExitOk) return;
    }
    if (mc) {
      for (std::size_t k = 0; k < model.InletCount(); ++k)
        PlotSystemFan(plots[f++].path, model, s, curve, *mc, k);
      PlotSystemClosure(plots[f++].path, model, s, *mc);
    }
    for (const RunFile& p : plots) SayWritten(p.path);
  });
  return plotRc != ExitOk ? plotRc : flowRc;
}

}  // namespace zef::cli
