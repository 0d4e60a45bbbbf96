// The browser explorer's way into the study layer: a few C functions that
// the page calls in the WebAssembly module, each taking and returning text.
//
// Everything the explorer uses of the study layer comes through this one
// file: the key registry and the case builder with its checks, the TOML
// case reader, the section and sweep runs with every equilibrium, the
// decision that results which are not finite are bad input, the warnings,
// the JSON and CSV forms of the results, and the reading of the diagram.
// The page holds no physics and no checks of its own: what it shows is
// what these functions return, and a case gives the page the numbers
// `zefcalc section` and `zefcalc sweep --format json` print for it.
//
//   zef_keys()                       the input keys: names, units, modes
//   zef_run(mode, inputs, format, options)
//                                    a section (mode 0) or sweep (1) of the
//                                    inputs, as the study's JSON (format 0)
//                                    or CSV (1); `options` a JSON object of
//                                    "model" (linear, nonlinear), "criterion"
//                                    (flood, ebb, max) and, for a sweep,
//                                    "start": the text of an area whose fate
//                                    the answer tells, with the reading of
//                                    the diagram (study::ReadResult: its
//                                    verdict, "resolved" and its "notes")
//   zef_run_models(inputs, format, options)
//                                    a sweep by several models ("models"),
//                                    as `zefcalc sweep --model a,b,c`
//   zef_number(text)                 a text read as a number as the checks
//                                    read it ({"value": null} when it is not
//                                    one: "0x10" is not)
//   zef_load_case(name, bytes, size, model)
//                                    the inputs of a case file's bytes, or
//                                    the system of inlets it describes
//   zef_system(name, text, criterion)
//                                    a system of inlets: the study's JSON of
//                                    `zefcalc system --format json`
//   zef_system_view(name, text, criterion, options)
//                                    the same from one search, with the flow
//                                    diagram of two of its inlets
//   zef_flow_path(flow, point)       a trajectory of that diagram from a point
//   zef_system_tables(name, text)    a system file's tables, for editing
//   zef_system_edit(name, tables, criterion, options)
//                                    the system view of edited tables, and
//                                    their TOML text
//   zef_save_case(mode, inputs)      a case file of the inputs
//   zef_period_series(inputs, options)
//                                    the section's sea, bay and velocity
//                                    through one period from the model's
//                                    continuous answer (Model::
//                                    PeriodSeriesOf), with its peaks and
//                                    its CSV; `options` {"model", "points"}
//   zef_free(text)                   gives back a returned string
//
// `inputs` is a JSON object of case-file keys (either spelling). Numbers are
// taken as the TOML reader takes them (an integer literal as an integer, any
// other as a float); a string is read as the command line's --set values are
// ("0.03", "1e6", "SI"), which is how the page passes what is typed into its
// fields; anything else is refused by the checks as of the wrong type.
//
// Every answer is one JSON object: {"ok": true, ...} or {"ok": false,
// "errors": [...]} where each error has "text" (the message as the tool
// prints it) and, for a key's problem, "key" (as spelled in the inputs) and
// "what". Inputs whose results are not finite are refused like any other
// bad input, with the study's message (the tool exits 2 for them). Returned
// strings come from malloc and go back through zef_free.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
// Natively this file is only compiled, for the static checks.
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/case/case_error.h"
#include "study/case/case_file.h"
#include "study/case/case_inputs.h"
#include "study/case/case_parse.h"
#include "study/case/case_warnings.h"
#include "study/models/convention_warnings.h"
#include "study/models/criterion.h"
#include "study/models/finite_answer.h"
#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/models/refusals.h"
#include "study/models/period_series.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/case/relations.h"
#include "study/runs/reading.h"
#include "study/runs/result_csv.h"
#include "study/runs/result_json.h"
#include "study/runs/run.h"
#include "study/systems/system_answer.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
#include "study/systems/system_field.h"
#include "study/systems/system_file.h"
#include "study/systems/system_json.h"
#include "study/systems/system_warnings.h"

// The share of a system's search done, handed to the module's onProgress
// where the page's worker set one (core.js); the search's results do not
// depend on it.
#ifdef __EMSCRIPTEN__
EM_JS(void, zef_search_progress, (double done, double total), {
  if (typeof Module['onProgress'] === 'function') Module['onProgress'](done, total);
});
#else
namespace {
void zef_search_progress(double /*done*/, double /*total*/) {}
}  // namespace
#endif

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace study = zef::study;

char* Give(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

std::string Dump(const ordered_json& j) {
  // Invalid UTF-8 from a file name or a value quoted in a message is
  // replaced rather than thrown on.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

ordered_json Failure(const std::vector<study::CaseError>& errors) {
  ordered_json list = ordered_json::array();
  for (const study::CaseError& e : errors)
    list.push_back({{"key", e.key}, {"what", e.what}, {"text", e.Text()}});
  return {{"ok", false}, {"errors", list}};
}

ordered_json Failure(const std::vector<std::string>& messages) {
  ordered_json list = ordered_json::array();
  for (const std::string& m : messages) list.push_back({{"text", m}});
  return {{"ok", false}, {"errors", list}};
}

study::Mode ModeOf(int mode) {
  return mode == 0 ? study::Mode::Section : study::Mode::Sweep;
}

// A JSON value as the case builder takes it, matching the TOML reader's
// types: integer literals are integers, other numbers floats, strings text.
study::InputValue ValueOf(const json& v) {
  using study::InputValue;
  switch (v.type()) {
    case json::value_t::number_integer:
      return InputValue::FromInteger(v.get<std::int64_t>());
    case json::value_t::number_unsigned: {
      const std::uint64_t u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return InputValue::FromInteger(static_cast<std::int64_t>(u));
      return InputValue::FromReal(static_cast<double>(u));
    }
    case json::value_t::number_float: return InputValue::FromReal(v.get<double>());
    case json::value_t::string: return InputValue::FromText(v.get<std::string>());
    case json::value_t::boolean: return InputValue::FromOther("boolean");
    case json::value_t::null: return InputValue::FromOther("null");
    case json::value_t::array: return InputValue::FromOther("array");
    case json::value_t::object: return InputValue::FromOther("object");
    case json::value_t::binary:
    case json::value_t::discarded: break;
  }
  return InputValue::FromOther("unknown");
}

// The checked inputs of a JSON object of keys, or the builder's errors; the
// case's warnings (a prism key ignored, a perimeter too short) as the tool
// prints them.
std::optional<study::CaseInputs> Build(const char* text, study::Mode mode,
                                       std::vector<study::CaseError>& errors,
                                       std::vector<std::string>& warnings) {
  const json parsed = json::parse(text ? text : "", nullptr, false);
  if (!parsed.is_object()) {
    errors.push_back({"inputs", "must be an object of case-file keys"});
    return std::nullopt;
  }
  study::CaseBuilder builder(mode);
  for (const auto& [name, value] : parsed.items()) builder.Set(name, ValueOf(value));
  std::optional<study::CaseInputs> inputs = builder.Finish();
  errors = builder.Errors();
  for (const study::CaseWarning& w : builder.Warnings()) warnings.push_back(w.Text());
  return inputs;
}

ordered_json Strings(const std::vector<std::string>& texts) {
  ordered_json list = ordered_json::array();
  for (const std::string& t : texts) list.push_back(t);
  return list;
}

// The model and criterion of a run's options; false with the errors of a
// name that is none.
struct RunOptions {
  const study::Model* model = &study::DefaultModel();
  study::Criterion criterion = study::Criterion::Flood;
  std::string start;  // the text of the area whose fate a sweep tells
};

bool ReadOptions(const char* text, RunOptions& o, std::vector<std::string>& errors) {
  const json parsed = json::parse(text ? text : "{}", nullptr, false);
  if (!parsed.is_object()) {
    errors.push_back("options: must be an object of model, criterion and start");
    return false;
  }
  if (const auto m = parsed.find("model"); m != parsed.end() && !m->is_null()) {
    const std::string name = m->is_string() ? m->get<std::string>() : m->dump();
    std::string problem;
    o.model = study::ModelByName(name, problem);
    if (!o.model) errors.push_back("model: " + problem);
  }
  if (const auto c = parsed.find("criterion"); c != parsed.end() && !c->is_null()) {
    const std::string name = c->is_string() ? c->get<std::string>() : c->dump();
    const std::optional<study::Criterion> k = study::CriterionFromName(name);
    if (k) o.criterion = *k;
    else errors.push_back("criterion: unknown criterion \"" + name + "\" (use " + study::CriterionChoices() + ")");
  }
  if (const auto s = parsed.find("start"); s != parsed.end() && s->is_string()) o.start = s->get<std::string>();
  return errors.empty();
}

// What a model refuses of a checked case, as the tool says it (with the
// page's way to a model that runs it, where one does: ModelToRunInstead).
std::vector<study::CaseError> Refused(const study::CaseInputs& inputs, const study::Model& model) {
  std::vector<study::CaseError> out = model.Refusals(inputs);
  for (study::CaseError& e : out)
    if (const study::Model* other = study::ModelToRunInstead(e, model, inputs))
      e.what += std::string(" (choose the ") + other->Name() + " model)";
  return out;
}

// The sweep's CSV as `zefcalc sweep --format csv` writes it: the ebb peak's
// column wherever the run has that curve (another criterion than the flood
// peak, or a model that gives it), which the one-model form of the tool's
// multi-model CSV writes and the plain form does not.
std::string SweepCsvOf(const study::SweepResult& r) {
  return study::SweepsCsv({r});
}

// The warnings the tool prints for a section of the case (`zefcalc section`):
// the case's own and the library's conventions where they decide the
// section's peaks. They go with the section's CSV and series (the page's
// caption of them); its JSON answer keeps the case's own as "warnings"
// (the page shows them with the sweep's) and these as "sectionWarnings"
// (shown beside the section's tides and series).
std::vector<std::string> SectionWarnings(const study::CaseInputs& inputs, const study::Model& model,
                                         std::vector<std::string> warnings) {
  for (std::string& w : study::ConventionWarnings(
           inputs, model, study::ConventionQuery{study::ConventionUse::Section, study::Criterion::Flood, {}},
           study::ModelSpelling::Tool))
    warnings.push_back(std::move(w));
  return warnings;
}

// Texts in their first order, each once (the warnings of several models).
void AddOnce(std::vector<std::string>& to, const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (std::find(to.begin(), to.end(), t) == to.end()) to.push_back(t);
}

std::string Run(int mode, const char* inputsText, int format, const char* optionsText) {
  std::vector<study::CaseError> errors;
  std::vector<std::string> warnings;
  RunOptions o;
  if (std::vector<std::string> bad; !ReadOptions(optionsText, o, bad)) return Dump(Failure(bad));
  const std::optional<study::CaseInputs> inputs =
      Build(inputsText, ModeOf(mode), errors, warnings);
  if (!inputs) return Dump(Failure(errors));
  if (const auto refused = Refused(*inputs, *o.model); !refused.empty()) return Dump(Failure(refused));
  const bool csv = format == 1;
  if (ModeOf(mode) == study::Mode::Section) {
    const study::SectionResult r = study::RunSection(*inputs, *o.model);
    if (const std::string why = study::SectionNotFinite(*inputs, r); !why.empty())
      return Dump(Failure(std::vector<std::string>{why}));
    if (csv)
      return Dump({{"ok", true},
                   {"csv", study::SectionCsv(r)},
                   {"warnings", Strings(SectionWarnings(*inputs, *o.model, warnings))}});
    return Dump({{"ok", true},
                 {"warnings", Strings(warnings)},
                 {"sectionWarnings", Strings(SectionWarnings(*inputs, *o.model, warnings))},
                 {"result", study::SectionJson(*inputs, r)}});
  }
  const study::SweepResult r = study::RunSweep(*inputs, *o.model, o.criterion);
  if (const std::string why = study::SweepNotFinite(*inputs, r); !why.empty())
    return Dump(Failure(std::vector<std::string>{why}));
  // The reading every front end shows (no ranges when the samples cannot
  // carry a verdict), what decided it and its warnings; the sweep's JSON
  // carries it too, as the tool's does.
  const study::Reading read = study::ReadResult(*inputs, r, *o.model);
  warnings.insert(warnings.end(), read.warnings.begin(), read.warnings.end());
  if (csv) return Dump({{"ok", true}, {"csv", SweepCsvOf(r)}, {"warnings", Strings(warnings)}});
  ordered_json result = study::SweepJson(*inputs, r);
  result["reading"] = study::ReadingJson(read);
  const std::vector<study::AreaRange>& ranges = read.ranges;
  const std::string unit = study::AreaUnit(inputs->unitSystem);
  const std::string& reading = read.verdict;
  std::vector<std::string> notes = read.notes;
  if (!read.river.empty()) notes.insert(notes.begin(), read.river);
  // The start area as the checks read a number: refused text has no fate.
  const std::optional<double> start = study::NumberOfText(o.start);
  const std::string fate = start ? study::StartSentence(ranges, *start, unit) : std::string();
  return Dump({{"ok", true},
               {"reading", reading.empty() ? ordered_json(nullptr) : ordered_json(reading)},
               {"resolved", read.resolved},
               {"notes", Strings(notes)},
               {"fate", fate.empty() ? ordered_json(nullptr) : ordered_json(fate)},
               {"start", start ? ordered_json(*start) : ordered_json(nullptr)},
               {"warnings", Strings(warnings)},
               {"result", result}});
}

// The sweeps of one case by several models, as `zefcalc sweep --model
// a,b,c` gives them: `options` {"models": [...], "criterion"}; the JSON an
// object of each model's sweep by its name (with each one's reading and
// warnings beside it, as a single run's), or the CSV with a column per
// model for each curve. A model that refuses the case is listed under
// "refused" with its messages, the others run.
std::string RunModels(const char* inputsText, int format, const char* optionsText) {
  const json parsed = json::parse(optionsText ? optionsText : "{}", nullptr, false);
  if (!parsed.is_object() || !parsed.contains("models") || !parsed["models"].is_array() ||
      parsed["models"].empty())
    return Dump(Failure(std::vector<std::string>{"options: a list of models is needed"}));
  std::vector<const study::Model*> models;
  for (const json& m : parsed["models"]) {
    std::string problem;
    const study::Model* model = study::ModelByName(m.is_string() ? m.get<std::string>() : m.dump(), problem);
    if (!model) return Dump(Failure(std::vector<std::string>{"model: " + problem}));
    models.push_back(model);
  }
  RunOptions o;
  {
    json single = json::object();
    if (parsed.contains("criterion")) single["criterion"] = parsed["criterion"];
    if (std::vector<std::string> bad; !ReadOptions(single.dump().c_str(), o, bad)) return Dump(Failure(bad));
  }
  std::vector<study::CaseError> errors;
  std::vector<std::string> warnings;
  const std::optional<study::CaseInputs> inputs = Build(inputsText, study::Mode::Sweep, errors, warnings);
  if (!inputs) return Dump(Failure(errors));
  std::vector<study::SweepResult> results;
  std::vector<std::string> all;  // every model's warnings, for the CSV
  ordered_json refused = ordered_json::object();
  ordered_json each = ordered_json::object();
  for (const study::Model* m : models) {
    if (const auto r = Refused(*inputs, *m); !r.empty()) {
      refused[m->Name()] = Failure(r)["errors"];
      continue;
    }
    study::SweepResult r = study::RunSweep(*inputs, *m, o.criterion);
    if (const std::string why = study::SweepNotFinite(*inputs, r); !why.empty()) {
      refused[m->Name()] = Failure(std::vector<std::string>{why})["errors"];
      continue;
    }
    const study::Reading read = study::ReadResult(*inputs, r, *m);
    std::vector<std::string> own = warnings;
    own.insert(own.end(), read.warnings.begin(), read.warnings.end());
    AddOnce(all, own);
    ordered_json sweep = study::SweepJson(*inputs, r);
    sweep["reading"] = study::ReadingJson(read);
    each[m->Name()] = {{"reading", read.verdict.empty() ? ordered_json(nullptr) : ordered_json(read.verdict)},
                       {"notes", Strings(read.notes)},
                       {"warnings", Strings(own)},
                       {"result", sweep}};
    results.push_back(std::move(r));
  }
  if (format == 1)
    return Dump({{"ok", true},
                 {"csv", results.empty() ? std::string() : study::SweepsCsv(results)},
                 {"warnings", Strings(all)},
                 {"refused", refused}});
  return Dump({{"ok", true}, {"models", each}, {"refused", refused}});
}

std::string Number(const char* text) {
  const std::optional<double> v = study::NumberOfText(text ? text : "");
  return Dump({{"ok", true}, {"value", v ? ordered_json(*v) : ordered_json(nullptr)}});
}

// The file name as it appears in messages: its last path part, without
// control characters; "case.toml" when nothing usable is left.
std::string SafeName(const char* name) {
  std::string s = name ? name : "";
  const std::size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  std::string clean;
  for (char ch : s) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 0x20 && u != 0x7f) clean += ch;
  }
  if (clean.size() > 100) {
    clean.resize(100);
    // Not in the middle of a UTF-8 sequence.
    while (!clean.empty() && (static_cast<unsigned char>(clean.back()) & 0xc0) == 0x80)
      clean.pop_back();
    if (!clean.empty() && static_cast<unsigned char>(clean.back()) >= 0xc0) clean.pop_back();
  }
  if (clean.empty() || clean == "." || clean == "..") clean = "case.toml";
  return clean;
}

// Whether a TOML text is a system of inlets: it has a [sea] table or
// [[basin]] or [[channel]] tables at its top level, which no single-inlet
// case has.
bool IsSystemText(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    for (std::string_view head : {"[sea]", "[[sea.", "[[basin]]", "[[channel]]", "[ sea ]", "[[ basin ]]", "[[ channel ]]"})
      if (line.substr(0, head.size()) == head) return true;
  }
  return false;
}

// A system of inlets: `zefcalc system --format json` of its TOML text.
std::string System(const char* name, const char* text, const char* criterionName) {
  const std::string file = SafeName(name);
  std::vector<std::string> errors;
  const std::optional<study::Criterion> criterion =
      study::CriterionFromName(criterionName ? criterionName : "flood");
  if (!criterion)
    return Dump(Failure(std::vector<std::string>{std::string("criterion: use ") + study::CriterionChoices()}));
  const std::optional<study::SystemCase> c = study::ReadSystemText(text ? text : "", file, errors);
  if (!c) return Dump(Failure(errors));
  const study::SystemModel model(*c, *criterion);
  if (const std::string refused = study::SearchCostRefusal(model, {}); !refused.empty())
    return Dump(Failure(std::vector<std::string>{file + ": " + refused}));
  const study::SystemModel::Evaluation given = model.Evaluate(model.GivenAreas());
  if (const std::string failed = study::SolveFailure(model, given); !failed.empty())
    return Dump(Failure(std::vector<std::string>{file + ": " + failed}));
  const study::SystemEquilibria eq = study::FindSystemEquilibria(model, {});
  std::vector<std::string> warnings;
  if (eq.unconverged > 0)
    warnings.push_back(std::to_string(eq.unconverged) +
                       " of the network solves of the search found no periodic state; an equilibrium next to them may be missing");
  return Dump({{"ok", true}, {"warnings", Strings(warnings)}, {"result", study::SystemJson(model, given, eq)}});
}

ordered_json NumbersJson(const std::vector<double>& v) {
  ordered_json a = ordered_json::array();
  for (double x : v) a.push_back(std::isfinite(x) ? ordered_json(x) : ordered_json(nullptr));
  return a;
}

std::vector<double> NumbersOf(const json& a) {
  std::vector<double> out;
  if (!a.is_array()) return out;
  for (const json& x : a) out.push_back(x.is_number() ? x.get<double>() : std::numeric_limits<double>::quiet_NaN());
  return out;
}

ordered_json PathJson(const study::FlowPath& p) {
  return {{"kind", p.kind == study::FlowPath::Kind::Separatrix ? "separatrix" : "trajectory"},
          {"area1", NumbersJson(p.area1)},
          {"area2", NumbersJson(p.area2)}};
}

// The flow diagram of two inlets (study/systems/system_field.h): the grid's
// axes and rates, every inlet's area (the pair's null), the paths, and
// which equilibria lie in the plane; `held` the index of the equilibrium
// the other inlets are held at, or -1.
ordered_json FlowJson(const study::SystemModel& model, const study::FlowField& f,
                      const std::vector<study::FlowPath>& paths,
                      const study::SystemEquilibria& eq, int held) {
  ordered_json names = ordered_json::array();
  for (std::size_t k : model.Inlets()) names.push_back(model.Case().channels[k].name);
  ordered_json inPlane = ordered_json::array();
  for (std::size_t i = 0; i < eq.equilibria.size(); ++i)
    if (study::InPlane(f, eq.equilibria[i])) inPlane.push_back(i);
  ordered_json list = ordered_json::array();
  for (const study::FlowPath& p : paths) list.push_back(PathJson(p));
  return {{"inlets", names},
          {"first", f.first},
          {"second", f.second},
          {"area1", NumbersJson(f.area1)},
          {"area2", NumbersJson(f.area2)},
          {"rate1", NumbersJson(f.rate1)},
          {"rate2", NumbersJson(f.rate2)},
          {"areas", NumbersJson(f.areas)},
          {"held", held},
          {"inPlane", inPlane},
          {"paths", list},
          {"unconverged", f.unconverged}};
}

// A system of inlets for the page's system view: what zef_system gives,
// from one search, and, for two inlets or more, the flow diagram of the
// pair that `options` names ({"first", "second", "points"}; the first two
// and 30 points per axis by default), the other inlets held as the tool's
// --plot holds them.
std::string SystemViewOf(const study::SystemCase& c, const char* criterionName, const char* optionsText);

std::string SystemView(const char* name, const char* text, const char* criterionName,
                       const char* optionsText) {
  const std::string file = SafeName(name);
  std::vector<std::string> errors;
  const std::optional<study::SystemCase> c = study::ReadSystemText(text ? text : "", file, errors);
  if (!c) return Dump(Failure(errors));
  return SystemViewOf(*c, criterionName, optionsText);
}

// The system view's answer for a checked system: its equilibria by the
// criterion and the flow diagram of the pair `options` names.
std::string SystemViewOf(const study::SystemCase& c, const char* criterionName, const char* optionsText) {
  const std::optional<study::Criterion> criterion =
      study::CriterionFromName(criterionName ? criterionName : "flood");
  if (!criterion)
    return Dump(Failure(std::vector<std::string>{std::string("criterion: use ") + study::CriterionChoices()}));
  const json opts = json::parse(optionsText ? optionsText : "{}", nullptr, false);
  const study::SystemModel model(c, *criterion);
  const study::SystemModel::Evaluation given = model.Evaluate(model.GivenAreas());
  // The scan's grid lines done, as they complete (most of the search's work).
  study::EquilibriumSearchOptions search;
  search.progress = [](std::size_t done, std::size_t total) {
    zef_search_progress(static_cast<double>(done), static_cast<double>(total));
  };
  const study::SystemEquilibria eq = study::FindSystemEquilibria(model, search);
  // (The same two warnings as zef_system's.)
  std::vector<std::string> warnings;
  if (!given.found)
    warnings.push_back("no periodic state found at the given areas to the tolerance; the figures there are the last iterate's");
  if (eq.unconverged > 0)
    warnings.push_back(std::to_string(eq.unconverged) +
                       " of the network solves of the search found no periodic state; an equilibrium next to them may be missing");
  // The tool's warnings of an inlet whose perimeter cannot hold its range.
  for (std::string& w : study::SystemPerimeterWarnings(model, eq)) warnings.push_back(std::move(w));
  ordered_json flow = nullptr;
  const std::size_t n = model.InletCount();
  if (n >= 2) {
    const auto index = [&](const char* key, std::size_t fallback) {
      const auto v = opts.is_object() ? opts.find(key) : opts.end();
      return opts.is_object() && v != opts.end() && v->is_number_unsigned() ? v->get<std::size_t>() : fallback;
    };
    study::FlowFieldOptions fo;
    fo.first = index("first", 0);
    fo.second = index("second", 1);
    fo.points = index("points", 30);
    if (fo.first >= n || fo.second >= n || fo.first == fo.second || fo.points < 2 || fo.points > 200)
      return Dump(Failure(std::vector<std::string>{"flow diagram: two different inlets of the system (0 to " +
                                                   std::to_string(n - 1) + ") and 2 to 200 points"}));
    fo.threads = 1;
    int held = -1;
    fo.areas = study::PlaneAreas(model, eq.equilibria, fo.first, fo.second, &held);
    const study::FlowField f = study::ComputeFlowField(model, fo);
    flow = FlowJson(model, f, study::FlowPaths(f, eq.equilibria), eq, held);
  }
  return Dump({{"ok", true}, {"warnings", Strings(warnings)},
               {"result", study::SystemJson(model, given, eq)}, {"flow", flow}});
}

std::string TomlFloat(double v);

// ---- A system's tables, as the page's system view edits them
//
// {"sea": table or null, "constituents": [...], "basins": [...],
//  "channels": [...], "problems": [...]}, each table {"kind", "fields":
// [{"key", "type", "value"}]}: "type" is "number" (with "value" its text,
// and "integer" true for an integer), "string" or "other" (the value's type
// name); the keys in the file's order.

ordered_json TableJson(const study::SystemTable& t) {
  ordered_json fields = ordered_json::array();
  for (const study::SystemField& f : t.fields) {
    using Kind = study::InputValue::Kind;
    const study::InputValue& v = f.value;
    ordered_json o = {{"key", f.key}};
    if (v.kind == Kind::Real) o.update({{"type", "number"}, {"value", study::FormatShortest(v.real)}});
    else if (v.kind == Kind::Integer) o.update({{"type", "number"}, {"value", std::to_string(v.integer)}, {"integer", true}});
    else if (v.kind == Kind::String || v.kind == Kind::Text) o.update({{"type", "string"}, {"value", v.text}});
    else o.update({{"type", "other"}, {"value", v.text}});
    fields.push_back(o);
  }
  return {{"kind", t.kind}, {"fields", fields}};
}

std::string SystemTables(const char* name, const char* text) {
  std::vector<std::string> errors;
  const std::optional<study::SystemInput> in = study::ReadSystemTables(text ? text : "", SafeName(name), errors);
  if (!in) return Dump(Failure(errors));
  const auto list = [](const std::vector<study::SystemTable>& ts) {
    ordered_json a = ordered_json::array();
    for (const study::SystemTable& t : ts) a.push_back(TableJson(t));
    return a;
  };
  return Dump({{"ok", true},
               {"tables", {{"sea", in->sea ? TableJson(*in->sea) : ordered_json(nullptr)},
                           {"constituents", list(in->constituents)},
                           {"basins", list(in->basins)},
                           {"channels", list(in->channels)}}},
               {"problems", Strings(in->problems)}});
}

// An edited field's value as the checks take it: an integer literal as an
// integer, other text read as a number as the checks read it, a string
// field as a string; text that is no number stays text, for the checks'
// "not a number".
study::InputValue EditedValue(const json& f) {
  const std::string value = f.value("value", std::string());
  const std::string type = f.value("type", std::string("number"));
  if (type == "string") return study::InputValue::FromString(value);
  if (type == "other") return study::InputValue::FromOther(value);
  const std::size_t sign = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
  if (sign < value.size() && value.size() - sign <= 18 &&
      value.find_first_not_of("0123456789", sign) == std::string::npos)
    return study::InputValue::FromInteger(std::stoll(value));
  if (const std::optional<double> v = study::NumberOfText(value)) return study::InputValue::FromReal(*v);
  return study::InputValue::FromText(value);
}

std::optional<study::SystemInput> InputOfTables(const json& t, std::vector<std::string>& errors) {
  if (!t.is_object()) {
    errors.push_back("the system's tables: must be an object of sea, constituents, basins and channels");
    return std::nullopt;
  }
  const auto table = [](const json& j, const char* kind) {
    study::SystemTable out;
    out.kind = j.value("kind", std::string(kind));
    if (j.contains("fields") && j["fields"].is_array())
      for (const json& f : j["fields"])
        if (f.is_object()) out.fields.push_back({f.value("key", std::string()), EditedValue(f), ""});
    return out;
  };
  study::SystemInput in;
  if (t.contains("sea") && t["sea"].is_object()) in.sea = table(t["sea"], "[sea]");
  for (const auto& [key, list, kind] : {std::tuple{"constituents", &in.constituents, "[[sea.constituent]]"},
                                        std::tuple{"basins", &in.basins, "[[basin]]"},
                                        std::tuple{"channels", &in.channels, "[[channel]]"}})
    if (t.contains(key) && t[key].is_array())
      for (const json& j : t[key]) list->push_back(table(j, kind));
  return in;
}

// A TOML string: JSON's escapes are TOML's for a basic string, but for
// "\/", which nlohmann-json does not write.
std::string TomlString(const std::string& s) {
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string TomlLineOf(const study::SystemField& f) {
  using Kind = study::InputValue::Kind;
  const study::InputValue& v = f.value;
  std::string value;
  if (v.kind == Kind::Integer) value = std::to_string(v.integer);
  else if (v.kind == Kind::Real) value = TomlFloat(v.real);
  else value = TomlString(v.text);
  return f.key + " = " + value + "\n";
}

// The system of the edited tables: its view as zef_system_view gives it,
// with the TOML text of the tables (what Save case file writes); the
// checks' messages name the tables, as for a file.
std::string SystemEdit(const char* name, const char* tablesText, const char* criterionName,
                       const char* optionsText) {
  std::vector<std::string> errors;
  const std::optional<study::SystemInput> in =
      InputOfTables(json::parse(tablesText ? tablesText : "", nullptr, false), errors);
  if (!in) return Dump(Failure(errors));
  std::string toml = std::string("# A system of inlets for `zefcalc system`, edited in the ZefCalc explorer (") + SafeName(name) + ").\n";
  if (in->sea) {
    toml += "\n[sea]\n";
    for (const study::SystemField& f : in->sea->fields) toml += TomlLineOf(f);
    for (const study::SystemTable& t : in->constituents) {
      toml += "\n[[sea.constituent]]\n";
      for (const study::SystemField& f : t.fields) toml += TomlLineOf(f);
    }
  }
  for (const auto& [head, list] : {std::pair{"[[basin]]", &in->basins}, std::pair{"[[channel]]", &in->channels}})
    for (const study::SystemTable& t : *list) {
      toml += std::string("\n") + head + "\n";
      for (const study::SystemField& f : t.fields) toml += TomlLineOf(f);
    }
  std::vector<std::string> problems;
  const std::optional<study::SystemCase> c = study::BuildSystem(*in, problems);
  if (!c) {
    ordered_json out = Failure(problems);
    out["toml"] = toml;
    return Dump(out);
  }
  ordered_json out = ordered_json::parse(SystemViewOf(*c, criterionName, optionsText), nullptr, false);
  out["toml"] = toml;
  return Dump(out);
}

// The grid of the last flow diagram a trajectory was asked of, and the text
// it was read from: the clicks on one diagram read its grid once (reading
// its numbers back is most of a click's time; the page is single-threaded).
std::string lastFlowText;
std::optional<study::FlowField> lastFlowField;

// The grid of a flow diagram; false where it is malformed.
bool ReadFlowField(const json& f, study::FlowField& field) {
  field.first = f.value("first", std::size_t{0});
  field.second = f.value("second", std::size_t{1});
  field.area1 = NumbersOf(f.value("area1", json()));
  field.area2 = NumbersOf(f.value("area2", json()));
  field.rate1 = NumbersOf(f.value("rate1", json()));
  field.rate2 = NumbersOf(f.value("rate2", json()));
  field.areas = NumbersOf(f.value("areas", json()));
  const std::size_t n = field.area1.size();
  return n >= 2 && field.area2.size() == n && field.rate1.size() == n * n && field.rate2.size() == n * n;
}

// A trajectory of a flow diagram (the "flow" of SystemView's answer, of
// which its grid is read: first, second, area1, area2, rate1, rate2, areas)
// from the pair's areas at {"area1", "area2"}: an answer with its "path".
std::string FlowPathFrom(const char* flowText, const char* pointText) {
  const json p = json::parse(pointText ? pointText : "", nullptr, false);
  const std::string text = flowText ? flowText : "";
  if (!p.is_object() || !p.value("area1", json()).is_number() || !p.value("area2", json()).is_number())
    return Dump(Failure(std::vector<std::string>{"a flow diagram and a point {area1, area2} are needed"}));
  if (!lastFlowField || lastFlowText != text) {
    lastFlowField.reset();
    study::FlowField read;
    const json f = json::parse(text, nullptr, false);
    if (!f.is_object())
      return Dump(Failure(std::vector<std::string>{"a flow diagram and a point {area1, area2} are needed"}));
    if (!ReadFlowField(f, read))
      return Dump(Failure(std::vector<std::string>{"the flow diagram's grid is malformed"}));
    lastFlowField = std::move(read);
    lastFlowText = text;
  }
  const study::FlowPath path =
      study::FlowTrajectory(*lastFlowField, p["area1"].get<double>(), p["area2"].get<double>());
  return Dump({{"ok", true}, {"path", PathJson(path)}});
}

// The model to open the case with instead of `model`, which refuses
// `refused` of it: one that takes every refused key and refuses nothing
// (ModelToRunInstead); null when a refusal is of a value `model` takes (a
// bound of its solver, which no other model makes an inlet's) or no model
// runs the case.
const study::Model* ModelTaking(const study::CaseInputs& inputs, const study::Model& model,
                                const std::vector<study::CaseError>& refused) {
  const study::Model* taking = nullptr;
  for (const study::CaseError& e : refused) {
    const study::Model* other = study::ModelToRunInstead(e, model, inputs);
    if (other == nullptr) return nullptr;
    if (taking == nullptr) taking = other;
  }
  return taking;
}

// A case file's bytes, read by the study's case reader under the user's file
// name (so that its messages name it).
std::string LoadCase(const char* name, const char* bytes, std::size_t size, const char* modelName) {
  const std::string file = SafeName(name);
  const std::string_view text(bytes ? bytes : "", bytes ? size : 0);
  std::string problem;
  const study::Model* model = study::ModelByName(modelName ? modelName : "", problem);
  if (!model) model = &study::DefaultModel();
  // A system of inlets: its own tables ([sea], [[basin]], [[channel]]).
  if (IsSystemText(text)) {
    std::vector<std::string> errors;
    if (!study::ReadSystemText(text, file, errors)) return Dump(Failure(errors));
    return Dump({{"ok", true}, {"mode", "system"}, {"text", std::string(text)}});
  }
  // A file is a sweep case (areaScale) or a section case (area); the one it
  // is meant as is the one with fewer complaints, a sweep on a tie.
  std::vector<std::string> sweepErrors, sectionErrors, warnings;
  std::optional<study::CaseInputs> inputs =
      study::ReadCaseText(text, file, study::Mode::Sweep, {}, sweepErrors, &warnings);
  study::Mode mode = study::Mode::Sweep;
  if (!inputs) {
    warnings.clear();
    inputs = study::ReadCaseText(text, file, study::Mode::Section, {}, sectionErrors, &warnings);
    mode = study::Mode::Section;
  }
  if (!inputs)
    return Dump(Failure(sectionErrors.size() < sweepErrors.size() ? sectionErrors : sweepErrors));
  // Keys the model does not take: the page's first model that takes them
  // all opens the file, with a notice; refused only when none does.
  std::string switched;
  if (const auto refused = Refused(*inputs, *model); !refused.empty()) {
    const study::Model* taking = ModelTaking(*inputs, *model, refused);
    if (!taking) {
      std::vector<std::string> messages;
      for (const study::CaseError& e : refused) messages.push_back(file + ": " + e.Text());
      return Dump(Failure(messages));
    }
    switched = std::string(model->Name()) + " model: " + refused.front().Text();
    model = taking;
  }
  return Dump({{"ok", true},
               {"mode", mode == study::Mode::Sweep ? "sweep" : "section"},
               {"model", model->Name()},
               {"switched", switched.empty() ? ordered_json(nullptr) : ordered_json(switched)},
               {"inputs", study::InputsJson(*inputs, mode)},
               {"warnings", Strings(warnings)}});
}

// A number as a TOML float that reads back to the same double: the shortest
// form, with ".0" where it would otherwise read as an integer (which TOML
// limits to 64 bits).
std::string TomlFloat(double v) {
  std::string s = study::FormatShortest(v);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// The lines of a saved case for the nonlinear model's number inputs that
// are not at their defaults (a river flow above 0, a run's duration), so that
// the file reopens as the case it was.
std::string SavedModelKeys(const study::CaseInputs& c) {
  std::string out;
  const study::CaseInputs defaults;
  for (study::Key key : {study::Key::RiverFlow, study::Key::Duration}) {
    const double v = key == study::Key::RiverFlow ? c.riverFlow : c.duration;
    if (v == (key == study::Key::RiverFlow ? defaults.riverFlow : defaults.duration)) continue;
    std::string line = std::string(study::KeyName(key)) + " = " + TomlFloat(v);
    const char* unit = study::KeyUnit(key, c.unitSystem);
    if (*unit) line += std::string(line.size() < 28 ? 28 - line.size() : 1, ' ') + "# [" + unit + "]";
    out += line + "\n";
  }
  return out;
}

std::string SaveCase(int mode, const char* inputsText) {
  std::vector<study::CaseError> errors;
  std::vector<std::string> warnings;
  const study::Mode m = ModeOf(mode);
  const std::optional<study::CaseInputs> inputs = Build(inputsText, m, errors, warnings);
  if (!inputs) return Dump(Failure(errors));
  const study::CaseInputs& c = *inputs;
  std::string toml = m == study::Mode::Sweep
                         ? "# An inlet case for `zefcalc sweep`, saved by the ZefCalc explorer.\n"
                         : "# An inlet cross-section for `zefcalc section`, saved by the ZefCalc explorer.\n";
  for (study::Key key : study::AllKeys()) {
    if (!study::KeyRequired(key, m, c.relationSet)) continue;
    std::string line = std::string(study::KeyName(key)) + " = ";
    if (key == study::Key::UnitSystem)
      line += c.unitSystem == 0 ? "\"English\"" : "\"SI\"";
    else if (key == study::Key::RelationSet)
      line += std::to_string(c.relationSet);
    else
      line += TomlFloat(study::GetValue(c, key));
    const char* unit = study::KeyUnit(key, c.unitSystem);
    if (*unit) line += std::string(line.size() < 28 ? 28 - line.size() : 1, ' ') + "# [" + unit + "]";
    toml += line + "\n";
  }
  toml += SavedModelKeys(c);
  return Dump({{"ok", true}, {"toml", toml}});
}

std::string Keys() {
  ordered_json keys = ordered_json::array();
  for (study::Key key : study::AllKeys()) {
    keys.push_back({{"name", study::KeyName(key)},
                    {"snake", study::KeyName(key, study::KeyStyle::Snake)},
                    {"section", study::KeyApplies(key, study::Mode::Section)},
                    {"sweep", study::KeyApplies(key, study::Mode::Sweep)},
                    {"customOnly", !study::KeyRequired(key, study::Mode::Sweep, 0) &&
                                       study::KeyApplies(key, study::Mode::Sweep)},
                    {"unit", {{"English", study::KeyUnit(key, 0)}, {"SI", study::KeyUnit(key, 1)}}}});
  }
  ordered_json units = ordered_json::object();
  for (std::int32_t u : {0, 1})
    units[u == 0 ? "English" : "SI"] = {{"length", study::LengthUnit(u)},
                                        {"area", study::AreaUnit(u)},
                                        {"velocity", study::VelocityUnit(u)}};
  // The models as the study layer's registry lists them, each as it
  // describes itself (a model registered there is offered by the page, and
  // the page decides by these traits, never by a name).
  ordered_json models = ordered_json::array();
  for (const study::Model* m : study::AllModels()) {
    ordered_json refused = ordered_json::array();
    for (study::Key k : m->RefusedKeys()) refused.push_back(study::KeyName(k));
    ordered_json figures = ordered_json::array();
    for (study::Figure f : m->Figures()) figures.push_back(study::FigureName(f).json);
    models.push_back({{"name", m->Name()},
                      {"description", m->Description()},
                      {"linearised", m->Linearised()},
                      {"cost", study::CostName(m->Cost())},
                      {"refusedKeys", refused},
                      {"figures", figures},
                      {"libraryConventions", m->LibraryConventions()},
                      {"default", m == &study::DefaultModel()}});
  }
  ordered_json criteria = ordered_json::array();
  for (study::Criterion c : {study::Criterion::Flood, study::Criterion::Ebb, study::Criterion::Max})
    criteria.push_back({{"name", study::CriterionName(c)}, {"label", study::CriterionLabel(c)}});
  // The built-in area-prism relations, as the tool names them.
  ordered_json relations = ordered_json::array();
  for (const study::BuiltInRelation& r : study::BuiltInRelationSets())
    relations.push_back({{"set", r.set},
                         {"SI", study::RelationName(r.set, 1, 0.0, 0.0)},
                         {"English", study::RelationName(r.set, 0, 0.0, 0.0)},
                         {"coef", {{"SI", r.coefSI}, {"English", r.coefEnglish}}},
                         {"exponent", r.exponent}});
  return Dump({{"ok", true}, {"keys", keys}, {"units", units}, {"models", models},
               {"criteria", criteria}, {"relations", relations}});
}

// The series of the section through one period, as the page's series panel
// and its marker read it: `options` {"model", "points", "csv"} (points per
// period, 720 when not given), the series with its marks and, unless "csv"
// is false, its CSV (hours, the levels and the velocity in the case's units;
// the page captions it). The panel asks without the CSV: writing its 2,884
// numbers in their shortest form is most of the answer's time, and only the
// export reads them.
ordered_json MarkJson(const std::optional<study::SeriesMark>& m) {
  if (!m) return nullptr;
  return {{"hours", m->hours}, {"value", m->value}};
}

std::string PeriodSeriesAnswer(const char* inputsText, const char* optionsText) {
  std::vector<study::CaseError> errors;
  std::vector<std::string> warnings;
  RunOptions o;
  if (std::vector<std::string> bad; !ReadOptions(optionsText, o, bad)) return Dump(Failure(bad));
  const json parsed = json::parse(optionsText ? optionsText : "{}", nullptr, false);
  int points = 720;
  if (const auto p = parsed.find("points"); p != parsed.end() && !p->is_null()) {
    if (!p->is_number_integer())
      return Dump(Failure(std::vector<std::string>{"points: must be a whole number of points per period"}));
    const std::int64_t n = p->get<std::int64_t>();
    if (n < study::MinPointsPerPeriod || n > study::MaxPointsPerPeriod)
      return Dump(Failure(std::vector<std::string>{
          "points: " + std::to_string(n) + " is not between " + std::to_string(study::MinPointsPerPeriod) +
          " and " + std::to_string(study::MaxPointsPerPeriod)}));
    points = static_cast<int>(n);
  }
  bool withCsv = true;
  if (const auto c = parsed.find("csv"); c != parsed.end() && !c->is_null()) {
    if (!c->is_boolean()) return Dump(Failure(std::vector<std::string>{"csv: must be true or false"}));
    withCsv = c->get<bool>();
  }
  const std::optional<study::CaseInputs> inputs =
      Build(inputsText, study::Mode::Section, errors, warnings);
  if (!inputs) return Dump(Failure(errors));
  if (const auto refused = Refused(*inputs, *o.model); !refused.empty()) return Dump(Failure(refused));
  study::PeriodSeries s;
  try {
    s = o.model->PeriodSeriesOf(*inputs, points);
  } catch (const std::invalid_argument& e) {
    return Dump(Failure(std::vector<std::string>{e.what()}));
  }
  for (const std::vector<double>* v : {&s.sea, &s.bay, &s.velocity})
    for (const double x : *v)
      if (!std::isfinite(x))
        return Dump(Failure(std::vector<std::string>{"the model's series through the period is not finite for these inputs"}));
  const std::string length = inputs->unitSystem == 0 ? "ft" : "m";
  const std::string velocity = length + "/s";
  std::string csv;
  if (withCsv) csv = "hours,seaTide_" + length + ",bayTide_" + length + ",velocity_" + velocity + "\n";
  for (std::size_t k = 0; withCsv && k < s.hours.size(); ++k) {
    for (const double v : {s.hours[k], s.sea[k], s.bay[k]}) {
      study::AppendShortest(csv, v);
      csv += ',';
    }
    study::AppendShortest(csv, s.velocity[k]);
    csv += '\n';
  }
  ordered_json series = {{"model", o.model->Name()},
                         {"continuous", s.continuous},
                         {"periodHours", s.periodHours},
                         {"points", s.hours.size() - 1},
                         {"hours", s.hours},
                         {"seaTide", s.sea},
                         {"bayTide", s.bay},
                         {"velocity", s.velocity},
                         {"marks",
                          {{"flood", MarkJson(s.flood)},
                           {"ebb", MarkJson(s.ebb)},
                           {"seaHigh", MarkJson(s.seaHigh)},
                           {"seaLow", MarkJson(s.seaLow)},
                           {"bayHigh", MarkJson(s.bayHigh)},
                           {"bayLow", MarkJson(s.bayLow)}}}};
  ordered_json answer = {{"ok", true}, {"series", series}};
  if (withCsv) answer["csv"] = csv;
  answer["warnings"] = Strings(SectionWarnings(*inputs, *o.model, warnings));
  return Dump(answer);
}

// Nothing may escape into JavaScript as a C++ exception; an unexpected one
// becomes an answer like any other failure.
template <typename F>
char* Answer(F body) {
  try {
    return Give(body());
  } catch (const std::exception& e) {
    return Give(Dump(Failure(std::vector<std::string>{std::string("internal error: ") + e.what()})));
  } catch (...) {
    return Give(Dump(Failure(std::vector<std::string>{"internal error"})));
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zef_keys() { return Answer([] { return Keys(); }); }

EMSCRIPTEN_KEEPALIVE char* zef_run(int mode, const char* inputs, int format, const char* options) {
  return Answer([&] { return Run(mode, inputs, format, options); });
}

EMSCRIPTEN_KEEPALIVE char* zef_run_models(const char* inputs, int format, const char* options) {
  return Answer([&] { return RunModels(inputs, format, options); });
}

EMSCRIPTEN_KEEPALIVE char* zef_number(const char* text) {
  return Answer([&] { return Number(text); });
}

EMSCRIPTEN_KEEPALIVE char* zef_load_case(const char* name, const char* bytes, std::size_t size,
                                         const char* model) {
  return Answer([&] { return LoadCase(name, bytes, size, model); });
}

EMSCRIPTEN_KEEPALIVE char* zef_system(const char* name, const char* text, const char* criterion) {
  return Answer([&] { return System(name, text, criterion); });
}

EMSCRIPTEN_KEEPALIVE char* zef_system_view(const char* name, const char* text, const char* criterion,
                                           const char* options) {
  return Answer([&] { return SystemView(name, text, criterion, options); });
}

EMSCRIPTEN_KEEPALIVE char* zef_system_tables(const char* name, const char* text) {
  return Answer([&] { return SystemTables(name, text); });
}

EMSCRIPTEN_KEEPALIVE char* zef_system_edit(const char* name, const char* tables, const char* criterion,
                                           const char* options) {
  return Answer([&] { return SystemEdit(name, tables, criterion, options); });
}

EMSCRIPTEN_KEEPALIVE char* zef_flow_path(const char* flow, const char* point) {
  return Answer([&] { return FlowPathFrom(flow, point); });
}

EMSCRIPTEN_KEEPALIVE char* zef_save_case(int mode, const char* inputs) {
  return Answer([&] { return SaveCase(mode, inputs); });
}

EMSCRIPTEN_KEEPALIVE char* zef_period_series(const char* inputs, const char* options) {
  return Answer([&] { return PeriodSeriesAnswer(inputs, options); });
}

EMSCRIPTEN_KEEPALIVE void zef_free(char* text) { std::free(text); }

}  // extern "C"
