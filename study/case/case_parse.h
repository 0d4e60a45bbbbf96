// Reading the inputs of a case from (name, value) pairs, as they come from a
// case file, a CSV row, a command line or keyword arguments.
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
// a unit system that is neither 0/1 nor "English"/"SI", a seaLevelFile that
// is not a file name, constituents given as one value. Override replaces a
// value already given (a value for every case on top of a file's). Finish
// reports the missing keys (prismCoef/prismExp only for a custom relation;
// tideAmp/tideAmp2 only for the harmonic tide), a sea tide given more than
// one way (tideAmp or tideAmp2 beside constituents or seaLevelFile, both of
// these) and a duration without constituents, reads the seaLevelFile
// (sea_level_file.h), and, when everything was given and read, runs
// CheckCase; a case that passes may still have warnings. Errors and
// warnings name keys in the spelling they were set with (camelCase for
// keys never set).
//
// No global mutable state: separate builders may run on separate threads.
#ifndef ZEFCALC_STUDY_CASE_PARSE_H
#define ZEFCALC_STUDY_CASE_PARSE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"
#include "study/case/case_warnings.h"
#include "study/case/keys.h"

namespace zef::study {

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

// One harmonic constituent as a front end received it (a [[constituent]]
// table, a Python mapping): its fields by name, ConstituentFields.
struct ConstituentInput {
  std::vector<std::pair<std::string, InputValue>> fields;
  std::string notATable;  // what was given instead of a table, if not one
};

// A value given for every case of a run on top of the case's own (a
// command line's --set KEY=VALUE): the key in either spelling, the value as
// text.
struct KeyOverride {
  std::string key;
  std::string value;
};

// ReadUnitSystem - a unit system given as a number (0, 1) or a name ("SI",
// "English", any case); nullopt with the reason in `what` otherwise
// ("unknown unit system 2 (use 0 or ...)"). What Set does for unitSystem.
std::optional<std::int32_t> ReadUnitSystem(const InputValue& value,
                                           std::string& what);

// How a text reads as a number, as Set reads the text of a value: not at
// all, as a double, or as a number beyond the doubles (too small, which
// would be read as 0, or too large, read as infinity), which Set refuses
// with a message of its own.
enum class NumberText { NotANumber, Double, Underflow, Overflow };
NumberText ClassifyNumberText(std::string_view text);

// NumberOfText - the double a text reads as when it is one (Double above);
// nullopt otherwise.
std::optional<double> NumberOfText(std::string_view text);

class CaseBuilder {
 public:
  explicit CaseBuilder(Mode mode);

  bool Set(std::string_view name, const InputValue& value);
  bool Override(std::string_view name, const InputValue& value);
  // The constituents of the sea tide (key constituent, in either spelling).
  // A problem with one of them is reported under the key "NAME #k" (k from
  // 1), e.g. "constituent #2: period: must be a positive finite number".
  bool SetConstituents(std::string_view name,
                       const std::vector<ConstituentInput>& tables);
  // The directory that a relative seaLevelFile is read from (the case
  // file's); the working directory when empty, and for a seaLevelFile
  // given by Override (a value of the run, not of the case file).
  void SetBaseDirectory(std::string dir) { baseDir_ = std::move(dir); }
  // Whether the key has been given (under either spelling).
  bool Has(Key key) const;

  std::optional<CaseInputs> Finish();
  const std::vector<CaseError>& Errors() const { return errors_; }
  // After a Finish that returned the case: what it was given that is not
  // wrong but ignored or questionable (case_warnings.h: prismCoef/prismExp
  // with a built-in relation, a section's perimeter too short for its area).
  const std::vector<CaseWarning>& Warnings() const { return warnings_; }
  Mode mode() const { return mode_; }

 private:
  bool Store(std::string_view name, const InputValue& value, bool override);
  std::string SpelledName(Key key) const;
  void CheckSeaForcing();

  Mode mode_;
  CaseInputs inputs_;
  std::array<bool, KeyCount> given_{};  // set with an accepted value
  std::array<bool, KeyCount> tried_{};  // set at all, accepted or not
  std::array<std::string, KeyCount> spelling_{};
  std::vector<CaseError> errors_;
  std::vector<CaseWarning> warnings_;
  std::string baseDir_;
  bool seaLevelOverridden_ = false;
};

}  // namespace zef::study

#endif
