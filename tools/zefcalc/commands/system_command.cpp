// zefcalc system: a system of several inlets (study/systems/system.h): each
// channel's velocities, prism and equilibrium velocity and each basin's
// tide at the given areas, every equilibrium of the inlets' areas with its
// kind and eigenvalues (for one inlet, its reading as a sweep's), and on
// request the flow diagram of two inlets.
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "study/case/keys.h"
#include "study/models/results.h"
#include "study/systems/system.h"
#include "study/systems/system_answer.h"
#include "study/systems/system_equilibria.h"
#include "study/runs/result_json.h"
#include "study/systems/system_reading.h"
#include "study/systems/system_warnings.h"
#include "study/systems/system_field.h"
#include "study/systems/system_file.h"
#include "study/systems/system_json.h"
#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/plot/flow_plot.h"
#include "tools/zefcalc/commands/model_option.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/output/progress.h"
#include "tools/zefcalc/plot/plot.h"
#include "tools/zefcalc/output/report.h"

namespace zef::cli {

namespace {

struct SystemOptions {
  std::string path;
  std::string format = "table";
  std::string output;
  std::string plot;
  std::string criterion = "flood";
  std::vector<std::string> pair;
  std::size_t grid = 40;
  std::size_t points = 0;
  unsigned threads = 0;
  bool noLimit = false;
};

// `digits` counts significant digits, not decimals: 1234567 with 6 gives "1.23457e+06". NaN and
// infinities are spelled out here because printf's spelling of them varies between platforms.
std::string Round(double v, int digits = 6) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

std::string Eigenvalue(const std::complex<double>& l) {
  if (l.imag() == 0.0) return Round(l.real(), 4);
  return Round(l.real(), 4) + (l.imag() < 0 ? " - " : " + ") + Round(std::fabs(l.imag()), 4) + "i";
}

// A table of columns, each as wide as its widest cell, left-aligned text
// and right-aligned numbers.
class Table {
 public:
  // The heading becomes row 0 and is measured and aligned like the others. `numeric` sets the
  // number of columns, so no row may have more cells than it has flags.
  explicit Table(std::vector<std::string> head, std::vector<bool> numeric)
      : rows_{std::move(head)}, numeric_(std::move(numeric)) {}
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Write(std::ostream& out) const {
    // Two passes are needed: the widths are known only after every row, heading included, has been
    // seen.
    std::vector<std::size_t> width(numeric_.size(), 0);
    for (const auto& r : rows_)
      for (std::size_t k = 0; k < r.size(); ++k) width[k] = std::max(width[k], r[k].size());
    for (const auto& r : rows_) {
      std::string line = " ";
      for (std::size_t k = 0; k < r.size(); ++k) {
        const std::string pad(width[k] - r[k].size(), ' ');
        // In a column 4 wide, the number 12 becomes "  12" and the text ab becomes "ab  ". Text in
        // the last cell is not padded, so lines do not end in blanks.
        line += " " + (numeric_[k] ? pad + r[k] : r[k] + (k + 1 < r.size() ? pad : ""));
      }
      out << line << "\n";
    }
  }

 private:
  std::vector<std::vector<std::string>> rows_;
  std::vector<bool> numeric_;
};

void WriteTable(std::ostream& out, const study::SystemModel& model,
                const study::SystemModel::Evaluation& given,
                const study::SystemEquilibria& eq, const std::optional<study::Reading>& reading) {
  const study::SystemCase& c = model.Case();
  const std::int32_t u = c.unitSystem;
  const std::string area = study::AreaUnit(u), vel = study::VelocityUnit(u),
                    len = study::LengthUnit(u);
  const std::string volume = std::string(len) + "^3";
  // The law's rates: per year, or per year and unit of drift.
  const std::string perDrift = model.DriftGiven() ? "" : " per " + volume + "/year of drift";
  out << "System of " << model.InletCount() << " inlet" << (model.InletCount() == 1 ? "" : "s")
      << ", " << c.basins.size() << " basin" << (c.basins.size() == 1 ? "" : "s") << " ("
      << study::UnitSystemName(u) << " units; criterion: the "
      << study::CriterionName(model.Criterion())
      << " peak against the equilibrium velocity)\n\nChannels at the given areas\n";
  Table ch({"name", "kind", "area [" + area + "]",
            std::string(study::FigureName(study::Figure::FloodPeakVel).json) + " [" + vel + "]",
            std::string(study::FigureName(study::Figure::EbbPeakVel).json) + " [" + vel + "]", "tidalPrism [" + volume + "]", "equilVel [" + vel + "]",
            "uhat/ueq - 1", "dA/dt [" + area + "/year" + perDrift + "]"},
           {false, false, true, true, true, true, true, true, true});
  std::size_t inlet = 0;
  for (std::size_t i = 0; i < c.channels.size(); ++i) {
    const study::SystemChannel& sc = c.channels[i];
    const nl::ChannelResult& r = given.result.channels[static_cast<std::size_t>(given.channelOf[i])];
    ch.Add({sc.name, sc.IsInlet() ? "inlet" : "connection", Round(sc.channel.area),
            Round(r.peakFloodVel), Round(r.peakEbbVel), Round(r.tidalPrism),
            sc.IsInlet() ? Round(r.equilVel) : "-",
            sc.IsInlet() ? Round(given.rate[inlet], 4) : "-",
            sc.IsInlet() ? Round(given.areaRate[inlet], 4) : "-"});
    if (sc.IsInlet()) ++inlet;
  }
  ch.Write(out);
  out << "\nBasins at the given areas\n";
  Table bs({"name", "ampRatio", "range [" + len + "]"}, {false, true, true});
  for (std::size_t k = 0; k < c.basins.size(); ++k) {
    const nl::BasinResult& b = given.result.basins[static_cast<std::size_t>(given.basinOf[k])];
    bs.Add({c.basins[k].name, Round(b.ampRatio), Round(b.range)});
  }
  bs.Write(out);

  out << "\nEquilibria of the inlet areas (L dA/dt = M ((uhat/ueq)^"
      << Round(c.transportExponent, 3) << " - 1), each inlet with its own L and M"
      << (model.DriftGiven() ? "" : ", no drift given: M = 1 " + volume + "/year at every inlet")
      << "; eigenvalues per year" << perDrift << "; 0 = closed)\n";
  std::vector<std::string> head = {"#", "kind"};
  std::vector<bool> numeric = {true, false};
  for (std::size_t i : model.Inlets()) {
    head.push_back(c.channels[i].name + " [" + area + "]");
    numeric.push_back(true);
  }
  head.push_back("eigenvalues");
  numeric.push_back(false);
  Table eqt(head, numeric);
  for (std::size_t q = 0; q < eq.equilibria.size(); ++q) {
    const study::SystemEquilibrium& e = eq.equilibria[q];
    std::vector<std::string> row = {std::to_string(q + 1), study::SystemKindName(e.kind)};
    for (double a : e.areas) row.push_back(a > 0.0 ? Round(a) : "0");
    std::string values;
    for (const std::complex<double>& l : e.eigenvalues)
      values += (values.empty() ? "" : ", ") + Eigenvalue(l);
    row.push_back(values);
    eqt.Add(row);
  }
  eqt.Write(out);
  out << "\n  " << eq.evaluations << " network solves";
  if (eq.unconverged > 0) out << ", " << eq.unconverged << " without a periodic state";
  if (eq.candidatesLost > 0) out << ", " << eq.candidatesLost << " candidates without a root";
  out << "\n";
  if (reading && !reading->verdict.empty()) out << "\nReading: " << reading->verdict << ".\n";
}

// The inlet called `name`, or nullopt after complaining.
std::optional<std::size_t> InletNamed(const study::SystemModel& m, const std::string& name) {
  // Returns the position among the inlets, not among the channels. With the channels north
  // (inlet), link (connection) and south (inlet), south gives 1 although it is channel 2. The flow
  // field and its areas use the same numbering.
  for (std::size_t k = 0; k < m.InletCount(); ++k)
    if (m.Case().channels[m.Inlets()[k]].name == name) return k;
  std::string names;
  // The separator carries the opening quote of the next name, so two inlets read "north", "south".
  for (std::size_t i : m.Inlets()) names += (names.empty() ? "\"" : ", \"") + m.Case().channels[i].name + "\"";
  Complain("--pair: no inlet is called \"" + name + "\" (the inlets: " + names + ")");
  return std::nullopt;
}

int Run(const SystemOptions& o) {
  if (!PlotOptionOk(o.plot)) return ExitBadInput;
  if (!OutputsAllowed({{"the system file", o.path}}, {{"-o", o.output}, {"--plot", o.plot}}))
    return ExitBadInput;
  std::vector<std::string> errors;
  const std::optional<study::SystemCase> c = study::LoadSystem(o.path, errors);
  for (const std::string& e : errors) Complain(e);
  if (!c) return ExitBadInput;
  const study::SystemModel model(
      *c, study::CriterionFromName(o.criterion).value_or(study::PeakCriterion::Flood));

  std::size_t first = 0, second = 1;
  if (!o.pair.empty()) {
    if (o.pair.size() != 2) {
      Complain("--pair: two inlet names, e.g. --pair north,south");
      return ExitBadInput;
    }
    const auto a = InletNamed(model, o.pair[0]);
    const auto b = InletNamed(model, o.pair[1]);
    if (!a || !b) return ExitBadInput;
    if (*a == *b) {
      Complain("--pair: two different inlets are needed");
      return ExitBadInput;
    }
    first = *a;
    second = *b;
  }
  if (!o.plot.empty() && model.InletCount() < 2) {
    Complain("--plot: a flow diagram needs two inlets; the system has one");
    return ExitBadInput;
  }

  study::EquilibriumSearchOptions search;
  search.threads = o.threads;
  search.points = o.points;
  search.noLimit = o.noLimit;
  // A scan coarser than the default for all the inlets open can miss
  // equilibria that lie closer together than its cells.
  if (o.points > 0 && o.points < study::DefaultPoints(model.InletCount()))
    Warn("--points " + std::to_string(o.points) + " is coarser than the " +
         std::to_string(study::DefaultPoints(model.InletCount())) + " the search takes for " +
         std::to_string(model.InletCount()) +
         " inlets open: equilibria closer together than its cells can be missed");
  if (const std::string refused = study::SearchCostRefusal(model, search); !refused.empty()) {
    Complain((o.points > 0 ? std::string("--points") : o.path) + ": " + refused);
    return ExitBadInput;
  }
  // A solver that throws on inputs within the file's bounds is a failed
  // solve too, named as such.
  study::SystemModel::Evaluation given;
  try {
    given = model.Evaluate(model.GivenAreas());
  } catch (const std::exception& e) {
    Complain(o.path + ": " +
             study::SolverExceptionFailure("the network solve at the given areas", e));
    return ExitFailure;
  }
  if (const std::string failed = study::SolveFailure(model, given); !failed.empty()) {
    Complain(o.path + ": " + failed);
    return ExitFailure;
  }
  Progress progress;
  search.progress = [&progress](std::size_t done, std::size_t total) {
    progress.Show(static_cast<double>(done) / static_cast<double>(total),
                  std::to_string(done) + " of " + std::to_string(total) + " lines of the scan");
  };
  study::SystemEquilibria eq;
  try {
    eq = study::FindSystemEquilibria(model, search);
  } catch (const std::exception& e) {
    progress.Finish();
    Complain(o.path + ": " + study::SolverExceptionFailure("the equilibrium search", e));
    return ExitFailure;
  }
  progress.Finish();
  // One inlet is the single inlet, read as a sweep of it is; its reading
  // carries the perimeter's warnings as the search gives them.
  const std::optional<study::Reading> reading = study::ReadOneInlet(model, eq);
  for (const std::string& w :
       reading ? reading->warnings : study::SystemPerimeterWarnings(model, eq))
    Complain("warning: " + o.path + ": " + w);
  if (eq.outsideRange > 0)
    Complain("warning: " + std::to_string(eq.outsideRange) +
             (eq.outsideRange == 1 ? " equilibrium lies" : " equilibria lie") +
             " beyond an inlet's search range (areaMin to areaMax) and " +
             (eq.outsideRange == 1 ? "is" : "are") + " left out");
  if (eq.unconverged > 0)
    Complain("warning: " + std::to_string(eq.unconverged) +
             " of the network solves of the search found no periodic state; an "
             "equilibrium next to them may be missing");

  int rc = WithOutput(o.output, [&](std::ostream& out) {
    if (o.format == "json") {
      nlohmann::ordered_json j = study::SystemJson(model, given, eq);
      if (reading) j["reading"] = study::ReadingJson(*reading);
      out << j.dump(2) << "\n";
    } else {
      WriteTable(out, model, given, eq, reading);
    }
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;

  int which = -1;
  study::FlowFieldOptions fo;
  fo.first = first;
  fo.second = second;
  fo.points = o.grid;
  fo.threads = o.threads;
  fo.areas = study::PlaneAreas(model, eq.equilibria, first, second, &which);
  study::FlowField field;
  try {
    field = study::ComputeFlowField(model, fo);
  } catch (const std::exception& e) {
    Complain(o.path + ": " + study::SolverExceptionFailure("the flow diagram's solves", e));
    return ExitFailure;
  }
  const std::vector<study::FlowPath> paths = study::FlowPaths(field, eq.equilibria);
  std::string note;
  for (std::size_t k = 0; k < model.InletCount(); ++k) {
    if (k == first || k == second) continue;
    note += (note.empty() ? "" : ", ") + c->channels[model.Inlets()[k]].name + " at " +
            Round(fo.areas[k], 4) + " " + study::AreaUnit(c->unitSystem);
  }
  if (!note.empty())
    note = "Held: " + note +
           (which >= 0 ? std::string(" (equilibrium ") + std::to_string(which + 1) + ", " +
                             study::SystemKindName(eq.equilibria[static_cast<std::size_t>(which)].kind) + ")"
                       : std::string(" (as given)"));
  try {
    rc = PlotFlowDiagram(o.plot, model, field, paths, eq.equilibria, note);
  } catch (const PlotError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  if (rc == ExitOk) SayWritten(o.plot);
  return rc;
}

}  // namespace

Subcommand AddSystemCommand(CLI::App& app) {
  auto o = std::make_shared<SystemOptions>();
  CLI::App* cmd = app.add_subcommand(
      "system",
      "A system of several inlets: each channel at its given area, every "
      "equilibrium of the inlets' areas (stable, unstable or saddle, with "
      "the eigenvalues of their evolution) and the flow diagram of two inlets");
  cmd->add_option("SYSTEM", o->path,
                  "System file (TOML): [sea] with unitSystem, tideAmp, tideAmp2, "
                  "period; [[basin]] tables with name, bayArea, riverFlow; "
                  "[[channel]] tables with name, from, to, area, perimeter, "
                  "channelLength, manningN, lossEntry, lossExit and, for an inlet "
                  "(from = \"sea\"), relationSet, tideFactor, tidePhase, shape")
      ->type_name("SYSTEM.toml")
      ->required();
  cmd->add_option("--format", o->format, "Output format: table (the default) or json")
      ->type_name("FORMAT")
      ->check(OneOf({"table", "json"}));
  cmd->add_option("-o,--output", o->output, "Write the output to FILE instead of standard output")
      ->type_name("FILE");
  AddCriterionOption(cmd, o->criterion);
  cmd->add_option("--plot", o->plot,
                  "Plot the flow diagram of two inlets into FILE (.png or .svg)")
      ->type_name("FILE");
  cmd->add_option("--pair", o->pair,
                  "The two inlets of the flow diagram (default: the first two); "
                  "the others stay at the areas of an equilibrium")
      ->delimiter(',')
      ->type_name("A,B");
  cmd->add_option("--grid", o->grid, "Points per axis of the flow diagram (default: 40)")
      ->type_name("N")
      ->check(IntegerFrom(5, 400));
  cmd->add_option("--points", o->points,
                  "Points per inlet of the equilibrium search's scan (default: 48 for "
                  "one open inlet, 24 for two, fewer for more)")
      ->type_name("N")
      ->check(IntegerFrom(study::FewestSearchPoints, 400));
  cmd->add_flag("--no-limit", o->noLimit,
                "Run an equilibrium search of more than a million network solves "
                "(the refusal says how many); its grid must still fit 16 GiB");
  AddThreadsOption(cmd, o->threads);
  return {cmd, [o] { return Run(*o); }};
}

}  // namespace zef::cli
