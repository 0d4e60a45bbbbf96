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
#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/output/progress.h"
#include "tools/zefcalc/output/report.h"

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
                const std::optional<study::SystemStormStudy>& mc) {
  const study::SystemCase& c = model.Case();
  const std::string area = study::AreaUnit(c.unitSystem);
  out << "Evolution of a system of " << model.InletCount() << " inlets (nonlinear network, "
      << study::CriterionLabel(model.Criterion()) << "; " << study::UnitSystemName(c.unitSystem)
      << " units)\n  L dA/dt = M ((uhat/ueq)^" << Cell(c.transportExponent)
      << " - 1) for each inlet, its own L and M";
  if (!model.DriftGiven())
    out << " (no littoralDrift given: 1 " << study::VolumeUnit(c.unitSystem)
        << "/year each, the years those of a unit drift)";
  out << "; over " << Cell(s.years) << " years\n\n";
  char line[256];
  std::snprintf(line, sizeof line, "%10s", "year");
  out << line;
  for (std::size_t k = 0; k < model.InletCount(); ++k) {
    std::snprintf(line, sizeof line, " %18s",
                  (c.channels[model.Inlets()[k]].name + " [" + area + "]").c_str());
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
  out << "\nEquilibria of the system (as zefcalc system finds them; 0 = closed)\n";
  for (const study::SystemEquilibrium& e : eq.equilibria) {
    out << "  " << study::SystemKindName(e.kind) << " at";
    for (std::size_t k = 0; k < model.InletCount(); ++k) out << " " << Cell(e.areas[k]);
    out << " " << area << "\n";
  }
  if (mc)
    out << "\n  Monte Carlo: " << mc->histories << " histories (seed " << s.seed << "), "
        << Cell(s.stormRate) << " storms a year at each inlet; the shares P closed by each year "
        << "(without storms: the areas above)\n";
  out << "\n  " << h.evaluations << " network solves for the history\n";
}

}  // namespace

int RunSystemEvolve(const SystemEvolveRequest& r) {
  const std::string origin = r.path == "-" ? "standard input" : r.path;
  if (r.setsGiven) {
    Complain("--set: a system file takes no --set; write its keys in the file");
    return ExitBadInput;
  }
  if (r.plotGiven) {
    Complain("--plot: the plots of a system's evolution are not drawn yet; use zefcalc system "
             "--plot for its flow diagram");
    return ExitBadInput;
  }
  std::vector<std::string> errors;
  const std::optional<study::SystemEvolutionCase> c =
      study::ReadSystemEvolutionText(r.text, origin, errors);
  for (const std::string& e : errors) Complain(e);
  if (!c) return ExitBadInput;
  if (r.path != "-") {
    const std::vector<RunFile> inputs{{"the system file", r.path}};
    const std::vector<RunFile> outputs{{"-o", r.output}};
    if (!OutputsAllowed(inputs, outputs)) return ExitBadInput;
  }
  const study::Criterion criterion =
      study::CriterionFromName(r.criterion).value_or(study::Criterion::Flood);
  const study::SystemModel model(c->system, criterion);
  std::optional<study::SystemHistory> h;
  std::optional<study::SystemStormStudy> mc;
  study::SystemEquilibria eq;
  try {
    h.emplace(study::RunSystemHistory(model, c->settings));
    if (c->settings.stormRate > 0.0) {
      Progress progress;
      const std::uint64_t n = c->settings.histories;
      mc.emplace(study::RunSystemStorms(model, c->settings, r.threads, [&](std::uint64_t done) {
        progress.Show(static_cast<double>(done) / static_cast<double>(n),
                      std::to_string(done) + " of " + std::to_string(n) + " histories");
      }));
      progress.Finish();
    }
    study::EquilibriumSearchOptions search;
    search.threads = r.threads;
    eq = study::FindSystemEquilibria(model, search);
  } catch (const std::invalid_argument& e) {
    Complain(origin + ": " + e.what());
    return ExitBadInput;
  }
  for (const std::string& n : study::SystemHistoryNotes(model, *h)) Warn(n);
  return WithOutput(r.output, [&](std::ostream& out) {
    if (r.format == "json")
      out << study::SystemEvolutionJson(model, c->settings, *h, eq, mc).dump(2) << "\n";
    else if (r.format == "csv")
      out << study::SystemEvolutionCsv(model, *h, mc);
    else
      WriteTable(out, model, c->settings, *h, eq, mc);
    return true;
  });
}

}  // namespace zef::cli
