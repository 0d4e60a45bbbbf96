/*
 * Declares the section, sweep and batch subcommands to CLI11 and turns the raw --set and --format
 * texts into values the rest of the tool can use. Each Add function binds options to the fields of
 * a struct owned by the caller, which must therefore outlive the parse. CLI11 checks formats and
 * ranges while parsing; --set texts are only collected then, and are split later by
 * ParseOverrides.
 */
#include "tools/zefcalc/options.h"

#include <string>

#include "study/keys.h"
#include "tools/zefcalc/model_runs.h"
#include "tools/zefcalc/report.h"

namespace zef::cli {

namespace {

// Only spaces and tabs are dropped, and only at the ends: " a b\t" has its first other character
// at 1 and its last at 3, giving the 3 characters "a b". A text of blanks alone gives an empty
// string.
std::string TrimBlanks(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// "Case file (TOML) with tideAmp, tideAmp2, area, ..." from the key registry.
std::string CaseFileHelp(study::Mode mode) {
  std::string help = "Case file (TOML) with";
  const char* sep = " ";
  for (study::Key key : study::AllKeys()) {
    // Only keys that this mode requires under the first built-in relation are named in the help;
    // the others are passed over without a separator.
    if (!study::KeyRequired(key, mode, study::FirstBuiltInRelation)) continue;
    help += sep;
    help += study::KeyName(key);
    sep = ", ";
  }
  return help + NonlinearKeysHelp();
}

// The part that section and sweep have in common. Each adds its own --plot, since the help texts
// differ.
void AddCaseOptions(CLI::App* cmd, CaseOptions& o, study::Mode mode) {
  cmd->add_option("CASE", o.casePath, CaseFileHelp(mode))->required();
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

}  // namespace

CLI::App* AddSectionCommand(CLI::App& app, CaseOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "section", "Evaluate one inlet cross-section of a given area");
  AddCaseOptions(cmd, o, study::Mode::Section);
  cmd->add_option("--plot", o.plot,
                  "Plot the sea tide, bay tide and inlet velocity over "
                  "48 hours into FILE (.png or .svg)")
      ->type_name("FILE");
  AddModelOption(cmd, o.model, true);
  return cmd;
}

CLI::App* AddSweepCommand(CLI::App& app, CaseOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "sweep",
      "Sweep the inlet area: stability curves, the library's crossing and "
      "every equilibrium, stable or unstable");
  AddCaseOptions(cmd, o, study::Mode::Sweep);
  cmd->add_option("--plot", o.plot,
                  "Plot the stability diagram into FILE (.png or .svg); "
                  "the tides at the crossing go to FILE-tide.png/.svg")
      ->type_name("FILE");
  AddModelOption(cmd, o.model, true);
  AddCriterionOption(cmd, o.criterion);
  return cmd;
}

CLI::App* AddBatchCommand(CLI::App& app, BatchOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "batch",
      "Run many sweeps from a CSV file (one case a row, inputs named in the "
      "header row); writes every row back with steps, crossArea, crossVel, "
      "ampRatio and status. Exits with 2 when any row has bad input.");
  cmd->add_option("CASES", o.input, "Input CSV file ('-' for stdin)")
      ->required();
  cmd->add_option("-o,--output", o.output,
                  "Output CSV file (default: standard output)")
      ->type_name("FILE");
  // The check applies only to a value that is given, so 0 cannot be typed: the field's initial 0
  // can only mean that the option was absent.
  cmd->add_option("--threads", o.threads,
                  "Worker threads (default: every core)")
      ->check(CLI::Range(1u, 1024u));
  // Both bounds are size_t because CLI::Range takes one type for the pair. The upper one is 2^20,
  // or 1048576 rows.
  cmd->add_option("--chunk", o.chunk,
                  "Rows read and computed at a time (default: 4096)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 20));
  cmd->add_option("--set", o.sets,
                  "A value for every row: supplies a missing column or "
                  "overrides one (repeatable)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  AddModelOption(cmd, o.model, false);
  AddCriterionOption(cmd, o.criterion);
  return cmd;
}

// Splits at the first '=', so a value may contain more of them: "a = b=c" gives key "a" and value
// "b=c". An empty value is accepted, as in "a=", but an empty key is not.
std::optional<study::KeyOverride> SplitOverride(const std::string& text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  study::KeyOverride o{TrimBlanks(text.substr(0, eq)),
                       TrimBlanks(text.substr(eq + 1))};
  if (o.key.empty()) return std::nullopt;
  return o;
}

// Goes on after a bad entry so that one run reports them all. The good ones are appended to out
// even then, so the caller must look at the result before using it. Repeated keys are kept, in the
// order given.
bool ParseOverrides(const std::vector<std::string>& sets,
                    std::vector<study::KeyOverride>& out) {
  bool ok = true;
  for (const std::string& s : sets) {
    const std::optional<study::KeyOverride> o = SplitOverride(s);
    if (!o) {
      Complain("--set " + s + ": expected KEY=VALUE");
      ok = false;
    } else {
      out.push_back(*o);
    }
  }
  return ok;
}

// Any name that is not json or csv becomes Table, misspelt ones included; the check on the
// --format option is what keeps those out.
Format FormatOf(const std::string& name) {
  if (name == "json") return Format::Json;
  if (name == "csv") return Format::Csv;
  return Format::Table;
}

}  // namespace zef::cli
