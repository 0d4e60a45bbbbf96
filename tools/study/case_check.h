// Inputs of one inlet case, and the checks the tools apply before they call
// the library.
//
// The library checks nothing: a zero perimeter or a negative roughness flows
// into its arithmetic as infinities and NaN. Every front end (the zefcalc
// command-line tool, the batch engine, the Python module) funnels its inputs
// through this header so that they all accept and refuse the same things and
// say so in the same words.
//
// Two levels:
//
//   CheckCase(inputs, mode)   checks a filled-in CaseInputs record: ranges,
//                             finiteness, the custom relation's coefficients.
//   CaseBuilder               takes the inputs one by one as (name, value)
//                             pairs, as they come from a file, a CSV row, a
//                             command line or keyword arguments, and reports
//                             unknown, repeated, missing and mistyped keys
//                             before it runs CheckCase on the result.
//
// Key names: every input has a camelCase name (the argument names of the
// public header, e.g. "manningN") and a snake_case name ("manning_n").
// Lookups accept either spelling; errors name the key in the spelling the
// caller used (CaseBuilder) or in the style asked for (CheckCase).
//
// Error texts never mention a file, a line or a format: a front end adds
// those itself, e.g. "inlet.toml:7: " + error.Text().
//
// Plain C++17 and the public header only; no allocation-free promise here
// (this is tool code, not library code), but no global mutable state either:
// everything is safe to call from several threads at once.
#ifndef ZEFCALC_TOOLS_STUDY_CASE_CHECK_H
#define ZEFCALC_TOOLS_STUDY_CASE_CHECK_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zef::study {

// Which entry point a case is for. The section takes "area", the sweep
// "areaScale"; every other key is common to both.
enum class Mode { Section, Sweep };

// Every input key. The order is the order the tools print them in.
enum class Key : int {
  TideAmp,
  TideAmp2,
  Area,        // section only
  AreaScale,   // sweep only
  BayArea,
  LossEntry,
  LossExit,
  ChannelLength,
  ManningN,
  Period,
  Perimeter,
  UnitSystem,
  RelationSet,
  PrismCoef,   // required only for a custom relation (relationSet not 0..3)
  PrismExp,    // likewise
};
constexpr int KeyCount = 15;

// All keys in printing order.
const std::array<Key, KeyCount>& AllKeys();

// How a key is spelled in messages and in output.
enum class KeyStyle { Camel, Snake };

// "manningN" / "manning_n".
const char* KeyName(Key key, KeyStyle style = KeyStyle::Camel);

// The key of a name in either spelling ("manningN" or "manning_n"); nullopt
// for anything else. Exact match, case-sensitive.
std::optional<Key> KeyFromName(std::string_view name);

// Whether a case for `mode` takes the key at all ("area" is not a sweep key,
// "areaScale" not a section key).
bool KeyApplies(Key key, Mode mode);

// Whether the key must be given for `mode` with this relation set:
// every applicable key except prismCoef/prismExp, which are required only
// when relationSet is outside 0..3.
bool KeyRequired(Key key, Mode mode, std::int32_t relationSet);

// Unit symbols of a key's value in a unit system (0 English, 1 SI), e.g.
// "m", "m^2", "s", "ft"; "" for dimensionless values and the switches.
const char* KeyUnit(Key key, std::int32_t unitSystem);

// Unit symbols of the output quantities, for table heads and axis labels.
const char* LengthUnit(std::int32_t unitSystem);    // "m" / "ft"
const char* AreaUnit(std::int32_t unitSystem);      // "m^2" / "ft^2"
const char* VelocityUnit(std::int32_t unitSystem);  // "m/s" / "ft/s"

// The inputs of one case, in the units of unitSystem (lengths in metres or
// feet, areas in their squares, the period in seconds). `area` is read by a
// section, `areaScale` by a sweep; the other is ignored. prismCoef and
// prismExp are read only when relationSet is outside 0..3.
struct CaseInputs {
  double tideAmp = 0.0;
  double tideAmp2 = 0.0;
  double area = 0.0;
  double areaScale = 0.0;
  double bayArea = 0.0;
  double lossEntry = 0.0;
  double lossExit = 0.0;
  double channelLength = 0.0;
  double manningN = 0.0;
  double period = 0.0;
  double perimeter = 0.0;
  std::int32_t unitSystem = 1;
  std::int32_t relationSet = 0;
  double prismCoef = 0.0;
  double prismExp = 1.0;
};

// The value of a double-valued key in the record (unitSystem and relationSet
// are returned converted to double).
double GetValue(const CaseInputs& inputs, Key key);

// ForMessage - text of the caller's (a key name or a value) as quoted in a
// message: in full up to 60 characters, otherwise its first 48 and its
// length, so that a huge value cannot flood the messages.
std::string ForMessage(std::string_view text);

// One problem with one key. `key` is the name as the caller spelled it (or
// in the style asked for); `what` says what is wrong, e.g.
// "must be a positive finite number, got -0.5".
struct CaseError {
  std::string key;
  std::string what;
  std::string Text() const { return key + ": " + what; }  // "manningN: ..."
};

// CheckCase - the value checks of a complete record, in key order:
//  - tideAmp, area (section) / areaScale (sweep), bayArea, channelLength,
//    period, perimeter: positive and finite;
//  - tideAmp2, lossEntry, lossExit, manningN: zero or positive, finite;
//  - unitSystem: 0 (English) or 1 (SI);
//  - relationSet outside 0..3: prismCoef and prismExp positive and finite.
// Returns every problem found (empty when the case may be run).
std::vector<CaseError> CheckCase(const CaseInputs& inputs, Mode mode,
                                 KeyStyle style = KeyStyle::Camel);

// A value as a front end received it.
struct InputValue {
  enum class Kind {
    Real,     // a typed floating-point number (TOML float, Python float)
    Integer,  // a typed integer (TOML integer, Python int)
    String,   // a typed string (TOML string, Python str): accepted only as a
              // unit system name
    Text,     // untyped text to be read as a number or a unit system name
              // (CSV field, --set value): "0.03", "1e6", "SI", "English"
    Other,    // anything else (bool, array, table, date ...), with its type
              // name in `text` for the message
  };
  Kind kind = Kind::Other;
  double real = 0.0;
  std::int64_t integer = 0;
  std::string text;

  static InputValue FromReal(double v);
  static InputValue FromInteger(std::int64_t v);
  static InputValue FromString(std::string s);
  static InputValue FromText(std::string s);
  static InputValue FromOther(std::string typeName);
};

// Reads a unit system: "SI"/"si" -> 1, "English"/"english" -> 0
// (case-insensitive), nothing else.
std::optional<std::int32_t> UnitSystemFromName(std::string_view name);

// CaseBuilder - collects the inputs of one case and checks them.
//
//   CaseBuilder b(Mode::Sweep);
//   b.Set("manningN", InputValue::FromReal(0.03));   // false on a problem
//   ...
//   std::optional<CaseInputs> c = b.Finish();        // nullopt on problems
//   for (const CaseError& e : b.Errors()) ...
//
// Set reports: an unknown name ("unknown key"), a key that does not apply to
// the mode ("area" in a sweep: "not a sweep input; use areaScale"), a key
// given twice under either spelling ("given twice"), a value that is not a
// number, a relationSet that is not an integer or outside the 32-bit range,
// a unit system that is neither 0/1 nor "English"/"SI". Override replaces a
// value already given (command-line overrides of a file's keys). Finish
// reports the missing keys (prismCoef/prismExp only for a custom relation)
// and, when everything was given and read, runs CheckCase; its errors name keys in the spelling they were
// set with (camelCase for keys never set).
class CaseBuilder {
 public:
  explicit CaseBuilder(Mode mode);

  bool Set(std::string_view name, const InputValue& value);
  bool Override(std::string_view name, const InputValue& value);
  // Whether the key has been given (under either spelling).
  bool Has(Key key) const;

  std::optional<CaseInputs> Finish();
  const std::vector<CaseError>& Errors() const { return errors_; }
  Mode mode() const { return mode_; }

 private:
  bool Store(std::string_view name, const InputValue& value, bool override);
  std::string SpelledName(Key key) const;

  Mode mode_;
  CaseInputs inputs_;
  std::array<bool, KeyCount> given_{};  // set with an accepted value
  std::array<bool, KeyCount> tried_{};  // set at all, accepted or not
  std::array<std::string, KeyCount> spelling_{};
  std::vector<CaseError> errors_;
};

}  // namespace zef::study

#endif
