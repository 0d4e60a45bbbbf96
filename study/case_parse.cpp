/*
 * Turns named, loosely typed values into a checked case record. Store resolves a name to its key,
 * refuses one that does not fit the mode or was already given, converts the value and notes the
 * spelling used. Problems gather in errors_ instead of ending the work at the first. Finish then
 * reports the missing keys and, only if nothing has failed by then, passes the whole record to
 * CheckCase. The arrays tried_, given_ and spelling_, indexed by key, link the two stages.
 */
#include "study/case_parse.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "study/case_check.h"
#include "study/number_format.h"

namespace zef::study {

namespace {

std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

// Reads a whole string as a double: optional sign, decimal or exponent form,
// "inf"/"nan" as strtod knows them. Leading and trailing blanks are allowed.
std::optional<double> ParseReal(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string s(text);
  const char* begin = s.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // Compared with the full length, so "1.5m", where strtod stops at the m, is refused instead of
  // read as 1.5.
  if (end != begin + s.size()) return std::nullopt;
  // strtod also reads hexadecimal floats; a case file means decimal.
  if (s.find_first_of("xX") != std::string::npos) return std::nullopt;
  return v;
}

// Words a refused value for a message. A typed string is announced as "the string", so that a
// quoted "1" can be told from the bare text 1.
std::string Describe(const InputValue& v) {
  switch (v.kind) {
    case InputValue::Kind::Real: return FormatShortest(v.real);
    case InputValue::Kind::Integer: return std::to_string(v.integer);
    case InputValue::Kind::String:
      return "the string \"" + ForMessage(v.text) + "\"";
    case InputValue::Kind::Text: return "\"" + ForMessage(v.text) + "\"";
    case InputValue::Kind::Other: return "a value of type " + v.text;
  }
  return "?";
}

// A unit system as a number (0, 1) or a name ("SI", "English").
std::optional<std::int32_t> UnitSystemOf(const InputValue& value) {
  switch (value.kind) {
    case InputValue::Kind::String: return UnitSystemFromName(value.text);
    // Untyped text may be a name or a number, so the name is tried first and then the number:
    // "1.0", if it is no name, gives 1. A typed string is only looked up as a name.
    case InputValue::Kind::Text: {
      if (const std::optional<std::int32_t> units = UnitSystemFromName(value.text))
        return units;
      const std::optional<double> v = ParseReal(value.text);
      if (v && (*v == 0.0 || *v == 1.0)) return static_cast<std::int32_t>(*v);
      return std::nullopt;
    }
    case InputValue::Kind::Integer:
      if (value.integer == 0 || value.integer == 1)
        return static_cast<std::int32_t>(value.integer);
      return std::nullopt;
    // Exact comparison, so 0.5 is refused and not truncated to 0.
    case InputValue::Kind::Real:
      if (value.real == 0.0 || value.real == 1.0)
        return static_cast<std::int32_t>(value.real);
      return std::nullopt;
    case InputValue::Kind::Other: break;
  }
  return std::nullopt;
}

}  // namespace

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
// Here text holds the name of the type and not a value; Describe prints it as such.
InputValue InputValue::FromOther(std::string typeName) {
  InputValue r;
  r.kind = Kind::Other;
  r.text = std::move(typeName);
  return r;
}

// Writes to what only on failure; on success the caller's string is left alone.
std::optional<std::int32_t> ReadUnitSystem(const InputValue& value,
                                           std::string& what) {
  const std::optional<std::int32_t> units = UnitSystemOf(value);
  if (!units)
    what = "unknown unit system " + Describe(value) + " " + UnitSystemChoices();
  return units;
}

CaseBuilder::CaseBuilder(Mode mode) : mode_(mode) {}

bool CaseBuilder::Set(std::string_view name, const InputValue& value) {
  return Store(name, value, false);
}

// Skips the "given twice" test but still marks the key as given. Overrides therefore come after
// the plain values: a Set that follows an Override of the same key is refused.
bool CaseBuilder::Override(std::string_view name, const InputValue& value) {
  return Store(name, value, true);
}

// True only once a value was accepted; a refused one does not count.
bool CaseBuilder::Has(Key key) const { return given_[Index(key)]; }

std::string CaseBuilder::SpelledName(Key key) const {
  const std::string& s = spelling_[Index(key)];
  return s.empty() ? std::string(KeyName(key)) : s;
}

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
  // Marked before the value is looked at, so that Finish does not also call a key missing whose
  // value is refused further down.
  tried_[i] = true;
  // Tests given_ and not tried_: after a refused value a second one for the same key is stored,
  // though the first error still makes Finish return nothing.
  if (given_[i] && !override) {
    errors_.push_back({spelled, spelling_[i] == spelled
                                    ? "given twice"
                                    : "given twice (also as " + spelling_[i] + ")"});
    return false;
  }

  // Returns false so that a refusal is a single return statement. It leaves given_ and the
  // record's field untouched.
  auto fail = [&](const std::string& what) {
    errors_.push_back({spelled, what});
    return false;
  };

  if (key == Key::UnitSystem) {
    std::string what;
    const std::optional<std::int32_t> units = ReadUnitSystem(value, what);
    if (!units) return fail(what);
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
        return fail("not a number: " + Describe(value));
    }
    if (key == Key::RelationSet) {
      // A typed integer is range-checked as 64 bits, before any use of its double. Other numbers
      // must be integral first: 3.0 passes, 3.5 and nan do not.
      if (value.kind == InputValue::Kind::Integer) {
        if (value.integer < std::numeric_limits<std::int32_t>::min() ||
            value.integer > std::numeric_limits<std::int32_t>::max())
          return fail("must be a 32-bit integer, got " + Describe(value));
      } else if (!(std::isfinite(v) && v == std::floor(v))) {
        return fail("must be an integer, got " + Describe(value));
      } else if (v < -2147483648.0 || v > 2147483647.0) {
        // The range is tested before the cast below, because converting an out-of-range double to
        // an integer is undefined.
        return fail("must be a 32-bit integer, got " + Describe(value));
      }
      inputs_.relationSet = static_cast<std::int32_t>(v);
    } else {
      // No range is tested for the real-valued keys at this point; CheckCase sees them together in
      // Finish.
      SetValue(inputs_, key, v);
    }
  }
  given_[i] = true;
  spelling_[i] = spelled;
  return true;
}

std::optional<CaseInputs> CaseBuilder::Finish() {
  // relationSet decides whether the custom coefficients are needed; when it
  // is missing it is reported below and the default (built in) needs none.
  for (Key key : AllKeys()) {
    // A key whose value was refused is already reported.
    if (KeyRequired(key, mode_, inputs_.relationSet) && !tried_[Index(key)]) {
      std::string what = "missing";
      if (key == Key::PrismCoef || key == Key::PrismExp)
        what += " (required when relationSet is outside " + BuiltInRelations() +
                ", here " + std::to_string(inputs_.relationSet) + ")";
      errors_.push_back({SpelledName(key), what});
    }
  }
  // Stops before CheckCase, which would otherwise judge defaults left in fields that were refused
  // or never given.
  if (!errors_.empty()) return std::nullopt;
  for (CaseError& e : CheckCase(inputs_, mode_)) {
    // Puts the caller's own spelling of the key into the message; a name that is not a key stays
    // as it is.
    const std::optional<Key> key = KeyFromName(e.key);
    if (key) e.key = SpelledName(*key);
    errors_.push_back(std::move(e));
  }
  if (!errors_.empty()) return std::nullopt;
  return inputs_;
}

}  // namespace zef::study
