/*
 * Maps key names to keys, turns loosely typed values into a CaseInputs and checks the result. In a
 * CaseBuilder, Set and Override both go through Store, which resolves the name, converts the value
 * and records what was tried and what was accepted. Finish then looks for missing keys and passes
 * the inputs to CheckCase. Errors are collected rather than thrown, so one run can report several,
 * and Finish returns inputs only when none were collected.
 */
#include "tools/study/case_check.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tools/study/number_format.h"

namespace zef::study {

namespace {

struct KeyInfo {
  Key key;
  const char* camel;
  const char* snake;
};

// The rows must stand in the order of the Key values, because KeyName uses the key as an index
// into this table.
constexpr std::array<KeyInfo, KeyCount> kKeys = {{
    {Key::TideAmp, "tideAmp", "tide_amp"},
    {Key::TideAmp2, "tideAmp2", "tide_amp2"},
    {Key::Area, "area", "area"},
    {Key::AreaScale, "areaScale", "area_scale"},
    {Key::BayArea, "bayArea", "bay_area"},
    {Key::LossEntry, "lossEntry", "loss_entry"},
    {Key::LossExit, "lossExit", "loss_exit"},
    {Key::ChannelLength, "channelLength", "channel_length"},
    {Key::ManningN, "manningN", "manning_n"},
    {Key::Period, "period", "period"},
    {Key::Perimeter, "perimeter", "perimeter"},
    {Key::UnitSystem, "unitSystem", "unit_system"},
    {Key::RelationSet, "relationSet", "relation_set"},
    {Key::PrismCoef, "prismCoef", "prism_coef"},
    {Key::PrismExp, "prismExp", "prism_exp"},
}};

std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

// Sets 0 to 3 do without prismCoef and prismExp; any other number, negative ones included, makes
// both required.
bool IsCustomRelation(std::int32_t relationSet) {
  return relationSet < 0 || relationSet > 3;
}

// Returns null for unitSystem and relationSet, which are not doubles. Callers handle these two
// keys before they dereference the result.
double* Field(CaseInputs& c, Key key) {
  switch (key) {
    case Key::TideAmp: return &c.tideAmp;
    case Key::TideAmp2: return &c.tideAmp2;
    case Key::Area: return &c.area;
    case Key::AreaScale: return &c.areaScale;
    case Key::BayArea: return &c.bayArea;
    case Key::LossEntry: return &c.lossEntry;
    case Key::LossExit: return &c.lossExit;
    case Key::ChannelLength: return &c.channelLength;
    case Key::ManningN: return &c.manningN;
    case Key::Period: return &c.period;
    case Key::Perimeter: return &c.perimeter;
    case Key::PrismCoef: return &c.prismCoef;
    case Key::PrismExp: return &c.prismExp;
    case Key::UnitSystem:
    case Key::RelationSet: break;
  }
  return nullptr;
}

// Reads a whole string as a double: optional sign, decimal or exponent form,
// "inf"/"nan" as strtod knows them. Leading and trailing blanks are allowed.
std::optional<double> ParseReal(std::string_view text) {
  // The cast matters: isspace is undefined for a negative char, which a non-ASCII byte can be.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // strtod needs a terminating zero, which a string_view does not promise.
  const std::string s(text);
  const char* begin = s.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // The whole text must be used up: for "1.5ft" strtod stops at the f, so the value is refused.
  // "inf", "nan" and an overflowing "1e999" do pass here, and CheckCase or the relationSet test in
  // Store turns them down.
  if (end != begin + s.size()) return std::nullopt;
  // strtod also reads hexadecimal floats; a case file means decimal.
  if (s.find_first_of("xX") != std::string::npos) return std::nullopt;
  return v;
}

// Text from the input goes through ForMessage, so a very long value cannot swell the message. For
// Other, text holds the type name given to FromOther.
std::string Describe(const InputValue& v) {
  if (v.kind == InputValue::Kind::String)
    return "the string \"" + ForMessage(v.text) + "\"";
  if (v.kind == InputValue::Kind::Text) return "\"" + ForMessage(v.text) + "\"";
  switch (v.kind) {
    case InputValue::Kind::Real: return FormatShortest(v.real);
    case InputValue::Kind::Integer: return std::to_string(v.integer);
    case InputValue::Kind::String:
    case InputValue::Kind::Text: break;  // above
    case InputValue::Kind::Other: return "a value of type " + v.text;
  }
  return "?";
}

}  // namespace

std::string ForMessage(std::string_view text) {
  constexpr std::size_t Full = 60;
  constexpr std::size_t Head = 48;
  // 60 bytes are kept whole; 61 become the first 48 followed by "... (61 characters)". The count
  // is in bytes, so a non-ASCII character counts more than once.
  if (text.size() <= Full) return std::string(text);
  return std::string(text.substr(0, Head)) + "... (" +
         std::to_string(text.size()) + " characters)";
}

const std::array<Key, KeyCount>& AllKeys() {
  // Built on the first call. The language makes this initialisation thread-safe, which matters
  // because batch workers reach it through Finish.
  static const std::array<Key, KeyCount> keys = [] {
    std::array<Key, KeyCount> k{};
    for (std::size_t i = 0; i < kKeys.size(); ++i) k[i] = kKeys[i].key;
    return k;
  }();
  return keys;
}

const char* KeyName(Key key, KeyStyle style) {
  const KeyInfo& info = kKeys[Index(key)];
  return style == KeyStyle::Camel ? info.camel : info.snake;
}

// The match is exact and case-sensitive, in either spelling: "tideAmp" and "tide_amp" are found,
// "TideAmp" is not.
std::optional<Key> KeyFromName(std::string_view name) {
  for (const KeyInfo& info : kKeys) {
    if (name == info.camel || name == info.snake) return info.key;
  }
  return std::nullopt;
}

bool KeyApplies(Key key, Mode mode) {
  if (key == Key::Area) return mode == Mode::Section;
  if (key == Key::AreaScale) return mode == Mode::Sweep;
  return true;
}

// Keys have no optional state apart from the two coefficients. A sweep needs 12 of the 15 keys
// with relation set 0, and 14 with set 5; area never applies to it.
bool KeyRequired(Key key, Mode mode, std::int32_t relationSet) {
  if (!KeyApplies(key, mode)) return false;
  if (key == Key::PrismCoef || key == Key::PrismExp)
    return IsCustomRelation(relationSet);
  return true;
}

// Every value but 0 counts as metric here; limiting unitSystem to 0 or 1 is left to CheckCase and
// Store.
const char* LengthUnit(std::int32_t unitSystem) {
  return unitSystem == 0 ? "ft" : "m";
}
const char* AreaUnit(std::int32_t unitSystem) {
  return unitSystem == 0 ? "ft^2" : "m^2";
}
const char* VelocityUnit(std::int32_t unitSystem) {
  return unitSystem == 0 ? "ft/s" : "m/s";
}

const char* KeyUnit(Key key, std::int32_t unitSystem) {
  switch (key) {
    case Key::TideAmp:
    case Key::TideAmp2:
    case Key::ChannelLength:
    case Key::Perimeter: return LengthUnit(unitSystem);
    case Key::Area:
    case Key::AreaScale:
    case Key::BayArea: return AreaUnit(unitSystem);
    case Key::Period: return "s";
    default: return "";
  }
}

double GetValue(const CaseInputs& inputs, Key key) {
  if (key == Key::UnitSystem) return inputs.unitSystem;
  if (key == Key::RelationSet) return inputs.relationSet;
  // Field needs a mutable object, so it is given a copy. The integer keys have returned by now, so
  // the pointer is not null.
  CaseInputs copy = inputs;
  return *Field(copy, key);
}

// Goes through all the rules without stopping at the first failure, so the result lists each
// failing key, in the order of the calls below.
std::vector<CaseError> CheckCase(const CaseInputs& inputs, Mode mode,
                                 KeyStyle style) {
  const CaseInputs& c = inputs;
  std::vector<CaseError> errors;
  auto name = [style](Key k) { return std::string(KeyName(k, style)); };
  auto positive = [&](Key k, double v) {
    // isfinite turns away NaN and both infinities, which then get the same message as zero and
    // negative numbers.
    if (!(std::isfinite(v) && v > 0.0))
      errors.push_back({name(k), "must be a positive finite number, got " +
                                     FormatShortest(v)});
  };
  auto nonNegative = [&](Key k, double v) {
    if (!(std::isfinite(v) && v >= 0.0))
      errors.push_back({name(k), "must be a finite number not below 0, got " +
                                     FormatShortest(v)});
  };
  positive(Key::TideAmp, c.tideAmp);
  nonNegative(Key::TideAmp2, c.tideAmp2);
  if (mode == Mode::Section)
    positive(Key::Area, c.area);
  else
    positive(Key::AreaScale, c.areaScale);
  positive(Key::BayArea, c.bayArea);
  nonNegative(Key::LossEntry, c.lossEntry);
  nonNegative(Key::LossExit, c.lossExit);
  positive(Key::ChannelLength, c.channelLength);
  nonNegative(Key::ManningN, c.manningN);
  positive(Key::Period, c.period);
  positive(Key::Perimeter, c.perimeter);
  if (c.unitSystem != 0 && c.unitSystem != 1)
    errors.push_back({name(Key::UnitSystem),
                      "unknown unit system " + std::to_string(c.unitSystem) +
                          " (use 0 or \"English\", 1 or \"SI\")"});
  // For sets 0 to 3 the coefficients are not looked at, so even a NaN in them passes.
  if (IsCustomRelation(c.relationSet)) {
    positive(Key::PrismCoef, c.prismCoef);
    positive(Key::PrismExp, c.prismExp);
  }
  return errors;
}

// Each factory sets kind and the one member that goes with it. String, Text and Other share text,
// so kind must be read before text is interpreted.
InputValue InputValue::FromReal(double v) {
  InputValue r;
  r.kind = Kind::Real;
  r.real = v;
  return r;
}
InputValue InputValue::FromInteger(std::int64_t v) {
  InputValue r;
  r.kind = Kind::Integer;
  r.integer = v;
  return r;
}
InputValue InputValue::FromString(std::string s) {
  InputValue r;
  r.kind = Kind::String;
  r.text = std::move(s);
  return r;
}
InputValue InputValue::FromText(std::string s) {
  InputValue r;
  r.kind = Kind::Text;
  r.text = std::move(s);
  return r;
}
InputValue InputValue::FromOther(std::string typeName) {
  InputValue r;
  r.kind = Kind::Other;
  r.text = std::move(typeName);
  return r;
}

std::optional<std::int32_t> UnitSystemFromName(std::string_view name) {
  std::string lower;
  // The name is compared in lower case and as a whole: "SI" and "si" give 1, "English" gives 0,
  // and "si " with a blank gives nothing.
  for (char ch : name)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower == "si") return 1;
  if (lower == "english") return 0;
  return std::nullopt;
}

CaseBuilder::CaseBuilder(Mode mode) : mode_(mode) {}

bool CaseBuilder::Set(std::string_view name, const InputValue& value) {
  return Store(name, value, false);
}

bool CaseBuilder::Override(std::string_view name, const InputValue& value) {
  return Store(name, value, true);
}

bool CaseBuilder::Has(Key key) const { return given_[Index(key)]; }

// Falls back to the table name for a key that has no stored value yet.
std::string CaseBuilder::SpelledName(Key key) const {
  const std::string& s = spelling_[Index(key)];
  return s.empty() ? std::string(KeyName(key)) : s;
}

// Checks the name, the mode, repetition and then the value, and stops at the first failure.
// Inputs, given_ and spelling_ change only on success, so a refused value leaves an earlier one in
// place.
bool CaseBuilder::Store(std::string_view name, const InputValue& value,
                        bool override) {
  const std::string spelled(name);
  const std::optional<Key> found = KeyFromName(name);
  if (!found) {
    errors_.push_back({ForMessage(spelled), "unknown key"});
    return false;
  }
  const Key key = *found;
  if (!KeyApplies(key, mode_)) {
    errors_.push_back(
        {spelled, mode_ == Mode::Sweep
                      ? "not a sweep input (a sweep takes areaScale)"
                      : "not a section input (a section takes area)"});
    return false;
  }
  const std::size_t i = Index(key);
  // Set before the value is examined, so that Finish does not call a key missing when its value
  // was refused. given_ waits for success, so a refused key may be set again without a "given
  // twice" error.
  tried_[i] = true;
  if (given_[i] && !override) {
    errors_.push_back({spelled, spelling_[i] == spelled
                                    ? "given twice"
                                    : "given twice (also as " + spelling_[i] + ")"});
    return false;
  }

  auto fail = [&](const std::string& what) {
    errors_.push_back({spelled, what});
    return false;
  };

  if (key == Key::UnitSystem) {
    std::optional<std::int32_t> units;
    if (value.kind == InputValue::Kind::String ||
        value.kind == InputValue::Kind::Text) {
      units = UnitSystemFromName(value.text);
      // Only Text may also hold the unit system as a number: "1" and "1.0" both give 1, while the
      // same characters as a String are refused.
      if (!units && value.kind == InputValue::Kind::Text) {
        const std::optional<double> v = ParseReal(value.text);
        if (v && (*v == 0.0 || *v == 1.0)) units = static_cast<std::int32_t>(*v);
      }
    } else if (value.kind == InputValue::Kind::Integer) {
      if (value.integer == 0 || value.integer == 1)
        units = static_cast<std::int32_t>(value.integer);
    } else if (value.kind == InputValue::Kind::Real) {
      if (value.real == 0.0 || value.real == 1.0)
        units = static_cast<std::int32_t>(value.real);
    }
    if (!units)
      return fail("unknown unit system " + Describe(value) +
                  " (use 0 or \"English\", 1 or \"SI\")");
    inputs_.unitSystem = *units;
  } else {
    double v = 0.0;
    switch (value.kind) {
      case InputValue::Kind::Real: v = value.real; break;
      case InputValue::Kind::Integer:
        v = static_cast<double>(value.integer);
        break;
      case InputValue::Kind::Text: {
        const std::optional<double> parsed = ParseReal(value.text);
        if (!parsed) return fail("not a number: " + Describe(value));
        v = *parsed;
        break;
      }
      case InputValue::Kind::String:
      case InputValue::Kind::Other:
        // A String is never converted, even if it reads "12"; only Text is parsed as a number.
        return fail("not a number: " + Describe(value));
    }
    if (key == Key::RelationSet) {
      if (value.kind == InputValue::Kind::Integer) {
        // Compared as a 64-bit integer, before the rounding that a conversion to double could
        // bring.
        if (value.integer < std::numeric_limits<std::int32_t>::min() ||
            value.integer > std::numeric_limits<std::int32_t>::max())
          return fail("must be a 32-bit integer, got " + Describe(value));
      } else if (!(std::isfinite(v) && v == std::floor(v))) {
        // 2.5, NaN and infinity end here, whereas the text "3.0" passes as 3.
        return fail("must be an integer, got " + Describe(value));
      } else if (v < -2147483648.0 || v > 2147483647.0) {
        return fail("must be a 32-bit integer, got " + Describe(value));
      }
      // The range tests above keep this cast defined, and a double holds every 32-bit integer
      // exactly.
      inputs_.relationSet = static_cast<std::int32_t>(v);
    } else {
      *Field(inputs_, key) = v;
    }
  }
  // An accepted override also replaces the spelling, so later messages use the name given last.
  given_[i] = true;
  spelling_[i] = spelled;
  return true;
}

std::optional<CaseInputs> CaseBuilder::Finish() {
  // relationSet decides whether the custom coefficients are needed; when it
  // is missing it is reported below and the default (0) needs none.
  for (Key key : AllKeys()) {
    // A key whose value was refused is already reported.
    if (KeyRequired(key, mode_, inputs_.relationSet) && !tried_[Index(key)]) {
      std::string what = "missing";
      if (key == Key::PrismCoef || key == Key::PrismExp)
        what += " (required when relationSet is outside 0..3, here " +
                std::to_string(inputs_.relationSet) + ")";
      errors_.push_back({SpelledName(key), what});
    }
  }
  // Stops before CheckCase, which would otherwise judge the defaults left in keys that are missing
  // or were refused.
  if (!errors_.empty()) return std::nullopt;
  for (CaseError& e : CheckCase(inputs_, mode_)) {
    // CheckCase reports names from the key table; this puts back the spelling used in the input,
    // so a bad value set as tide_amp is reported as tide_amp.
    const std::optional<Key> key = KeyFromName(e.key);
    if (key) e.key = SpelledName(*key);
    errors_.push_back(std::move(e));
  }
  if (!errors_.empty()) return std::nullopt;
  return inputs_;
}

}  // namespace zef::study
