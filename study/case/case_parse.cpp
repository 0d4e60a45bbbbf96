#include "study/case/case_parse.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "study/case/case_check.h"
#include "study/case/number_format.h"
#include "study/case/sea_level_file.h"

namespace zef::study {

namespace {

std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

// A number read from text, and whether it lies beyond the doubles.
struct ReadNumber {
  enum class Range { Ok, Underflow, Overflow };
  double value = 0.0;
  Range range = Range::Ok;
};

// Reads a whole string as a double: optional sign, decimal or exponent form,
// "inf"/"nan" as strtod knows them. Leading and trailing blanks are allowed.
// A number too small for a double (1e-400, read as 0) or too large (1e400,
// read as infinity) is marked; one that only loses precision below the
// normal range (1e-310) is a double as good as any.
std::optional<ReadNumber> ParseReal(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  const std::string s(text);
  // strtod also reads hexadecimal floats; a case file means decimal.
  if (s.find_first_of("xX") != std::string::npos) return std::nullopt;
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  ReadNumber n;
  n.value = std::strtod(begin, &end);
  const bool outOfRange = errno == ERANGE;
  if (end != begin + s.size()) return std::nullopt;
  if (outOfRange && n.value == 0.0) n.range = ReadNumber::Range::Underflow;
  if (outOfRange && std::isinf(n.value)) n.range = ReadNumber::Range::Overflow;
  return n;
}

// The number of a text value, if it is one and within the doubles.
std::optional<double> NumberOf(const std::string& text) {
  const std::optional<ReadNumber> n = ParseReal(text);
  if (!n || n->range != ReadNumber::Range::Ok) return std::nullopt;
  return n->value;
}

// A value as a message quotes it. A number is shown as its double, however
// it was written or typed (4294967296, "4294967296" and 4.294967296e9 all
// as 4294967296), so that one number gets one message from every front end;
// other text in quotes, escaped.
std::string Describe(const InputValue& v) {
  switch (v.kind) {
    case InputValue::Kind::Real: return FormatShortest(v.real);
    case InputValue::Kind::Integer: return std::to_string(v.integer);
    case InputValue::Kind::String:
      return "the string \"" + ForMessage(v.text) + "\"";
    case InputValue::Kind::Text:
      if (const std::optional<double> number = NumberOf(v.text))
        return FormatShortest(*number);
      return "\"" + ForMessage(v.text) + "\"";
    case InputValue::Kind::Other: return "a value of type " + v.text;
  }
  return "?";
}

// What is wrong with a text that reads as a number beyond the doubles;
// empty for any other text.
std::string RangeProblem(const InputValue& v) {
  if (v.kind != InputValue::Kind::Text) return {};
  const std::optional<ReadNumber> n = ParseReal(v.text);
  if (!n || n->range == ReadNumber::Range::Ok) return {};
  std::string shown = v.text;
  while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.front())))
    shown.erase(0, 1);
  while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back())))
    shown.pop_back();
  shown = ForMessage(shown);
  if (n->range == ReadNumber::Range::Underflow)
    return shown + " is nearer to 0 than the smallest double (about "
                   "4.9e-324): it would be read as 0";
  return shown + " is beyond the largest double (about 1.8e308): it would "
                 "be read as " + (n->value < 0 ? "-inf" : "inf");
}

// A unit system as a number (0, 1) or a name ("SI", "English").
std::optional<std::int32_t> UnitSystemOf(const InputValue& value) {
  switch (value.kind) {
    case InputValue::Kind::String: return UnitSystemFromName(value.text);
    case InputValue::Kind::Text: {
      if (const std::optional<std::int32_t> units = UnitSystemFromName(value.text))
        return units;
      const std::optional<double> v = NumberOf(value.text);
      if (v && (*v == 0.0 || *v == 1.0)) return static_cast<std::int32_t>(*v);
      return std::nullopt;
    }
    case InputValue::Kind::Integer:
      if (value.integer == 0 || value.integer == 1)
        return static_cast<std::int32_t>(value.integer);
      return std::nullopt;
    case InputValue::Kind::Real:
      if (value.real == 0.0 || value.real == 1.0)
        return static_cast<std::int32_t>(value.real);
      return std::nullopt;
    case InputValue::Kind::Other: break;
  }
  return std::nullopt;
}

// The number of a value as Set reads it (typed numbers, text that reads as
// one); nullopt with the message in `what` otherwise.
std::optional<double> RealOf(const InputValue& value, std::string& what) {
  if (const std::string range = RangeProblem(value); !range.empty()) {
    what = range;
    return std::nullopt;
  }
  switch (value.kind) {
    case InputValue::Kind::Real: return value.real;
    case InputValue::Kind::Integer: return static_cast<double>(value.integer);
    case InputValue::Kind::Text:
      if (const std::optional<double> parsed = NumberOf(value.text)) return parsed;
      break;
    case InputValue::Kind::String:
    case InputValue::Kind::Other: break;
  }
  what = "not a number: " + Describe(value);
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
InputValue InputValue::FromOther(std::string typeName) {
  InputValue r;
  r.kind = Kind::Other;
  r.text = std::move(typeName);
  return r;
}

std::optional<std::int32_t> ReadUnitSystem(const InputValue& value,
                                           std::string& what) {
  const std::optional<std::int32_t> units = UnitSystemOf(value);
  if (!units)
    what = "unknown unit system " + Describe(value) + " " + UnitSystemChoices();
  return units;
}

NumberText ClassifyNumberText(std::string_view text) {
  const std::optional<ReadNumber> n = ParseReal(text);
  if (!n) return NumberText::NotANumber;
  switch (n->range) {
    case ReadNumber::Range::Ok: break;
    case ReadNumber::Range::Underflow: return NumberText::Underflow;
    case ReadNumber::Range::Overflow: return NumberText::Overflow;
  }
  return NumberText::Double;
}

std::optional<double> NumberOfText(std::string_view text) {
  return NumberOf(std::string(text));
}

CaseBuilder::CaseBuilder(Mode mode) : mode_(mode) {}

bool CaseBuilder::Set(std::string_view name, const InputValue& value) {
  return Store(name, value, false);
}

bool CaseBuilder::Override(std::string_view name, const InputValue& value) {
  return Store(name, value, true);
}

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
  // A number beyond the doubles is refused as written, for every key: read
  // as 0 or infinity it would be refused (or taken) for a value never given.
  if (const std::string range = RangeProblem(value); !range.empty() &&
                                                     KindOf(key) != KeyKind::Path)
    return fail(range);

  if (key == Key::UnitSystem) {
    std::string what;
    const std::optional<std::int32_t> units = ReadUnitSystem(value, what);
    if (!units) return fail(what);
    inputs_.unitSystem = *units;
  } else if (KindOf(key) == KeyKind::Tables) {
    return fail("expected a list of tables of amplitude, period and phase, got " +
                Describe(value));
  } else if (KindOf(key) == KeyKind::Path) {
    const bool text = value.kind == InputValue::Kind::String ||
                      value.kind == InputValue::Kind::Text;
    if (!text) return fail("expected a file name, got " + Describe(value));
    if (value.text.empty()) return fail("the file name is empty");
    if (value.text.find('\0') != std::string::npos)
      return fail("the file name holds a NUL character");
    inputs_.seaLevelFile = value.text;
    seaLevelOverridden_ = override;
  } else {
    std::string what;
    const std::optional<double> real = RealOf(value, what);
    if (!real) return fail(what);
    const double v = *real;
    if (key == Key::RelationSet) {
      if (value.kind == InputValue::Kind::Integer) {
        if (value.integer < std::numeric_limits<std::int32_t>::min() ||
            value.integer > std::numeric_limits<std::int32_t>::max())
          return fail("must be a 32-bit integer, got " + Describe(value));
      } else if (!(std::isfinite(v) && v == std::floor(v))) {
        return fail("must be an integer, got " + Describe(value));
      } else if (v < -2147483648.0 || v > 2147483647.0) {
        return fail("must be a 32-bit integer, got " + Describe(value));
      }
      inputs_.relationSet = static_cast<std::int32_t>(v);
    } else {
      SetValue(inputs_, key, v);
    }
  }
  given_[i] = true;
  spelling_[i] = spelled;
  return true;
}

bool CaseBuilder::SetConstituents(std::string_view name,
                                  const std::vector<ConstituentInput>& tables) {
  const std::string spelled(name);
  const std::optional<Key> found = KeyFromName(name);
  if (!found || *found != Key::Constituent)
    return Store(name, InputValue::FromOther("list of tables"), false);
  const std::size_t i = Index(Key::Constituent);
  tried_[i] = true;
  if (given_[i]) {
    errors_.push_back({spelled, spelling_[i] == spelled
                                    ? "given twice"
                                    : "given twice (also as " + spelling_[i] + ")"});
    return false;
  }
  if (tables.empty()) {
    errors_.push_back({spelled, "no constituent given (an empty list)"});
    return false;
  }
  bool ok = true;
  std::vector<Constituent> out;
  for (std::size_t k = 0; k < tables.size(); ++k) {
    const std::string entry = spelled + " #" + std::to_string(k + 1);
    auto fail = [&](const std::string& what) {
      errors_.push_back({entry, what});
      ok = false;
    };
    if (!tables[k].notATable.empty()) {
      fail("expected a table of amplitude, period and phase, got " + tables[k].notATable);
      continue;
    }
    Constituent c;
    bool haveAmplitude = false, havePeriod = false, havePhase = false;
    for (const auto& [field, value] : tables[k].fields) {
      bool* have = field == "amplitude" ? &haveAmplitude
                   : field == "period"  ? &havePeriod
                   : field == "phase"   ? &havePhase
                                        : nullptr;
      if (have == nullptr) {
        // TOML puts every key after a table's head into the table.
        fail("unknown field \"" + ForMessage(field) +
             "\" (the fields are amplitude, period and phase" +
             (KeyFromName(field) ? std::string("; the keys of the case go before the first "
                                               "constituent table)")
                                 : std::string(")")));
        continue;
      }
      if (*have) {
        fail(field + ": given twice");
        continue;
      }
      *have = true;
      std::string what;
      const std::optional<double> v = RealOf(value, what);
      if (!v) {
        fail(field + ": " + what);
        continue;
      }
      (field == "amplitude" ? c.amplitude : field == "period" ? c.period : c.phaseDeg) = *v;
    }
    if (!haveAmplitude) fail("amplitude: missing");
    if (!havePeriod) fail("period: missing");
    out.push_back(c);
  }
  if (!ok) return false;
  inputs_.constituents = std::move(out);
  given_[i] = true;
  spelling_[i] = spelled;
  return true;
}

void CaseBuilder::CheckSeaForcing() {
  // Given at all, accepted or not: a refused constituent table still says
  // how the sea tide was meant to be given.
  const bool constituents = tried_[Index(Key::Constituent)];
  const bool record = tried_[Index(Key::SeaLevelFile)];
  const std::string given = SpelledName(Key::Constituent);
  const auto spelled = [this](Key key) { return SpelledName(key); };
  if (constituents || record) {
    const SeaForcing sea = constituents ? SeaForcing::Constituents : SeaForcing::Record;
    for (Key key : {Key::TideAmp, Key::TideAmp2}) {
      if (!given_[Index(key)]) continue;
      errors_.push_back({SpelledName(key), SeaKeyConflict(key, sea, spelled)});
    }
  }
  if (constituents && record)
    errors_.push_back({SpelledName(Key::SeaLevelFile),
                       "cannot be given with " + given + ": give the sea tide one way"});
  if (given_[Index(Key::Duration)] && (!constituents || record))
    errors_.push_back({SpelledName(Key::Duration),
                       SeaKeyConflict(Key::Duration,
                                      record ? SeaForcing::Record : SeaForcing::Harmonic,
                                      spelled)});
  if (given_[Index(Key::SeaLevelFile)] && !constituents) {
    // A file named in the case is found beside it; one named for the run
    // (an override on the command line) from the working directory.
    const std::string path =
        ResolveCasePath(inputs_.seaLevelFile, seaLevelOverridden_ ? std::string() : baseDir_);
    std::string problem;
    if (!ReadSeaLevelFile(path, inputs_.seaLevelFile, inputs_.seaLevel, problem)) {
      if (path != inputs_.seaLevelFile) problem += " (read from " + ForMessage(path) + ")";
      errors_.push_back({SpelledName(Key::SeaLevelFile), problem});
    }
  }
}

std::optional<CaseInputs> CaseBuilder::Finish() {
  CheckSeaForcing();
  const bool harmonic = !given_[Index(Key::Constituent)] &&
                        !given_[Index(Key::SeaLevelFile)] &&
                        !tried_[Index(Key::Constituent)] &&
                        !tried_[Index(Key::SeaLevelFile)];
  // relationSet decides whether the custom coefficients are needed; when it
  // is missing it is reported below and the default (built in) needs none.
  for (Key key : AllKeys()) {
    if (!harmonic && (key == Key::TideAmp || key == Key::TideAmp2)) continue;
    // A key whose value was refused is already reported.
    if (KeyRequired(key, mode_, inputs_.relationSet) && !tried_[Index(key)]) {
      std::string what = "missing";
      if (key == Key::PrismCoef || key == Key::PrismExp)
        what += " (required when relationSet is outside " + BuiltInRelations() +
                ", here " + std::to_string(inputs_.relationSet) + ")";
      errors_.push_back({SpelledName(key), what});
    }
  }
  if (!errors_.empty()) return std::nullopt;
  for (CaseError& e : CheckCase(inputs_, mode_)) {
    const std::optional<Key> key = KeyFromName(e.key);
    if (key) e.key = SpelledName(*key);
    errors_.push_back(std::move(e));
  }
  if (!errors_.empty()) return std::nullopt;
  if (auto w = PrismIgnored(inputs_, given_[Index(Key::PrismCoef)],
                            given_[Index(Key::PrismExp)], SpelledName(Key::PrismCoef),
                            SpelledName(Key::PrismExp)))
    warnings_.push_back(std::move(*w));
  if (mode_ == Mode::Section) {
    if (auto w = SectionPerimeter(inputs_)) {
      w->key = SpelledName(Key::Perimeter);
      warnings_.push_back(std::move(*w));
    }
  }
  return inputs_;
}

}  // namespace zef::study
