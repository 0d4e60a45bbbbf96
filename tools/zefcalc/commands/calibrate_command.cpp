// zefcalc calibrate: the inputs of a section case fitted to measured
// quantities (study/calibration/calibration.h), reported in the chosen format, and the
// calibrated case written as a case file on request; for a case that serves
// a sweep too, the reading of the calibrated case's sweep.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "study/calibration/calibrated_reading.h"
#include "study/calibration/calibration.h"
#include "study/case/case_file.h"
#include "study/case/case_write.h"
#include "study/case/number_format.h"
#include "study/calibration/calibration_json.h"
#include "study/runs/reading.h"
#include "study/runs/result_json.h"
#include "tools/zefcalc/commands/case_loading.h"
#include "tools/zefcalc/commands/model_runs.h"
#include "tools/zefcalc/commands/model_option.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/output/report.h"
#include "tools/zefcalc/commands/study_commands.h"

namespace zef::cli {

namespace {

// `digits` counts significant digits, not decimals: 0.0251234567 becomes "0.0251235" with the
// default 6. Infinities and NaN are left to FormatShortest.
std::string Round(double v, int digits = 6) {
  if (!std::isfinite(v)) return study::FormatShortest(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// Text as long as the column or longer still gets one blank, so neighbouring columns never touch:
// width 5 turns "abc" into "abc" and two blanks, and "abcdef" into "abcdef" and one.
std::string Pad(const std::string& s, std::size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

std::string QuantityList() {
  std::string s;
  for (study::Figure q : study::MeasurableFigures())
    s += std::string("\n  ") + study::FigureName(q).json + ": " + study::FigureMeaning(q);
  return s;
}

void WriteTable(std::ostream& out, const std::string& origin, const std::string& model,
                const study::CaseInputs& before, const study::CalibrationRequest& request,
                const study::CalibrationResult& r, const study::Reading* reading) {
  const std::int32_t u = before.unitSystem;
  out << "Calibration of " << origin << " (" << model << " model; " << r.method << ": "
      << r.iterations << (r.iterations == 1 ? " iteration, " : " iterations, ")
      << r.evaluations << " model evaluations)\n\nFitted inputs\n";
  for (std::size_t i = 0; i < request.fit.size(); ++i) {
    const study::FitInput f = request.fit[i];
    out << "  " << Pad(study::FitInputName(f), 15) << Pad(Round(r.values[i], 8), 14)
        << "(the case: " << Round(study::FitValue(before, f)) << ")";
    if (r.standardErrors) out << "  standard error " << Round((*r.standardErrors)[i], 3);
    out << "\n";
  }
  out << "\nMeasurements\n  " << Pad("quantity", 22) << Pad("target", 22) << Pad("achieved", 18)
      << "residual\n";
  for (std::size_t k = 0; k < request.targets.size(); ++k) {
    const study::Target& t = request.targets[k];
    const char* unit = study::FigureUnit(t.quantity, u);
    std::string name = study::FigureName(t.quantity).json;
    if (*unit) name += std::string(" [") + unit + "]";
    std::string target = Round(t.value, 8);
    if (t.uncertainty) target += " +- " + Round(*t.uncertainty, 3);
    out << "  " << Pad(name, 22) << Pad(target, 22) << Pad(Round(r.achieved[k], 10), 18)
        << Round(r.residuals[k], 3) << "\n";
  }
  if (request.fit.size() == 1 && request.fit.front() == study::FitInput::FrictionScale)
    out << "\nfrictionScale multiplies the whole loss: the calibrated case has manningN "
        << Round(r.fitted.manningN) << ", lossEntry " << Round(r.fitted.lossEntry)
        << ", lossExit " << Round(r.fitted.lossExit) << "\n";
  for (const std::string& note : r.notes) out << "\nNote: " << note << ".\n";
  for (const std::string& miss : r.misfits) out << "\nMisfit: " << miss << ".\n";
  if (reading == nullptr || reading->verdict.empty()) return;
  out << "\nReading of the calibrated case's sweep: " << reading->verdict << ".\n";
  if (!reading->river.empty()) out << "  River: " << reading->river << ".\n";
  for (const std::string& note : reading->notes) out << "  Note: " << note << ".\n";
}

}  // namespace

// CLI11 keeps references to the fields of `o` and fills them while parsing, so `o` has to outlive
// the parse.
CLI::App* AddCalibrateCommand(CLI::App& app, CalibrateOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "calibrate",
      "Fit inputs of a section case to measurements: the value of manningN, lossEntry, "
      "lossExit, channelLength or frictionScale (a factor on the whole loss) for which the "
      "model's quantities equal the measured ones. One input and one measurement: a "
      "bracketed root; more measurements: least squares. Exits with 2 when a target is out "
      "of reach, or when the fit misses a target by more than its uncertainty (1e-6 "
      "relative without one) unless --allow-misfit is given.");
  cmd->add_option("CASE", o.casePath,
                  "Case file (TOML) of the section: the keys of `zefcalc section`")
      ->type_name("CASE.toml")
      ->required();
  // Without allow_extra_args(false) a vector option takes the words after it too: in "--fit
  // manningN case.toml" the case file would be read as a second input. The other repeatable
  // options are limited in the same way.
  cmd->add_option("--fit", o.fit,
                  "Input to fit (repeatable): " + study::FitInputChoices())
      ->type_name("INPUT")
      ->required()
      ->allow_extra_args(false);
  cmd->add_option("--target", o.targets,
                  "Measured quantity (repeatable), QUANTITY=VALUE or QUANTITY=VALUE+-SD "
                  "(also VALUE\xC2\xB1SD), one of:" + QuantityList())
      ->type_name("Q=VALUE[+-SD]")
      ->required()
      ->allow_extra_args(false);
  cmd->add_option("--set", o.sets, "Override a key of the case file (repeatable)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  AddModelOption(cmd, o.model, ModelUse::One);
  cmd->add_option("--format", o.format, "Report format: table (the default) or json")
      ->type_name("FORMAT")
      ->check(OneOf({"table", "json"}));
  cmd->add_flag("--allow-misfit", o.allowMisfit,
               "Report a least-squares fit that misses a target by more than its uncertainty, "
               "and write it with -o, instead of refusing it (exit 2)");
  cmd->add_option("-o,--output", o.output,
                  "Write the calibrated case to FILE (TOML), for every other subcommand")
      ->type_name("FILE");
  return cmd;
}

int RunCalibrateCommand(const CalibrateOptions& o) {
  const study::Model* model = o.model;
  const std::string modelName = model->Name();
  study::CalibrationRequest request;
  bool ok = true;
  for (const std::string& f : o.fit) {
    const std::optional<study::FitInput> input = study::FitInputFromName(f);
    if (!input) {
      Complain("--fit " + f + ": not an input calibration fits (use " +
               study::FitInputChoices() + ")");
      ok = false;
    } else {
      request.fit.push_back(*input);
    }
  }
  // A quantity named by its old name is read, and said once.
  std::vector<std::string> oldNames;
  const auto target = [&oldNames](const std::string& t, std::string& problem) {
    std::string oldName;
    std::optional<study::Target> parsed = study::ParseTarget(t, problem, &oldName);
    if (!oldName.empty() &&
        std::find(oldNames.begin(), oldNames.end(), oldName) == oldNames.end()) {
      Complain("note: --target " + oldName);
      oldNames.push_back(oldName);
    }
    return parsed;
  };
  if (!ParseEach("--target", o.targets, target, request.targets)) ok = false;
  if (!ok) return ExitBadInput;

  int rc = ExitOk;
  const std::optional<study::CaseInputs> inputs =
      LoadOrComplain(o.casePath, o.sets, study::Mode::Section, rc);
  if (!inputs) return rc;
  if (!OutputsAllowed(CaseFiles(o.casePath, o.sets, *inputs), {{"-o", o.output}}))
    return ExitBadInput;
  // A file that serves a sweep too keeps its areaScale in the written case.
  std::vector<study::KeyOverride> overrides;
  ParseOverrides(o.sets, overrides);
  std::vector<std::string> ignored;
  const std::optional<study::CaseInputs> asSweep =
      study::LoadCase(o.casePath, study::Mode::Sweep, overrides, ignored);

  // The fit evaluates the section at the case's area, not a sweep: what of
  // the library's conventions decides it is the section's (its targets
  // that read the overtide's phase, a section in feet), which no sweep's
  // reading holds. The calibrated case's sweep, where there is one, shows
  // its reading's own below.
  study::ConventionQuery use{study::ConventionUse::Calibration, study::Criterion::Flood, {}};
  for (const study::Target& t : request.targets) use.targets.push_back(t.quantity);
  WarnOfConventions(*inputs, *model, use, o.casePath);
  study::CalibrationResult result;
  try {
    result = study::Calibrate(*inputs, request, *model);
  } catch (const study::CalibrationError& e) {
    Complain(e.what());
    return ExitBadInput;
  }
  if (!result.misfits.empty() && !o.allowMisfit) {
    std::string text = "no values of the fitted inputs meet every target; the least-squares fit "
                       "misses";
    for (const std::string& m : result.misfits) text += "\n  " + m;
    text += "\nnothing written; give --allow-misfit to report this fit (and write it with -o)";
    Complain(text);
    return ExitBadInput;
  }
  study::CaseInputs fitted = result.fitted;
  std::optional<study::Reading> reading;
  if (asSweep) {
    fitted.areaScale = asSweep->areaScale;
    reading = study::CalibratedReading(fitted, *model);
  }
  if (reading)
    for (const std::string& w : reading->warnings)
      Warn(o.casePath + ": the calibrated case's sweep: " + w);

  rc = WithOutput("", [&](std::ostream& out) {
    if (o.format == "json") {
      nlohmann::ordered_json j = study::CalibrationJson(request, result, modelName);
      if (reading) j["reading"] = study::ReadingJson(*reading);
      out << j.dump(2) << "\n";
    } else {
      WriteTable(out, o.casePath, modelName, *inputs, request, result,
                 reading ? &*reading : nullptr);
    }
    return true;
  });
  if (rc != ExitOk || o.output.empty()) return rc;

  std::string heading = "Calibrated by zefcalc calibrate (" + modelName + " model) from " +
                        o.casePath + ":";
  for (std::size_t i = 0; i < request.fit.size(); ++i)
    heading += std::string("\n  ") + study::FitInputName(request.fit[i]) + " = " +
               study::FormatShortest(result.values[i]);
  heading += "\nto the measurements";
  for (std::size_t k = 0; k < request.targets.size(); ++k) {
    const study::Target& t = request.targets[k];
    heading += std::string("\n  ") + study::FigureName(t.quantity).json + " = " +
               study::FormatShortest(t.value) +
               (t.uncertainty ? " +- " + study::FormatShortest(*t.uncertainty) : std::string()) +
               " (achieved " + study::FormatShortest(result.achieved[k]) + ")";
  }
  try {
    WriteWholeFile(o.output, study::CaseToml(fitted, {true, asSweep.has_value()}, heading));
  } catch (const OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  SayWritten("the calibrated case to " + o.output);
  return ExitOk;
}

}  // namespace zef::cli
