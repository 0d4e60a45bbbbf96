/*
 * Holds the registry of input names and answers questions about a key: its spelling, range, kind,
 * unit and whether a case needs it. A name read from outside is turned into an enum value by a
 * search of a table, and that value then indexes a table or selects a switch case for everything
 * else. Indexing by enum value works only while each row stands at its key's position, so the
 * order of rows and enumerators must change together. The tables are constant, and the names and
 * unit symbols returned as const char* are string literals that callers need not copy or free.
 */
#include "study/case/keys.h"

#include <cctype>

namespace zef::study {

namespace {

// The key is stored beside its names although the position implies it: the order check compares
// the two, and the name search returns it.
struct KeyInfo {
  Key key;
  const char* camel;
  const char* snake;
};

// A new key needs an enumerator, a larger KeyCount and a row here at the same position. If the row
// is forgotten, the array's last entry is zero-filled and holds key 0 (TideAmp), which the order
// check below rejects at compile time.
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
    {Key::RiverFlow, "riverFlow", "river_flow"},
    // A case file gives a table per constituent, [[constituent]]; Python
    // takes the list of them, constituents=[...].
    {Key::Constituent, "constituent", "constituents"},
    {Key::Duration, "duration", "duration"},
    {Key::SeaLevelFile, "seaLevelFile", "sea_level_file"},
}};

// Digits and underscores count, so tideAmp2 is one word and not tideAmp followed by 2. The cast is
// needed because std::isalnum is undefined for negative char values.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The range sits in the row, so RangeOf(SystemKey) is a plain lookup, while RangeOf(Key) uses a
// switch.
struct SystemKeyInfo {
  SystemKey key;
  const char* camel;
  const char* snake;
  KeyRange range;
};

constexpr std::array<SystemKeyInfo, SystemKeyCount> kSystemKeys = {{
    {SystemKey::Name, "name", "name", KeyRange::Unchecked},
    {SystemKey::From, "from", "from", KeyRange::Unchecked},
    {SystemKey::To, "to", "to", KeyRange::Unchecked},
    {SystemKey::TideFactor, "tideFactor", "tide_factor", KeyRange::Positive},
    {SystemKey::TidePhase, "tidePhase", "tide_phase", KeyRange::Degrees},
    {SystemKey::Shape, "shape", "shape", KeyRange::Unchecked},
    {SystemKey::AreaMin, "areaMin", "area_min", KeyRange::Positive},
    {SystemKey::AreaMax, "areaMax", "area_max", KeyRange::Positive},
    {SystemKey::Amplitude, "amplitude", "amplitude", KeyRange::NonNegative},
    {SystemKey::Phase, "phase", "phase", KeyRange::Degrees},
}};

// Both tables are indexed by their enum: each entry sits at its key's value.
constexpr bool InKeyOrder() {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (static_cast<std::size_t>(kKeys[i].key) != i) return false;
  for (std::size_t i = 0; i < kSystemKeys.size(); ++i)
    if (static_cast<std::size_t>(kSystemKeys[i].key) != i) return false;
  return true;
}
// Checked while compiling, so the lookups by index need no search or test at run time.
static_assert(InKeyOrder(), "kKeys or kSystemKeys out of the order of their enum");

}  // namespace

// There is no bounds check: the key must be one of the enumerators, not an arbitrary integer cast
// to SystemKey.
const char* SystemKeyName(SystemKey key, KeyStyle style) {
  const SystemKeyInfo& info = kSystemKeys[static_cast<std::size_t>(key)];
  return style == KeyStyle::Camel ? info.camel : info.snake;
}

KeyRange RangeOf(SystemKey key) { return kSystemKeys[static_cast<std::size_t>(key)].range; }

// The switch has no default, so a compiler that checks enum switches can point out a new key
// without a range. The return after it covers values that are no enumerator.
KeyRange RangeOf(Key key) {
  switch (key) {
    case Key::TideAmp:
    case Key::Area:
    case Key::AreaScale:
    case Key::BayArea:
    case Key::ChannelLength:
    case Key::Period:
    case Key::Perimeter:
    case Key::PrismCoef:
    case Key::PrismExp: return KeyRange::Positive;
    case Key::TideAmp2:
    case Key::LossEntry:
    case Key::LossExit:
    case Key::ManningN:
    case Key::RiverFlow: return KeyRange::NonNegative;
    // The switches, the tables and the file; the duration is checked
    // against the period (CheckCase).
    case Key::UnitSystem:
    case Key::RelationSet:
    case Key::Constituent:
    case Key::Duration:
    case Key::SeaLevelFile: return KeyRange::Unchecked;
  }
  return KeyRange::Unchecked;
}

// Built from the table on the first call, so printing order is table order. C++ makes the
// initialization of a local static thread-safe, and the reference stays valid until the program
// ends.
const std::array<Key, KeyCount>& AllKeys() {
  static const std::array<Key, KeyCount> keys = [] {
    std::array<Key, KeyCount> k{};
    for (std::size_t i = 0; i < kKeys.size(); ++i) k[i] = kKeys[i].key;
    return k;
  }();
  return keys;
}

const char* KeyName(Key key, KeyStyle style) {
  const KeyInfo& info = kKeys[static_cast<std::size_t>(key)];
  return style == KeyStyle::Camel ? info.camel : info.snake;
}

// Tries both spellings row by row: "constituent" and "constituents" give the same key, while
// "ManningN" gives nullopt.
std::optional<Key> KeyFromName(std::string_view name) {
  for (const KeyInfo& info : kKeys) {
    if (name == info.camel || name == info.snake) return info.key;
  }
  return std::nullopt;
}

// One pass from left to right that copies quoted text whole, copies other punctuation singly and
// looks up each complete word. For example, manningN: "manningN" becomes manning_n: "manningN".
// Each branch moves i forward, so the loop ends on any text.
std::string SnakeCaseKeys(std::string_view text) {
  std::string out;
  // Room for a few added underscores; a longer result only makes the string grow.
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      // A quoted value is the caller's own text: copied as it stands, up to
      // the closing quote (a quote inside it is escaped, \").
      std::size_t end = i + 1;
      // A backslash is skipped together with the character after it, so an escaped quote does not
      // end the value.
      while (end < text.size() && text[end] != '"')
        end += text[end] == '\\' ? std::size_t{2} : std::size_t{1};
      // A trailing backslash can carry `end` one past the text, and an unclosed quote leaves it at
      // the end. Both are cut back to text.size(), so the rest is copied unchanged.
      end = end < text.size() ? end + 1 : text.size();
      out.append(text.data() + i, end - i);
      i = end;
      continue;
    }
    if (!IsNameChar(text[i])) {
      out += text[i++];
      continue;
    }
    // The whole run of name characters is taken before the lookup, so a key inside a longer word,
    // as in areaScaleX, is left alone.
    std::size_t j = i;
    while (j < text.size() && IsNameChar(text[j])) ++j;
    const std::string_view word = text.substr(i, j - i);
    const std::optional<Key> key = KeyFromName(word);
    // KeyFromName also accepts snake_case, so the spelling is compared again; words already in
    // snake_case are copied as they are.
    if (key && word == KeyName(*key, KeyStyle::Camel))
      out += KeyName(*key, KeyStyle::Snake);
    else
      out.append(word.data(), word.size());
    i = j;
  }
  return out;
}

namespace {

struct EvolutionKeyInfo {
  EvolutionKey key;
  const char* camel;
  const char* snake;
};

// EvolutionKeyName indexes this table by enum value, so rows must keep the order of EvolutionKey,
// and a new key needs its row at the matching position.
constexpr std::array<EvolutionKeyInfo, EvolutionKeyCount> kEvolutionKeys = {{
    {EvolutionKey::LittoralDrift, "littoralDrift", "littoral_drift"},
    {EvolutionKey::TransportExponent, "transportExponent", "transport_exponent"},
    {EvolutionKey::StartArea, "startArea", "start_area"},
    {EvolutionKey::Years, "years", "years"},
    {EvolutionKey::ClosedArea, "closedArea", "closed_area"},
    {EvolutionKey::OutputStep, "outputStep", "output_step"},
    {EvolutionKey::DredgeToArea, "dredgeToArea", "dredge_to_area"},
    {EvolutionKey::DredgeVolumePerYear, "dredgeVolumePerYear", "dredge_volume_per_year"},
    {EvolutionKey::TideAmpTrend, "tideAmpTrend", "tide_amp_trend"},
    {EvolutionKey::BayAreaTrend, "bayAreaTrend", "bay_area_trend"},
    {EvolutionKey::ChannelLengthTrend, "channelLengthTrend", "channel_length_trend"},
    {EvolutionKey::StormRate, "stormRate", "storm_rate"},
    {EvolutionKey::StormVolume, "stormVolume", "storm_volume"},
    {EvolutionKey::Histories, "histories", "histories"},
    {EvolutionKey::Seed, "seed", "seed"},
}};

}  // namespace

const std::array<EvolutionKey, EvolutionKeyCount>& AllEvolutionKeys() {
  static const std::array<EvolutionKey, EvolutionKeyCount> keys = [] {
    std::array<EvolutionKey, EvolutionKeyCount> k{};
    for (std::size_t i = 0; i < kEvolutionKeys.size(); ++i) k[i] = kEvolutionKeys[i].key;
    return k;
  }();
  return keys;
}

const char* EvolutionKeyName(EvolutionKey key, KeyStyle style) {
  const EvolutionKeyInfo& info = kEvolutionKeys[static_cast<std::size_t>(key)];
  return style == KeyStyle::Camel ? info.camel : info.snake;
}

std::optional<EvolutionKey> EvolutionKeyFromName(std::string_view name) {
  for (const EvolutionKeyInfo& info : kEvolutionKeys)
    if (name == info.camel || name == info.snake) return info.key;
  return std::nullopt;
}

// The base symbol comes from the unit system and rates add "/year": bayAreaTrend in SI gives
// "m^2/year". The explicit std::string is needed because two C strings cannot be joined with +.
std::string EvolutionKeyUnit(EvolutionKey key, std::int32_t unitSystem) {
  const std::string length = LengthUnit(unitSystem);
  switch (key) {
    case EvolutionKey::LittoralDrift:
    case EvolutionKey::DredgeVolumePerYear: return std::string(VolumeUnit(unitSystem)) + "/year";
    case EvolutionKey::StartArea:
    case EvolutionKey::ClosedArea:
    case EvolutionKey::DredgeToArea: return AreaUnit(unitSystem);
    case EvolutionKey::Years:
    case EvolutionKey::OutputStep: return "year";
    case EvolutionKey::TideAmpTrend:
    case EvolutionKey::ChannelLengthTrend: return length + "/year";
    case EvolutionKey::BayAreaTrend: return std::string(AreaUnit(unitSystem)) + "/year";
    case EvolutionKey::StormRate: return "1/year";
    case EvolutionKey::StormVolume: return VolumeUnit(unitSystem);
    // Reached by transportExponent, histories and seed, which are pure numbers.
    default: return "";
  }
}

std::string BuiltInRelations() {
  return std::to_string(FirstBuiltInRelation) + ".." +
         std::to_string(LastBuiltInRelation);
}

bool KeyApplies(Key key, Mode mode) {
  if (key == Key::Area) return mode == Mode::Section;
  if (key == Key::AreaScale) return mode == Mode::Sweep;
  return true;
}

// Depends on the enum order: RiverFlow and every key after it count as nonlinear. A key appended
// at the end therefore becomes optional in KeyRequired, so one for the basic model must go before
// RiverFlow.
bool IsNonlinearKey(Key key) {
  return static_cast<int>(key) >= static_cast<int>(Key::RiverFlow);
}

// Keys foreign to the mode and nonlinear keys are ruled out first, and only then does the relation
// set matter. prismExp is required for set 4 or -1, but not for set 2.
bool KeyRequired(Key key, Mode mode, std::int32_t relationSet) {
  if (!KeyApplies(key, mode) || IsNonlinearKey(key)) return false;
  if (key == Key::PrismCoef || key == Key::PrismExp)
    return IsCustomRelation(relationSet);
  return true;
}

const char* UnitSystemName(std::int32_t unitSystem) {
  return unitSystem == EnglishUnits ? "English" : "SI";
}

// Compares a lower-case copy, so "ENGLISH" is accepted too. The digits 0 and 1 are not names and
// give nullopt.
std::optional<std::int32_t> UnitSystemFromName(std::string_view name) {
  std::string lower;
  for (char ch : name)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower == "si") return SIUnits;
  if (lower == "english") return EnglishUnits;
  return std::nullopt;
}

const char* UnitSystemChoices() { return "(use 0 or \"English\", 1 or \"SI\")"; }

// Like the other unit functions and UnitSystemName, treats every value but 0 as SI, so names and
// symbols agree even for an unexpected number.
const char* LengthUnit(std::int32_t unitSystem) {
  return unitSystem == EnglishUnits ? "ft" : "m";
}
const char* AreaUnit(std::int32_t unitSystem) {
  return unitSystem == EnglishUnits ? "ft^2" : "m^2";
}
const char* VelocityUnit(std::int32_t unitSystem) {
  return unitSystem == EnglishUnits ? "ft/s" : "m/s";
}
const char* VolumeUnit(std::int32_t unitSystem) {
  return unitSystem == EnglishUnits ? "ft^3" : "m^3";
}
const char* FlowUnit(std::int32_t unitSystem) {
  return unitSystem == EnglishUnits ? "ft^3/s" : "m^3/s";
}

// Unlisted keys are real numbers, so a new key holding anything else needs its own case here.
KeyKind KindOf(Key key) {
  switch (key) {
    case Key::RelationSet: return KeyKind::Integer;
    case Key::UnitSystem: return KeyKind::UnitSystem;
    case Key::SeaLevelFile: return KeyKind::Path;
    case Key::Constituent: return KeyKind::Tables;
    default: return KeyKind::Real;
  }
}

// Gives an empty string, not null, for a value without a unit such as manningN; CaseToml relies on
// this when it reads the first character.
const char* KeyUnit(Key key, std::int32_t unitSystem) {
  switch (key) {
    case Key::TideAmp:
    case Key::TideAmp2:
    case Key::ChannelLength:
    case Key::Perimeter: return LengthUnit(unitSystem);
    case Key::Area:
    case Key::AreaScale:
    case Key::BayArea: return AreaUnit(unitSystem);
    case Key::Period:
    case Key::Duration: return "s";
    case Key::RiverFlow: return FlowUnit(unitSystem);
    default: return "";
  }
}

}  // namespace zef::study
