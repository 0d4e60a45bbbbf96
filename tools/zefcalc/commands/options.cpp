#include "tools/zefcalc/commands/options.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "study/case/case_error.h"
#include "study/case/keys.h"
#include "study/case/relations.h"
#include "study/runs/sweep_end.h"
#include "tools/zefcalc/commands/model_option.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/report.h"
#include "zefcalc_version.h"

namespace zef::cli {

namespace {

// "Case file (TOML) with tideAmp, tideAmp2, area, ..." from the key registry.
std::string CaseFileHelp(study::Mode mode) {
  std::string help = "Case file (TOML), - for standard input. Its keys:";
  // Starts as a space and becomes a comma once a key is written, so keys skipped by the loop leave
  // no stray comma.
  const char* sep = " ";
  for (study::Key key : study::AllKeys()) {
    // Lists the keys required under a built-in relation set. The two that a custom set needs are
    // therefore written by hand in the return below, and that text has to follow any change to
    // them.
    if (!study::KeyRequired(key, mode, study::FirstBuiltInRelation)) continue;
    help += sep;
    help += study::KeyName(key);
    sep = ", ";
  }
  return help + " (and prismCoef, prismExp for a custom relationSet)" + NonlinearKeysHelp();
}

// How the library's sweep runs and ends (sweep_end.h).
std::string SweepRuleHelp() {
  // The numbers come from the study layer, but the rule itself (from the second step on, below the
  // stop velocity, not above the step before) is plain text here and must be edited when the rule
  // changes.
  return "The sweep tries the areas " + study::SweepFactorsText() +
         ", ... x areaScale; it stops at the first step (from the second on) whose peak "
         "velocity is below the stop velocity (" + study::StopVelocitiesText() +
         ") and not above the one before, else after " + study::MaxSweepStepsText() +
         " steps (" + study::LastSweepFactorText() + " x areaScale). The table says which.\n\n";
}

// The relation sets and their coefficients, from the study's table.
void AddRelationHelp(CLI::App* cmd, const std::string& before = "") {
  // CLI11's footer() replaces an earlier footer, so text meant to stand above the relation sets
  // has to arrive through `before`, not by a call of its own.
  cmd->footer(before + study::RelationSetsHelp());
}

void AddSetOption(CLI::App* cmd, std::vector<std::string>& sets, const char* help) {
  // A vector option would by default go on taking the words after it. With extra arguments off,
  // `--set manningN=0.025 case.toml` takes one value and leaves case.toml for the positional
  // argument.
  cmd->add_option("--set", sets, help)->type_name("KEY=VALUE")->allow_extra_args(false);
}

// CLI11 keeps references to the fields of `o`, so it must outlive the parse. `mode` affects only
// which keys the help text names.
void AddCaseOptions(CLI::App* cmd, CaseOptions& o, study::Mode mode) {
  cmd->add_option("CASE", o.casePath, CaseFileHelp(mode))->type_name("CASE.toml")->required();
  AddSetOption(cmd, o.sets,
               "Override a key of the case file, e.g. --set manningN=0.025 (repeatable)");
  cmd->add_option("--format", o.format, "Output format: table (the default), json or csv")
      ->type_name("FORMAT")
      ->check(OneOf({"table", "json", "csv"}));
  cmd->add_option("-o,--output", o.output,
                  "Write the output to FILE instead of standard output")
      ->type_name("FILE");
  // Every unknown argument is kept and said after parsing.
  cmd->allow_extras();
}

const std::vector<std::string>& SubcommandNames() {
  // These names serve the messages only. A new subcommand has to be added here and in InputOf as
  // well as registered in the constructor.
  static const std::vector<std::string> names = {"section",     "sweep",        "batch",
                                                 "calibrate",   "fit-relation", "uncertainty",
                                                 "system",      "evolve"};
  return names;
}

// The input file each subcommand takes, as its messages name it.
struct InputFile {
  const char* noun;   // "case file"
  const char* usage;  // "CASE.toml, or - for standard input"
  const char* takes;  // "one case file"
};

// The names are compared as registered; one that is not listed gets the generic wording at the
// end. Where a command reads standard input, `usage` has to say so, since the message about a
// missing file prints it as is.
InputFile InputOf(const std::string& command) {
  if (command == "section" || command == "sweep")
    return {"case file", "CASE.toml, or - for standard input", "one case file"};
  if (command == "batch")
    return {"batch file", "CASES.csv, or - for standard input", "one CSV file"};
  if (command == "calibrate" || command == "uncertainty")
    return {"case file", "CASE.toml", "one case file"};
  if (command == "fit-relation") return {"inlet table", "INLETS.csv", "one CSV file"};
  if (command == "system") return {"system file", "SYSTEM.toml", "one system file"};
  if (command == "evolve")
    return {"case file", "CASE.toml, or - for standard input", "one case file"};
  return {"input file", "FILE", "one input file"};
}

// A lone "-" is not an option, because it stands for standard input; that is why the size must
// exceed 1.
bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// What CLI11 leaves to the tool: arguments it did not take, no subcommand.
// "" when all is well.
std::string Leftovers(const CommandLine& cl) {
  // Without its recurse argument, remaining() gives only what the top level did not take. The
  // subcommand's own leftovers are read separately below.
  const std::vector<std::string> top = cl.app.remaining();
  // Comes before the test for a missing subcommand: `zefcalc swep` selects none, and the message
  // should name the mistyped word. Only the first leftover is reported.
  if (!top.empty()) {
    if (LooksLikeOption(top.front()))
      return "unknown option " + study::ForMessage(top.front()) +
             " (zefcalc --help lists the options)";
    return "unknown subcommand " + Quoted(top.front()) + " (the subcommands are " +
           Listed(SubcommandNames(), " and ") + ")";
  }
  // CLI11 lists the subcommand that was given (at most one is allowed).
  const std::vector<CLI::App*> given = cl.app.get_subcommands();
  const CLI::App* cmd = given.empty() ? nullptr : given.front();
  if (cmd == nullptr)
    return "no subcommand given: use " + Listed(SubcommandNames()) +
           " (zefcalc --help says what each does)";
  const std::string name = cmd->get_name();
  const std::vector<std::string> extra = cmd->remaining();
  if (!extra.empty()) {
    if (LooksLikeOption(extra.front()))
      return name + ": unknown option " + study::ForMessage(extra.front()) + " (zefcalc " +
             name + " --help lists the options)";
    // In `sweep case.toml --set a=1 b=2` the option takes a=1 and CASE is already filled, so b=2
    // ends up here; its '=' adds the hint that each pair needs its own --set.
    return name + ": unexpected argument " + Quoted(extra.front()) + " (it takes " +
           InputOf(name).takes +
           (extra.front().find('=') != std::string::npos ? "; each KEY=VALUE needs its --set"
                                                         : "") +
           ")";
  }
  return {};
}

// A subcommand run without its input file.
std::string NoInputFile(const CLI::App* cmd) {
  const std::string& name = cmd->get_name();
  const InputFile in = InputOf(name);
  // For sweep this gives "sweep: no case file given (zefcalc sweep CASE.toml, or - for standard
  // input)".
  return name + ": no " + in.noun + " given (zefcalc " + name + " " + in.usage + ")";
}

// CLI11's own refusals in the tool's words. The checks of values are the
// tool's already (OneOf, IntegerFrom); what is left is a subcommand without
// its input file and an option at the end of the line without its value.
std::string Reworded(const CommandLine& cl, const CLI::ParseError& e) {
  std::string what = e.what();
  const std::vector<CLI::App*> given = cl.app.get_subcommands();
  // CLI11 begins this error with the name of what is missing. A name without a leading dash is a
  // positional argument, and a leading dash marks an option, which the next test handles.
  if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && !what.empty() &&
      what[0] != '-') {
    // The required argument of each subcommand that is no option: its
    // input file.
    for (const CLI::App* cmd : given)
      if (cmd->parsed()) return NoInputFile(cmd);
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && !given.empty())
    return given.front()->get_name() + ": " + what + " (zefcalc " +
           given.front()->get_name() + " --help lists the options)";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // CLI11 puts the option's name before the first colon. `--plot` without a value thus becomes
    // "--plot: a value is missing (--plot FILE)". If the text does not start with a known option,
    // the lookup gives null and the general wording below is used.
    const std::string option = what.substr(0, what.find(':'));
    for (const CLI::App* cmd : given) {
      const CLI::Option* opt = cmd->get_option_no_throw(option);
      if (opt != nullptr && cmd->parsed())
        return option + ": a value is missing (" + option + " " + opt->get_type_name() + ")";
    }
  }
  // std::tolower is defined only for unsigned char values and EOF, while a plain char may be
  // negative, hence the cast. A leading dash is left as it is.
  if (!what.empty()) what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  return what;
}

}  // namespace

CommandLine::CommandLine()
    : app("zefcalc - stability of a tidal inlet: evaluate a cross-section, sweep the inlet "
          "area for the stability diagram and its equilibria, run many cases from a CSV "
          "file, calibrate a case to measurements, fit the area-prism relation of a survey, "
          "weigh the verdict's uncertainty, or study a system of several inlets.\n"
          "Exit codes: 0 success, 2 bad input (also an output that would replace an input "
          "of the run or another output), 1 other failure.",
          "zefcalc") {
  app.set_version_flag("--version", std::string("zefcalc ") + ZEFCALC_VERSION_STRING,
                       "Print the version and exit");
  app.allow_extras();

  sectionCmd = app.add_subcommand("section", "Evaluate one inlet cross-section of a given area");
  AddCaseOptions(sectionCmd, section, study::Mode::Section);
  sectionCmd
      ->add_option("--plot", section.plot,
                   "Plot the sea tide, bay tide and inlet velocity over 48 hours into FILE "
                   "(.png or .svg)")
      ->type_name("FILE");
  AddModelOption(sectionCmd, section.models);
  AddRelationHelp(sectionCmd);

  sweepCmd = app.add_subcommand(
      "sweep",
      "Sweep the inlet area: stability curves, the library's crossing and every equilibrium, "
      "stable or unstable");
  AddCaseOptions(sweepCmd, sweep, study::Mode::Sweep);
  sweepCmd
      ->add_option("--plot", sweep.plot,
                   "Plot the stability diagram into FILE (.png or .svg); the tides at the "
                   "crossing go to FILE-tide.png/.svg")
      ->type_name("FILE");
  AddModelOption(sweepCmd, sweep.models);
  AddCriterionOption(sweepCmd, sweep.criterion);
  AddRelationHelp(sweepCmd, SweepRuleHelp());

  batchCmd = app.add_subcommand(
      "batch",
      "Run many sweeps from a CSV file (one case a row, inputs named in the header row, other "
      "columns passed through); writes every row back with steps, crossArea, crossVel, "
      "ampRatio and status. Exits with 2 when any row has bad input.");
  batchCmd->add_option("CASES", batch.input, "Input CSV file, - for standard input")
      ->type_name("CASES.csv")
      ->required();
  batchCmd
      ->add_option("-o,--output", batch.output, "Output CSV file (default: standard output)")
      ->type_name("FILE");
  AddThreadsOption(batchCmd, batch.threads);
  batchCmd
      ->add_option("--chunk", batch.chunk,
                   "Rows read and computed at a time, 1 to 1048576 (default: 4096)")
      ->type_name("ROWS")
      ->check(IntegerFrom(1, std::uint64_t{1} << 20));
  AddSetOption(batchCmd, batch.sets,
               "A value for every row: supplies a missing column or overrides one (repeatable)");
  AddModelOption(batchCmd, batch.model, ModelUse::EveryRow);
  AddCriterionOption(batchCmd, batch.criterion);
  batchCmd->allow_extras();
  AddRelationHelp(batchCmd);

  calibrateCmd = AddCalibrateCommand(app, calibrate);
  fitRelationCmd = AddFitRelationCommand(app, fitRelation);
  uncertaintyCmd = AddUncertaintyCommand(app, uncertainty);
  system = AddSystemCommand(app);
  evolve = AddEvolveCommand(app);
}

std::optional<int> ParseCommandLine(CommandLine& cl, int argc, char** argv) {
  try {
    // The help and version exceptions derive from CLI::ParseError, so their handlers must stand
    // before the general one; otherwise --help would be reported as bad input. For them exit()
    // prints the text and returns 0.
    cl.app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cl.app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cl.app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cl.app.exit(e);
  } catch (const CLI::ParseError& e) {
    Complain(Reworded(cl, e));
    return ExitBadInput;
  }
  // Reached only when the parse threw nothing, so a missing case file is reported ahead of an
  // unknown option.
  const std::string left = Leftovers(cl);
  if (left.empty()) return std::nullopt;
  Complain(left);
  return ExitBadInput;
}

}  // namespace zef::cli
