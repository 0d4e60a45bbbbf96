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
//                                    the diagram
//   zef_number(text)                 a text read as a number as the checks
//                                    read it ({"value": null} when it is not
//                                    one: "0x10" is not)
//   zef_load_case(name, bytes, size, model)
//                                    the inputs of a case file's bytes, or
//                                    the system of inlets it describes
//   zef_system(name, text, criterion)
//                                    a system of inlets: the study's JSON of
//                                    `zefcalc system --format json`
//   zef_save_case(mode, inputs)      a case file of the inputs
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

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/case/case_error.h"
#include "study/case/case_file.h"
#include "study/case/case_inputs.h"
#include "study/case/case_parse.h"
#include "study/case/case_warnings.h"
#include "study/runs/sweep_warnings.h"
#include "study/models/criterion.h"
#include "study/models/finite_answer.h"
#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/case/relations.h"
#include "study/runs/reading.h"
#include "study/runs/result_csv.h"
#include "study/runs/result_json.h"
#include "study/runs/run.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
#include "study/systems/system_file.h"
#include "study/systems/system_json.h"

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
// page's way to the model that takes it).
std::vector<study::CaseError> Refused(const study::CaseInputs& inputs, const study::Model& model) {
  std::vector<study::CaseError> out = model.Refusals(inputs);
  for (study::CaseError& e : out) e.what += " (choose the nonlinear model)";
  return out;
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
    if (csv) return Dump({{"ok", true}, {"csv", study::SectionCsv(r)}});
    return Dump({{"ok", true},
                 {"warnings", Strings(warnings)},
                 {"result", study::SectionJson(*inputs, r)}});
  }
  const study::SweepResult r = study::RunSweep(*inputs, *o.model, o.criterion);
  if (const std::string why = study::SweepNotFinite(*inputs, r); !why.empty())
    return Dump(Failure(std::vector<std::string>{why}));
  if (csv) return Dump({{"ok", true}, {"csv", study::SweepCsv(r)}});
  if (const auto w = study::SweepPerimeter(*inputs, r)) warnings.push_back(w->Text());
  const std::vector<study::AreaRange> ranges = study::ReadSweep(r);
  const std::string unit = study::AreaUnit(inputs->unitSystem);
  const std::string reading = study::ReadingSentence(ranges, unit);
  // The start area as the checks read a number: refused text has no fate.
  const std::optional<double> start = study::NumberOfText(o.start);
  const std::string fate = start ? study::StartSentence(ranges, *start, unit) : std::string();
  return Dump({{"ok", true},
               {"reading", reading.empty() ? ordered_json(nullptr) : ordered_json(reading)},
               {"fate", fate.empty() ? ordered_json(nullptr) : ordered_json(fate)},
               {"start", start ? ordered_json(*start) : ordered_json(nullptr)},
               {"warnings", Strings(warnings)},
               {"result", study::SweepJson(*inputs, r)}});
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
  const study::SystemModel::Evaluation given = model.Evaluate(model.GivenAreas());
  const study::SystemEquilibria eq = study::FindSystemEquilibria(model, {});
  std::vector<std::string> warnings;
  if (!given.found)
    warnings.push_back("no periodic state found at the given areas to the tolerance; the figures there are the last iterate's");
  if (eq.unconverged > 0)
    warnings.push_back(std::to_string(eq.unconverged) +
                       " of the network solves of the search found no periodic state; an equilibrium next to them may be missing");
  return Dump({{"ok", true}, {"warnings", Strings(warnings)}, {"result", study::SystemJson(model, given, eq)}});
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
  // Keys the model does not take refuse the file, as the tool refuses it.
  if (const auto refused = Refused(*inputs, *model); !refused.empty()) {
    std::vector<std::string> messages;
    for (const study::CaseError& e : refused) messages.push_back(file + ": " + e.Text());
    return Dump(Failure(messages));
  }
  return Dump({{"ok", true},
               {"mode", mode == study::Mode::Sweep ? "sweep" : "section"},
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
                         {"English", study::RelationName(r.set, 0, 0.0, 0.0)}});
  return Dump({{"ok", true}, {"keys", keys}, {"units", units}, {"models", models},
               {"criteria", criteria}, {"relations", relations}});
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

EMSCRIPTEN_KEEPALIVE char* zef_save_case(int mode, const char* inputs) {
  return Answer([&] { return SaveCase(mode, inputs); });
}

EMSCRIPTEN_KEEPALIVE void zef_free(char* text) { std::free(text); }

}  // extern "C"
