// The browser explorer's way into the study layer: a few C functions that
// the page calls in the WebAssembly module, each taking and returning text.
//
// Everything the explorer uses of the study layer and of the zefcalc tool
// comes through this one file: the key table and the checks (case_check),
// the section and sweep runs with every equilibrium (run), the case-file
// reader (case_file) and the tool's JSON and CSV writers (output). The page
// holds no physics and no checks of its own: what it shows is what these
// functions return, and a case gives the page the numbers `zefcalc section`
// and `zefcalc sweep --format json` print for it.
//
//   zef_keys()                       the input keys: names, units, modes
//   zef_run(mode, inputs, format, start)
//                                    a section (mode 0) or sweep (1) of the
//                                    inputs, as the tool's JSON (format 0)
//                                    or CSV (1); for a sweep also the tool's
//                                    reading and what becomes of an inlet
//                                    starting at the area `start`
//   zef_load_case(name, bytes, size) the inputs of a case file's bytes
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
// "what". Returned strings come from malloc and go back through zef_free.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
// Natively this file is only compiled, for the static checks.
#define EMSCRIPTEN_KEEPALIVE
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/study/case_check.h"
#include "tools/study/number_format.h"
#include "tools/study/run.h"
#include "tools/zefcalc/case_file.h"
#include "tools/zefcalc/output.h"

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

// The checked inputs of a JSON object of keys, or the builder's errors.
std::optional<study::CaseInputs> Build(const char* text, study::Mode mode,
                                       std::vector<study::CaseError>& errors) {
  const json parsed = json::parse(text ? text : "", nullptr, false);
  if (!parsed.is_object()) {
    errors.push_back({"inputs", "must be an object of case-file keys"});
    return std::nullopt;
  }
  study::CaseBuilder builder(mode);
  for (const auto& [name, value] : parsed.items()) builder.Set(name, ValueOf(value));
  std::optional<study::CaseInputs> inputs = builder.Finish();
  errors = builder.Errors();
  return inputs;
}

// The checked inputs as an object in key order, the keys the case needs only.
ordered_json InputsJson(const study::CaseInputs& c, study::Mode mode) {
  ordered_json j = ordered_json::object();
  for (study::Key key : study::AllKeys()) {
    if (!study::KeyRequired(key, mode, c.relationSet)) continue;
    const char* name = study::KeyName(key);
    if (key == study::Key::UnitSystem)
      j[name] = c.unitSystem;
    else if (key == study::Key::RelationSet)
      j[name] = c.relationSet;
    else
      j[name] = study::GetValue(c, key);
  }
  return j;
}

std::string Round(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// What the tool's table says under "Reading:" (the two usual equilibria);
// empty when the last equilibrium is not a stable one.
std::string Reading(const study::SweepResult& r, std::int32_t units) {
  const std::size_t m = r.equilibria.size();
  if (m == 0 || r.equilibria[m - 1].kind != study::EquilibriumKind::Stable) return {};
  const char* area = study::AreaUnit(units);
  std::string s = "an inlet near " + Round(r.equilibria[m - 1].area, 4) + " " +
                  area + " returns to it (stable)";
  if (m >= 2 && r.equilibria[m - 2].kind == study::EquilibriumKind::Unstable)
    s += "; one smaller than " + Round(r.equilibria[m - 2].area, 4) + " " + area +
         " (unstable) tends to close";
  return s + ".";
}

// What becomes of an inlet that starts at the area `start`, read off the
// stability diagram: an inlet that runs faster than its equilibrium velocity
// scours and grows, one that runs slower silts and shrinks, until it reaches
// a stable equilibrium, or closes, or grows past the swept areas. The
// difference of the two velocities at `start` is interpolated between the
// sweep samples around it, as the equilibria are; within 0.1 % of an
// equilibrium the inlet is said to be at it. Empty for a start that is not a
// positive number, or where the velocities are not finite.
std::string Fate(const study::SweepResult& r, std::int32_t units, double start) {
  const std::size_t n = static_cast<std::size_t>(r.steps);
  if (!(std::isfinite(start) && start > 0.0) || n < 2) return {};
  const double* X = r.sweepArea.data();
  const double* V = r.peakVel.data();
  const double* E = r.equilVel.data();
  const std::string unit = std::string(" ") + study::AreaUnit(units);
  const std::string inlet = "An inlet starting at " + Round(start, 5) + unit;
  if (start < X[0] || start > X[n - 1])
    return inlet + " lies outside the swept areas (" + Round(X[0], 4) + " to " +
           Round(X[n - 1], 4) + unit + ").";
  const std::vector<study::Equilibrium>& eq = r.equilibria;
  const study::Equilibrium* stableAbove = nullptr;
  const study::Equilibrium* stableBelow = nullptr;
  for (const study::Equilibrium& e : eq) {
    if (e.kind != study::EquilibriumKind::Stable) continue;
    if (e.area > start && !stableAbove) stableAbove = &e;
    if (e.area < start) stableBelow = &e;
  }
  for (const study::Equilibrium& e : eq) {
    if (!(std::fabs(start - e.area) <= 1e-3 * e.area)) continue;
    if (e.kind == study::EquilibriumKind::Stable)
      return "An inlet of " + Round(start, 5) + unit + " is at the stable equilibrium (" +
             Round(e.area, 4) + unit + "): disturbed either way, it returns to it.";
    return "An inlet of " + Round(start, 5) + unit + " is at the unstable equilibrium (" +
           Round(e.area, 4) + unit + "): a little smaller, it closes; a little larger, it grows" +
           (stableAbove ? " to the stable " + Round(stableAbove->area, 4) + unit : std::string()) + ".";
  }
  std::size_t k = 0;
  while (k + 2 < n && X[k + 1] < start) ++k;
  const double t = (start - X[k]) / (X[k + 1] - X[k]);
  const double d = (V[k] + t * (V[k + 1] - V[k])) - (E[k] + t * (E[k + 1] - E[k]));
  if (!std::isfinite(d)) return {};
  if (d > 0.0)
    return inlet + " runs faster than its equilibrium velocity: it scours and grows " +
           (stableAbove ? "to the stable " + Round(stableAbove->area, 4) + unit
                        : "past the largest swept area (" + Round(X[n - 1], 4) + unit + ")") + ".";
  if (d < 0.0)
    return inlet + " runs slower than its equilibrium velocity: " +
           (stableBelow ? "it silts and shrinks back to the stable " + Round(stableBelow->area, 4) + unit
                        : std::string("it silts up and closes")) + ".";
  return inlet + " runs at its equilibrium velocity.";
}

template <typename Array>
bool AnyNotFinite(const Array& a, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(a[i])) return true;
  return false;
}

// The tool's warning for inputs that pass the checks but have no finite
// answer, under the same conditions.
const char* const NotFiniteWarning =
    "some results are not finite (NaN or infinite); the model has no finite "
    "answer for these inputs (for example when manningN, lossEntry and "
    "lossExit are all 0)";

// {"ok":true,"reading":...,"fate":...,"warning":...,"result":<the tool's
// JSON>}: the tool's text is spliced in as written, so that every number
// reaches the page in the digits the tool prints.
std::string Success(const std::string& toolJson, const std::string& reading,
                    const std::string& fate, bool notFinite) {
  ordered_json head = {{"ok", true}, {"reading", nullptr}, {"fate", nullptr}, {"warning", nullptr}};
  if (!reading.empty()) head["reading"] = reading;
  if (!fate.empty()) head["fate"] = fate;
  if (notFinite) head["warning"] = NotFiniteWarning;
  std::string text = Dump(head);
  text.pop_back();  // the closing brace
  return text + ",\"result\":" + toolJson + "}";
}

std::string Run(int mode, const char* inputsText, int format, double start) {
  std::vector<study::CaseError> errors;
  const std::optional<study::CaseInputs> inputs = Build(inputsText, ModeOf(mode), errors);
  if (!inputs) return Dump(Failure(errors));
  const zef::cli::Format tool = format == 1 ? zef::cli::Format::Csv : zef::cli::Format::Json;
  std::ostringstream out;
  if (ModeOf(mode) == study::Mode::Section) {
    const study::SectionResult r = study::RunSection(*inputs);
    zef::cli::WriteSection(out, tool, *inputs, r);
    if (tool == zef::cli::Format::Csv) return Dump({{"ok", true}, {"csv", out.str()}});
    const bool notFinite = !std::isfinite(r.ampRatio) || !std::isfinite(r.equilVel) ||
                           AnyNotFinite(r.velocity, r.velocity.size()) ||
                           AnyNotFinite(r.bayTide, r.bayTide.size());
    return Success(out.str(), std::string(), std::string(), notFinite);
  }
  const study::SweepResult r = study::RunSweep(*inputs);
  zef::cli::WriteSweep(out, tool, *inputs, r);
  if (tool == zef::cli::Format::Csv) return Dump({{"ok", true}, {"csv", out.str()}});
  const std::size_t steps = static_cast<std::size_t>(r.steps);
  const bool notFinite = AnyNotFinite(r.sweepArea, steps) || AnyNotFinite(r.peakVel, steps) ||
                         AnyNotFinite(r.equilVel, steps) ||
                         (r.crossingFound && !std::isfinite(r.ampRatio));
  return Success(out.str(), Reading(r, inputs->unitSystem), Fate(r, inputs->unitSystem, start),
                 notFinite);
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

// The case reader reads a file: the text goes into the module's in-memory
// file system under the user's file name (so that messages name it), in a
// directory of its own, and is removed afterwards.
std::string LoadCase(const char* name, const char* bytes, std::size_t size) {
  static const char* const Dir = "/cases";
  const std::string file = SafeName(name);
  if (access(Dir, F_OK) != 0) mkdir(Dir, 0700);
  if (chdir(Dir) != 0) return Dump(Failure(std::vector<std::string>{file + ": cannot be read here"}));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (bytes) out.write(bytes, static_cast<std::streamsize>(size));
    if (!out) {
      std::remove(file.c_str());
      return Dump(Failure(std::vector<std::string>{file + ": cannot be read here"}));
    }
  }
  // A file is a sweep case (areaScale) or a section case (area); the one it
  // is meant as is the one with fewer complaints, a sweep on a tie.
  std::vector<std::string> sweepErrors, sectionErrors;
  std::optional<study::CaseInputs> inputs =
      zef::cli::LoadCase(file, study::Mode::Sweep, {}, sweepErrors);
  study::Mode mode = study::Mode::Sweep;
  if (!inputs) {
    inputs = zef::cli::LoadCase(file, study::Mode::Section, {}, sectionErrors);
    mode = study::Mode::Section;
  }
  std::remove(file.c_str());
  if (!inputs)
    return Dump(Failure(sectionErrors.size() < sweepErrors.size() ? sectionErrors : sweepErrors));
  return Dump({{"ok", true},
               {"mode", mode == study::Mode::Sweep ? "sweep" : "section"},
               {"inputs", InputsJson(*inputs, mode)}});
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
  const study::Mode m = ModeOf(mode);
  const std::optional<study::CaseInputs> inputs = Build(inputsText, m, errors);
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
  return Dump({{"ok", true}, {"keys", keys}, {"units", units}});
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

EMSCRIPTEN_KEEPALIVE char* zef_run(int mode, const char* inputs, int format, double start) {
  return Answer([&] { return Run(mode, inputs, format, start); });
}

EMSCRIPTEN_KEEPALIVE char* zef_load_case(const char* name, const char* bytes, std::size_t size) {
  return Answer([&] { return LoadCase(name, bytes, size); });
}

EMSCRIPTEN_KEEPALIVE char* zef_save_case(int mode, const char* inputs) {
  return Answer([&] { return SaveCase(mode, inputs); });
}

EMSCRIPTEN_KEEPALIVE void zef_free(char* text) { std::free(text); }

}  // extern "C"
