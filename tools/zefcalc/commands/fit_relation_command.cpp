// zefcalc fit-relation: the area-prism relation A = c P^m of a survey of
// inlets (study/calibration/relation_fit.h), reported as a table, JSON or the case-file
// keys that section and sweep read, and plotted on request.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "study/case/case_file.h"
#include "tools/zefcalc/commands/case_loading.h"
#include "study/case/case_write.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/calibration/relation_fit.h"
#include "study/calibration/calibration_json.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/plot/plot.h"
#include "tools/zefcalc/output/report.h"
#include "tools/zefcalc/commands/study_commands.h"
#include "tools/zefcalc/plot/study_plots.h"

namespace zef::cli {

namespace {

// The precision of %g counts significant digits, not decimals, and trailing zeros are dropped:
// 0.123456 with 4 digits gives 0.1235, and 12.5 stays 12.5.
std::string Round(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// Four digits are needed at the top of the range that --confidence admits: 0.9999 gives "99.99 %",
// where three would print it as 100.
std::string Percent(double confidence) { return Round(100.0 * confidence, 4) + " %"; }

// The three keys, as case-file lines with what they mean beside them.
std::string RelationKeys(const study::RelationFit& f) {
  // The numbers go through TomlNumber, not Round, so the six digits shown in the table do not
  // limit what a case file gets.
  return "relationSet = " + std::to_string(study::FittedRelationSet) +
         "        # custom: A = prismCoef * P^prismExp\n"
         "prismCoef = " + study::TomlNumber(f.prismCoef) + "\n"
         "prismExp = " + study::TomlNumber(f.prismExp) + "\n";
}

void WriteTable(std::ostream& out, const std::string& origin, const study::RelationFit& f,
                std::int32_t units) {
  const std::string a = study::AreaUnit(units);
  const std::string p = units == study::EnglishUnits ? "ft^3" : "m^3";
  out << "Area-prism relation A = c P^m of " << f.points << " inlets (" << origin
      << "; A in " << a << ", P in " << p << ")\n\n";
  out << "  c (prismCoef)  " << Round(f.prismCoef, 6) << "   " << Percent(f.confidence)
      << " interval " << Round(f.coefInterval[0], 4) << " to " << Round(f.coefInterval[1], 4)
      << "\n";
  out << "  m (prismExp)   " << Round(f.prismExp, 6) << "   " << Percent(f.confidence)
      << " interval " << Round(f.expInterval[0], 4) << " to " << Round(f.expInterval[1], 4)
      << "\n";
  out << "  R^2 (log-log)  " << Round(f.r2, 4) << "\n";
  // The fit is made on ln A, so its scatter is a difference of logarithms, and exp turns it into a
  // ratio of areas: 0.2 prints as a factor of 1.22.
  out << "  scatter of ln A about the line: " << Round(f.residualSd, 3)
      << " (a factor of " << Round(std::exp(f.residualSd), 3) << ")\n";
  out << "\nCase-file keys (for section and sweep):\n\n" << RelationKeys(f);
}

}  // namespace

CLI::App* AddFitRelationCommand(CLI::App& app, FitRelationOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "fit-relation",
      "Fit the area-prism relation A = c P^m to a survey of inlets (least squares in "
      "log-log), with confidence intervals of c and m and R^2, written as the case-file "
      "keys relationSet, prismCoef and prismExp");
  cmd->add_option("INLETS", o.input,
                  "CSV file with columns area and prism, one inlet a row (other columns, "
                  "such as a name, are passed over)")
      ->type_name("INLETS.csv")
      ->required();
  // No check is attached here: the text is read by ReadUnitSystem when the command runs, and a bad
  // value is refused there.
  cmd->add_option("--units", o.units,
                  "Unit system of the table: SI (m^2, m^3; default) or English (ft^2, ft^3)")
      ->type_name("SYSTEM");
  // Both bounds are inclusive. The upper one stays short of 1, where a confidence interval would
  // have no finite width.
  cmd->add_option("--confidence", o.confidence, "Confidence of the intervals (default: 0.95)")
      ->type_name("P")
      ->check(NumberFrom(0.5, 0.9999));
  cmd->add_option("--format", o.format,
                  "Output format: table (the default), json, or toml (the case-file keys)")
      ->type_name("FORMAT")
      ->check(OneOf({"table", "json", "toml"}));
  cmd->add_option("--case", o.casePath,
                  "With --format toml: write this case file with the fitted relation in "
                  "place of its own")
      ->type_name("CASE.toml");
  cmd->add_option("-o,--output", o.output, "Write the output to FILE instead of standard output")
      ->type_name("FILE");
  cmd->add_option("--plot", o.plot,
                  "Plot the inlets and the fitted line with its confidence band into FILE "
                  "(.png or .svg)")
      ->type_name("FILE");
  return cmd;
}

int RunFitRelationCommand(const FitRelationOptions& o) {
  std::string problem;
  const std::optional<std::int32_t> units =
      study::ReadUnitSystem(study::InputValue::FromText(o.units), problem);
  if (!units) {
    Complain("--units " + o.units + ": " + problem);
    return ExitBadInput;
  }
  if (!o.casePath.empty() && o.format != "toml") {
    Complain("--case " + o.casePath + ": goes with --format toml");
    return ExitBadInput;
  }
  if (!PlotOptionOk(o.plot)) return ExitBadInput;

  // With --case: the case file read in whichever form it is (section or
  // sweep, or both), to be written back with the relation replaced.
  std::optional<study::CaseInputs> section, sweep;
  std::vector<RunFile> inputs = {{"the inlet table", o.input}};
  if (!o.casePath.empty()) {
    std::vector<std::string> sectionErrors, sweepErrors;
    section = study::LoadCase(o.casePath, study::Mode::Section, {}, sectionErrors);
    sweep = study::LoadCase(o.casePath, study::Mode::Sweep, {}, sweepErrors);
    if (!section && !sweep) {
      for (const std::string& e :
           sweepErrors.size() < sectionErrors.size() ? sweepErrors : sectionErrors)
        Complain(e);
      return ExitBadInput;
    }
    for (const RunFile& f : CaseFiles(o.casePath, {}, section ? *section : *sweep))
      inputs.push_back(f);
  }
  if (!OutputsAllowed(inputs, {{"-o", o.output}, {"--plot", o.plot}})) return ExitBadInput;

  std::vector<study::InletPoint> points;
  study::RelationFit fit;
  try {
    std::ifstream file;
    if (!study::OpenInputFile(o.input, file, problem)) {
      Complain(o.input + ": cannot read the inlet table: " + problem);
      return ExitBadInput;
    }
    points = study::ReadInletsCsv(file, o.input);
    fit = study::FitRelation(points, o.confidence);
  } catch (const study::RelationFitError& e) {
    Complain(std::string(e.what()).rfind(o.input, 0) == 0 ? e.what()
                                                          : o.input + ": " + e.what());
    return ExitBadInput;
  }

  std::string caseText;
  if (section || sweep) {
    study::CaseInputs c = section ? *section : *sweep;
    if (section && sweep) c.areaScale = sweep->areaScale;
    c.relationSet = study::FittedRelationSet;
    c.prismCoef = fit.prismCoef;
    c.prismExp = fit.prismExp;
    caseText = study::CaseToml(
        c, {section.has_value(), sweep.has_value()},
        o.casePath + " with the area-prism relation fitted by zefcalc fit-relation to the " +
            std::to_string(fit.points) + " inlets of " + o.input + " (R^2 " +
            Round(fit.r2, 4) + ")");
  }

  int rc = WithOutput(o.output, [&](std::ostream& out) {
    if (o.format == "json") {
      nlohmann::ordered_json j = study::RelationFitJson(fit);
      j["units"] = {{"system", study::UnitSystemName(*units)},
                    {"area", study::AreaUnit(*units)},
                    {"prism", *units == study::EnglishUnits ? "ft^3" : "m^3"}};
      out << j.dump(2) << "\n";
    } else if (o.format == "toml") {
      if (!caseText.empty())
        out << caseText;
      else
        out << "# Area-prism relation fitted to the " << fit.points << " inlets of " << o.input
            << " (R^2 " << Round(fit.r2, 4) << ")\n" << RelationKeys(fit);
    } else {
      WriteTable(out, o.input, fit, *units);
    }
    return true;
  });
  if (rc != ExitOk || o.plot.empty()) return rc;
  return WritePlots([&] {
    PlotRelationFit(o.plot, fit, points, *units, o.input);
    SayWritten(o.plot);
  });
}

}  // namespace zef::cli
