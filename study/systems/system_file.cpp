#include "study/systems/system_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <toml++/toml.h>

#include "study/case/case_check.h"
#include "study/case/case_error.h"
#include "study/case/case_file.h"
#include "study/case/toml_value.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/case/physical_bounds.h"
#include "study/case/run_cost.h"

namespace zef::study {

namespace {

// Reserved: as a channel's end this word means nl::Sea, so a basin of that name could never be
// reached. The match is exact, so "Sea" would be an ordinary basin name.
constexpr const char* SeaName = "sea";

// A key of a system table, from the key registry (keys.h): its two
// spellings and the range its value must lie in.
struct KeySpec {
  const char* camel;
  const char* snake;
  KeyRange range;
};

KeySpec Spec(Key k) { return {KeyName(k), KeyName(k, KeyStyle::Snake), RangeOf(k)}; }
KeySpec Spec(SystemKey k) {
  return {SystemKeyName(k), SystemKeyName(k, KeyStyle::Snake), RangeOf(k)};
}
// The law's keys (littoralDrift, transportExponent): positive numbers.
KeySpec Spec(EvolutionKey k) {
  return {EvolutionKeyName(k), EvolutionKeyName(k, KeyStyle::Snake), KeyRange::Positive};
}

std::vector<KeySpec> EvolutionKeys() {
  return {Spec(EvolutionKey::LittoralDrift), Spec(EvolutionKey::TransportExponent)};
}

std::vector<KeySpec> SeaKeys() {
  return {Spec(Key::UnitSystem), Spec(Key::TideAmp), Spec(Key::TideAmp2), Spec(Key::Period)};
}
std::vector<KeySpec> ConstituentKeys() {
  return {Spec(SystemKey::Amplitude), Spec(Key::Period), Spec(SystemKey::Phase)};
}
std::vector<KeySpec> BasinKeys() {
  return {Spec(SystemKey::Name), Spec(Key::BayArea), Spec(Key::RiverFlow)};
}
// The keys of a channel that only an inlet takes.
std::vector<KeySpec> InletOnlyKeys() {
  return {Spec(Key::RelationSet),      Spec(Key::PrismCoef),       Spec(Key::PrismExp),
          Spec(SystemKey::TideFactor), Spec(SystemKey::TidePhase), Spec(SystemKey::Shape),
          Spec(SystemKey::AreaMin),    Spec(SystemKey::AreaMax),
          Spec(EvolutionKey::LittoralDrift)};
}
std::vector<KeySpec> ChannelKeys() {
  std::vector<KeySpec> k = {Spec(SystemKey::Name),     Spec(SystemKey::From),
                            Spec(SystemKey::To),       Spec(Key::Area),
                            Spec(Key::Perimeter),      Spec(Key::ChannelLength),
                            Spec(Key::ManningN),       Spec(Key::LossEntry),
                            Spec(Key::LossExit)};
  for (const KeySpec& inlet : InletOnlyKeys()) k.push_back(inlet);
  return k;
}

const char* NameOf(Key k) { return KeyName(k); }
const char* NameOf(SystemKey k) { return SystemKeyName(k); }

// Words a value for a message. For Other, the text field holds the name of a type, such as
// "boolean", and not the value itself.
std::string Describe(const InputValue& v) {
  switch (v.kind) {
    case InputValue::Kind::Real: return FormatShortest(v.real);
    case InputValue::Kind::Integer: return std::to_string(v.integer);
    case InputValue::Kind::String: return "the string \"" + ForMessage(v.text) + "\"";
    case InputValue::Kind::Text: return "\"" + ForMessage(v.text) + "\"";
    case InputValue::Kind::Other: return "a value of type " + v.text;
  }
  return "?";
}

std::string Quoted(const std::string& s) { return "\"" + ForMessage(s) + "\""; }

// The keys of one table: which were given under which spelling, and the
// problems found, said once the table's label (its name) is known.
class TableReader {
 public:
  // Sorts the fields into slots, one for each known key, and records unknown and repeated keys at
  // once. The reader keeps a reference to the table and pointers to its fields, so the table must
  // outlive it and stay unchanged.
  TableReader(const SystemTable& table, std::vector<KeySpec> keys)
      : table_(table), keys_(std::move(keys)), given_(keys_.size(), nullptr) {
    for (const SystemField& f : table.fields) {
      const std::size_t k = Find(f.key);
      if (k == keys_.size()) {
        Add(f.where, ForMessage(f.key), "unknown key");
      } else if (given_[k] != nullptr) {
        // The first occurrence keeps the slot and the later one is only reported. With tideAmp
        // followed by tide_amp, the message is "tide_amp: given twice (also as tideAmp)".
        const std::string what = given_[k]->key == f.key
                                     ? std::string("given twice")
                                     : "given twice (also as " + given_[k]->key + ")";
        Add(f.where, ForMessage(f.key), what);
      } else {
        given_[k] = &f;
      }
    }
  }

  // The name must be one of the reader's keys: for any other, Find returns keys_.size(), which is
  // one past the last slot. Null means the key was not given.
  const SystemField* Field(std::string_view camel) const { return given_[Find(camel)]; }
  bool Has(std::string_view camel) const { return Field(camel) != nullptr; }

  // Points at the field and repeats the user's own spelling when the key was given; otherwise it
  // falls back to the start of the table and the camelCase name.
  void Fail(std::string_view camel, const std::string& what) {
    const SystemField* f = Field(camel);
    Add(f ? f->where : table_.where, f ? ForMessage(f->key) : std::string(camel), what);
  }

  std::optional<double> Real(std::string_view camel, bool required) {
    const SystemField* f = Field(camel);
    // The comma runs Missing for its effect and then returns an empty optional. An absent optional
    // key therefore gives nullopt without a message, and the caller keeps its default.
    if (!f) return Missing(camel, required), std::optional<double>();
    switch (f->value.kind) {
      case InputValue::Kind::Real: return f->value.real;
      // Whole numbers are welcome where a real is meant, so period = 12 reads as 12.0.
      case InputValue::Kind::Integer: return static_cast<double>(f->value.integer);
      case InputValue::Kind::Text: {
        const std::string& s = f->value.text;
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        // The whole text must be used up: "1.5m" stops at the m and is refused, as is an empty
        // text. strtod also reads hexadecimal, so "0x10" is ruled out by its x. It accepts "inf"
        // and "nan" as well, which are left to the range check in Number.
        if (!s.empty() && end == s.c_str() + s.size() && s.find_first_of("xX") == std::string::npos)
          return v;
        break;
      }
      // A String is refused even if it spells a number, unlike Text, which is parsed above.
      case InputValue::Kind::String:
      case InputValue::Kind::Other: break;
    }
    Fail(camel, "not a number: " + Describe(f->value));
    return std::nullopt;
  }

  // The number of a key, in the key's range (RangeProblem's words).
  template <typename K>
  std::optional<double> Number(K key, bool required) {
    const KeySpec k = Spec(key);
    const std::optional<double> v = Real(k.camel, required);
    if (!v) return v;
    // Real checks only that the value is a number; the range comes from the key registry. A value
    // out of range is dropped after the message, so callers never store it.
    if (const std::optional<std::string> what = RangeProblem(k.range, *v)) {
      Fail(k.camel, *what);
      return std::nullopt;
    }
    return v;
  }

  // The number of a key, in its range and within its physical bound
  // (study/case/physical_bounds.h) in the system's units.
  std::optional<double> Bounded(Key key, bool required, std::int32_t unitSystem) {
    const std::optional<double> v = Number(key, required);
    if (!v) return v;
    if (const std::optional<std::string> what = PhysicalBoundProblem(key, *v, unitSystem)) {
      Fail(KeyName(key), *what);
      return std::nullopt;
    }
    return v;
  }

  std::optional<std::int32_t> Int32(std::string_view camel, bool required) {
    const SystemField* f = Field(camel);
    if (!f) return Missing(camel, required), std::optional<std::int32_t>();
    const InputValue& v = f->value;
    if (v.kind == InputValue::Kind::Integer) {
      // A value outside these limits falls through to the 32-bit message at the end, not to "not a
      // number".
      if (v.integer >= std::numeric_limits<std::int32_t>::min() &&
          v.integer <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(v.integer);
    } else if (v.kind == InputValue::Kind::Real) {
      const double d = v.real;
      // Accepts 3.0 as 3 and refuses 3.5. The limits are tested before the cast because converting
      // a double that does not fit an int is undefined behaviour.
      if (std::isfinite(d) && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0)
        return static_cast<std::int32_t>(d);
    } else {
      Fail(camel, "not a number: " + Describe(v));
      return std::nullopt;
    }
    Fail(camel, "must be a 32-bit integer, got " + Describe(v));
    return std::nullopt;
  }

  std::optional<std::string> Text(std::string_view camel, bool required) {
    const SystemField* f = Field(camel);
    if (!f) return Missing(camel, required), std::optional<std::string>();
    if (f->value.kind == InputValue::Kind::String || f->value.kind == InputValue::Kind::Text)
      return f->value.text;
    Fail(camel, "must be a string, got " + Describe(f->value));
    return std::nullopt;
  }

  // Unlike the other readers it has no `required` argument: an absent unit system is reported as
  // missing. The wording of a bad value comes from ReadUnitSystem.
  std::optional<std::int32_t> Units(std::string_view camel) {
    const SystemField* f = Field(camel);
    if (!f) return Missing(camel, true), std::optional<std::int32_t>();
    std::string what;
    const std::optional<std::int32_t> u = ReadUnitSystem(f->value, what);
    if (!u) Fail(camel, what);
    return u;
  }

  // Says every problem, each as "WHERE: LABEL: KEY: WHAT".
  void Flush(const std::string& label, std::vector<std::string>& errors) {
    // Runs after the last read of a table, because the label may need the name that was read from
    // that same table. A table with no known place gives a message that starts with its label.
    for (const auto& [where, text] : problems_)
      errors.push_back((where.empty() ? std::string() : where + ": ") + label + ": " + text);
    problems_.clear();
  }
  bool Failed() const { return !problems_.empty(); }

 private:
  // Both spellings lead to the same index, which is how a key given once in each style is caught
  // as a repeat. keys_.size() stands for not found.
  std::size_t Find(std::string_view name) const {
    for (std::size_t k = 0; k < keys_.size(); ++k)
      if (name == keys_[k].camel || name == keys_[k].snake) return k;
    return keys_.size();
  }
  void Missing(std::string_view camel, bool required) {
    if (required) Add(table_.where, std::string(camel), "missing");
  }
  // One problem: where it is, and "KEY: WHAT".
  void Add(const std::string& where, const std::string& key, const std::string& what) {
    problems_.emplace_back(where, key + ": " + what);
  }

  const SystemTable& table_;
  // Must stay declared above given_: members are initialised in declaration order, and given_
  // takes its length from this vector.
  std::vector<KeySpec> keys_;
  // Parallel to keys_: slot k points to the field given for key k, or is null.
  std::vector<const SystemField*> given_;
  std::vector<std::pair<std::string, std::string>> problems_;
};

// "[[channel]] \"east inlet\"" or, without a usable name, "[[channel]] 3".
std::string Label(const SystemTable& t, std::size_t ordinal,
                  const std::optional<std::string>& name) {
  if (name && !name->empty()) return t.kind + " " + Quoted(*name);
  return t.kind + " " + std::to_string(ordinal + 1);
}

std::string BasinList(const std::vector<SystemBasin>& basins) {
  std::string s;
  for (const SystemBasin& b : basins) s += (s.empty() ? "" : ", ") + Quoted(b.name);
  return s;
}

// The largest cross-section a channel can have: the surface of the basin
// it joins (of the smaller, for a connection). A channel's cross-section is
// its width times its depth; a basin whose surface is smaller than that
// holds less water than a channel's depth across its own width, and is no
// tidal basin. Towards it the network's equations grow stiff (the
// channel's natural frequency sqrt(g A / (L Ab)) hundreds of times the
// tide's), beyond it the periodic state is soon not found, and far beyond
// it (1e30 m^2) the solve runs without end or its figures overflow.
std::optional<std::string> AreaAboveBasins(double area, int from, int to, const SystemCase& c) {
  const auto surface = [&](int b) {
    return b == nl::Sea ? std::numeric_limits<double>::infinity()
                        : c.basins[static_cast<std::size_t>(b)].basin.surfaceArea;
  };
  const int smaller = surface(from) <= surface(to) ? from : to;
  const double bound = surface(smaller);
  if (!(bound > 0.0) || !(area > bound)) return std::nullopt;
  const std::string unit = AreaUnit(c.unitSystem);
  return FormatShortest(area) + " " + unit + " is more than the surface of the basin it joins, " +
         Quoted(c.basins[static_cast<std::size_t>(smaller)].name) + " (bayArea " +
         FormatShortest(bound) + " " + unit +
         "): no channel's cross-section is larger than the basin it fills";
}

}  // namespace

std::optional<SystemCase> BuildSystem(const SystemInput& input,
                                      std::vector<std::string>& errors) {
  const std::size_t before = errors.size();
  errors.insert(errors.end(), input.problems.begin(), input.problems.end());
  SystemCase c;

  // The sea.
  if (!input.sea) {
    errors.push_back(
        "[sea]: missing (a system has a [sea] table with unitSystem, tideAmp, tideAmp2 and period)");
  } else {
    const SystemTable& t = *input.sea;
    TableReader r(t, SeaKeys());
    if (const auto u = r.Units(NameOf(Key::UnitSystem))) c.unitSystem = *u;
    if (const auto v = r.Bounded(Key::TideAmp, true, c.unitSystem)) c.sea.tideAmp = *v;
    if (const auto v = r.Bounded(Key::TideAmp2, true, c.unitSystem)) c.sea.tideAmp2 = *v;
    if (const auto v = r.Number(Key::Period, true)) c.sea.period = *v;
    r.Flush(t.kind, errors);
  }
  if (input.evolution) {
    SystemTable t = *input.evolution;
    if (input.forEvolution) {
      // The law's keys only; the study's reader takes the others.
      std::vector<SystemField> law;
      for (const SystemField& f : t.fields) {
        const auto k = EvolutionKeyFromName(f.key);
        if (k == EvolutionKey::LittoralDrift || k == EvolutionKey::TransportExponent)
          law.push_back(f);
      }
      t.fields = law;
    }
    TableReader r(t, EvolutionKeys());
    if (const auto v = r.Number(EvolutionKey::LittoralDrift, false)) c.littoralDrift = *v;
    if (const auto v = r.Number(EvolutionKey::TransportExponent, false)) c.transportExponent = *v;
    r.Flush(t.kind, errors);
  }
  if (!input.forEvolution)
    for (const SystemTable& t : input.events)
      errors.push_back((t.where.empty() ? std::string() : t.where + ": ") + t.kind +
                       ": events are for zefcalc evolve, not for a system study");
  for (std::size_t i = 0; i < input.constituents.size(); ++i) {
    const SystemTable& t = input.constituents[i];
    TableReader r(t, ConstituentKeys());
    nl::Constituent k;
    if (const auto v = r.Number(SystemKey::Amplitude, true)) {
      k.amplitude = *v;
      if (const std::optional<std::string> what = AmplitudeBoundProblem(*v, c.unitSystem))
        r.Fail(NameOf(SystemKey::Amplitude), *what);
    }
    if (const auto v = r.Number(Key::Period, true)) {
      k.period = *v;
      if (c.sea.period > 0.0)
        if (const std::optional<std::string> what = ConstituentPeriodProblem(*v, c.sea.period))
          r.Fail(NameOf(Key::Period), *what);
    }
    if (const auto v = r.Number(SystemKey::Phase, false)) k.phaseDeg = *v;
    r.Flush(Label(t, i, std::nullopt), errors);
    c.sea.constituents.push_back(k);
  }

  // The basins.
  if (input.basins.empty()) errors.push_back("[[basin]]: none given (a system has at least one basin)");
  for (std::size_t i = 0; i < input.basins.size(); ++i) {
    const SystemTable& t = input.basins[i];
    TableReader r(t, BasinKeys());
    SystemBasin b;
    const std::optional<std::string> name = r.Text(NameOf(SystemKey::Name), true);
    if (name) {
      b.name = *name;
      if (name->empty()) {
        r.Fail(NameOf(SystemKey::Name), "must not be empty");
      } else if (*name == SeaName) {
        r.Fail(NameOf(SystemKey::Name), "\"sea\" is the sea itself; call the basin otherwise");
      } else {
        for (const SystemBasin& o : c.basins)
          if (o.name == *name) r.Fail(NameOf(SystemKey::Name), "another basin has this name");
      }
    }
    if (const auto v = r.Number(Key::BayArea, true)) b.basin.surfaceArea = *v;
    if (const auto v = r.Number(Key::RiverFlow, false)) b.basin.riverFlow = *v;
    r.Flush(Label(t, i, name), errors);
    c.basins.push_back(std::move(b));
  }

  // The channels.
  const auto endOf = [&](TableReader& r, const char* key) -> std::optional<int> {
    const std::optional<std::string> s = r.Text(key, true);
    if (!s) return std::nullopt;
    if (*s == SeaName) return nl::Sea;
    for (std::size_t k = 0; k < c.basins.size(); ++k)
      if (c.basins[k].name == *s) return static_cast<int>(k);
    r.Fail(key, "no basin is called " + Quoted(*s) + " (use \"sea\" or one of " +
                    BasinList(c.basins) + ")");
    return std::nullopt;
  };
  for (std::size_t i = 0; i < input.channels.size(); ++i) {
    const SystemTable& t = input.channels[i];
    TableReader r(t, ChannelKeys());
    SystemChannel sc;
    nl::Channel& ch = sc.channel;
    const std::optional<std::string> name = r.Text(NameOf(SystemKey::Name), true);
    if (name) {
      sc.name = *name;
      if (name->empty()) r.Fail(NameOf(SystemKey::Name), "must not be empty");
      for (const SystemChannel& o : c.channels)
        if (!name->empty() && o.name == *name) r.Fail(NameOf(SystemKey::Name), "another channel has this name");
    }
    const std::optional<int> from = endOf(r, NameOf(SystemKey::From));
    const std::optional<int> to = endOf(r, NameOf(SystemKey::To));
    if (from && to) {
      if (*to == nl::Sea && *from == nl::Sea) {
        r.Fail(NameOf(SystemKey::To), "a channel joins the sea to a basin or two basins, not the sea to itself");
      } else if (*to == nl::Sea) {
        r.Fail(NameOf(SystemKey::To), "an inlet runs from the sea: write from = \"sea\", to = " +
                         Quoted(c.basins[static_cast<std::size_t>(*from)].name));
      } else if (*from == *to) {
        r.Fail(NameOf(SystemKey::To), "the channel would join the basin to itself");
      } else {
        ch.from = *from;
        ch.to = *to;
      }
    }
    if (const auto v = r.Number(Key::Area, true)) ch.area = *v;
    if (ch.area > 0.0 && from && to) {
      if (const std::optional<std::string> what = AreaAboveBasins(ch.area, *from, *to, c))
        r.Fail(NameOf(Key::Area), *what);
    }
    if (const auto v = r.Bounded(Key::Perimeter, true, c.unitSystem)) ch.perimeter = *v;
    if (const auto v = r.Bounded(Key::ChannelLength, true, c.unitSystem)) ch.length = *v;
    if (const auto v = r.Number(Key::ManningN, true)) ch.manningN = *v;
    if (const auto v = r.Bounded(Key::LossEntry, true, c.unitSystem)) ch.lossEntry = *v;
    if (const auto v = r.Bounded(Key::LossExit, true, c.unitSystem)) ch.lossExit = *v;
    const bool inlet = from && *from == nl::Sea;
    if (from && !inlet) {
      for (const KeySpec& key : InletOnlyKeys())
        if (r.Has(key.camel)) r.Fail(key.camel, "only an inlet (from = \"sea\") takes this key");
    } else if (inlet) {
      nl::PrismChoice p;
      if (const auto v = r.Int32(NameOf(Key::RelationSet), true)) {
        p.relationSet = *v;
        if (IsCustomRelation(*v)) {
          const std::string why = " (required when relationSet is outside " + BuiltInRelations() +
                                  ", here " + std::to_string(*v) + ")";
          if (!r.Has(NameOf(Key::PrismCoef))) r.Fail(NameOf(Key::PrismCoef), "missing" + why);
          if (!r.Has(NameOf(Key::PrismExp))) r.Fail(NameOf(Key::PrismExp), "missing" + why);
        }
      }
      if (const auto v = r.Number(Key::PrismCoef, false)) p.prismCoef = *v;
      if (const auto v = r.Number(Key::PrismExp, false)) p.prismExp = *v;
      ch.prism = p;
      if (const auto v = r.Number(SystemKey::TideFactor, false)) ch.seaFactor = *v;
      if (const auto v = r.Number(SystemKey::TidePhase, false)) ch.seaLagDeg = *v;
      if (const auto s = r.Text(NameOf(SystemKey::Shape), false)) {
        if (const auto shape = ShapeFromName(*s))
          sc.shape = *shape;
        else
          r.Fail(NameOf(SystemKey::Shape), "must be \"fixed\" (the perimeter as given) or \"similar\" "
                          "(the channel's shape kept), got " + Quoted(*s));
      }
      const std::optional<double> lo = r.Number(SystemKey::AreaMin, false);
      const std::optional<double> hi = r.Number(SystemKey::AreaMax, false);
      if (lo) sc.areaMin = *lo;
      if (hi) sc.areaMax = *hi;
      for (const auto& [key, bound] : {std::pair(SystemKey::AreaMin, lo), std::pair(SystemKey::AreaMax, hi)})
        if (bound && from && to)
          if (const std::optional<std::string> what = AreaAboveBasins(*bound, *from, *to, c))
            r.Fail(NameOf(key), *what);
      if (const auto v = r.Number(EvolutionKey::LittoralDrift, false)) sc.littoralDrift = *v;
      if ((lo || hi) && ch.area > 0.0 && !(ScanMin(sc) < ScanMax(sc)))
        r.Fail(lo ? "areaMin" : "areaMax",
               "the search range must have areaMin below areaMax, here " +
                   FormatShortest(ScanMin(sc)) + " and " + FormatShortest(ScanMax(sc)));
    }
    r.Flush(Label(t, i, name), errors);
    c.channels.push_back(std::move(sc));
  }

  const bool tablesRead = errors.size() == before;
  if (const std::optional<std::string> what =
          NetworkSizeProblem(input.basins.size(), input.channels.size())) {
    errors.push_back("[[basin]], [[channel]]: " + *what);
    return std::nullopt;
  }
  if (tablesRead) {
    bool anyInlet = false;
    for (const SystemChannel& sc : c.channels) anyInlet = anyInlet || sc.IsInlet();
    if (!anyInlet)
      errors.push_back("[[channel]]: no inlet (a channel with from = \"sea\") joins the system to the sea");
    // Every basin joined to the sea by the channels as given.
    const SystemModel m(c, PeakCriterion::Flood);
    std::vector<int> basinOf;
    if (anyInlet) (void)m.NetworkAt(m.GivenAreas(), nullptr, &basinOf);
    for (std::size_t k = 0; anyInlet && k < c.basins.size(); ++k)
      if (basinOf[k] < 0) {
        const SystemTable& t = input.basins[k];
        errors.push_back((t.where.empty() ? std::string() : t.where + ": ") +
                         Label(t, k, c.basins[k].name) + ": no channel joins it to the sea");
      }
  }
  if (errors.size() == before) {
    // What the nonlinear model refuses beyond the checks above (a sea tide
    // it cannot use).
    try {
      const SystemModel m(c, PeakCriterion::Flood);
      nl::CheckNetwork(m.NetworkAt(m.GivenAreas()));
    } catch (const std::invalid_argument& e) {
      errors.push_back(std::string("[sea]: ") + e.what());
    }
  }
  if (errors.size() != before) return std::nullopt;
  return c;
}

namespace {

// A table's entries in file order (toml++ keeps them ordered by name).
std::vector<std::pair<std::string, const toml::node*>> InFileOrder(const toml::table& t) {
  std::vector<std::pair<std::string, const toml::node*>> entries;
  // The pointers refer to nodes inside t, so the result is valid only as long as t is.
  for (const auto& [key, node] : t) entries.emplace_back(std::string(key.str()), &node);
  // Sorting by position makes messages follow the file from top to bottom. The column separates
  // entries on one line, as in an inline table.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const toml::source_position pa = a.second->source().begin;
    const toml::source_position pb = b.second->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return entries;
}

// The keys of a TOML table; `nested` names the one key that holds an array
// of tables of its own (sea's constituents), which goes to `inner`.
SystemTable TableOf(const toml::table& t, const std::string& kind, const std::string& origin,
                    const char* nested, std::vector<SystemTable>* inner,
                    std::vector<std::string>& problems) {
  SystemTable out;
  out.kind = kind;
  out.where = TomlPlace(origin, t);
  for (const auto& [key, node] : InFileOrder(t)) {
    if (nested != nullptr && key == nested) {
      const toml::array* a = node->as_array();
      if (a == nullptr || !a->is_array_of_tables()) {
        problems.push_back(TomlPlace(origin, *node) + ": " + kind + ": " + key +
                           ": must be an array of tables ([[" + kind.substr(1, kind.size() - 2) +
                           "." + key + "]])");
        continue;
      }
      for (const toml::node& e : *a)
        inner->push_back(TableOf(*e.as_table(), "[[" + kind.substr(1, kind.size() - 2) + "." + key + "]]",
                                 origin, nullptr, nullptr, problems));
      continue;
    }
    out.fields.push_back({key, TomlValue(*node), TomlPlace(origin, *node)});
  }
  return out;
}

}  // namespace

bool ReadSystemInput(std::string_view text, const std::string& origin, SystemInput& in,
                     std::vector<std::string>& errors) {
  toml::table root;
  try {
    root = toml::parse(text, origin);
  } catch (const toml::parse_error& e) {
    const toml::source_position pos = e.source().begin;
    errors.push_back(origin + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) +
                     ": not valid TOML: " + std::string(e.description()));
    return false;
  }
  for (const auto& [key, node] : InFileOrder(root)) {
    const std::string where = TomlPlace(origin, *node);
    if (key == "sea") {
      if (const toml::table* t = node->as_table()) {
        in.sea = TableOf(*t, "[sea]", origin, "constituent", &in.constituents, in.problems);
        continue;
      }
      in.problems.push_back(where + ": sea: must be a table ([sea])");
    } else if (key == "evolution" && node->is_table()) {
      in.evolution = TableOf(*node->as_table(), "[evolution]", origin, nullptr, nullptr, in.problems);
    } else if (key == "event" && node->is_array_of_tables()) {
      for (const toml::node& e : *node->as_array())
        in.events.push_back(TableOf(*e.as_table(), "[[event]]", origin, nullptr, nullptr, in.problems));
    } else if (key == "basin" || key == "channel") {
      const toml::array* a = node->as_array();
      if (a != nullptr && a->is_array_of_tables()) {
        std::vector<SystemTable>& list = key == "basin" ? in.basins : in.channels;
        for (const toml::node& e : *a)
          list.push_back(TableOf(*e.as_table(), "[[" + key + "]]", origin, nullptr, nullptr, in.problems));
        continue;
      }
      in.problems.push_back(where + ": " + key + ": must be an array of tables ([[" + key + "]])");
    } else if (node->is_table() || node->is_array_of_tables()) {
      in.problems.push_back(where + ": " + ForMessage(key) +
                            ": unknown table (a system file has [sea], [[basin]], [[channel]] and "
                            "[evolution])");
    } else {
      in.problems.push_back(where + ": " + ForMessage(key) +
                            ": unknown key (every key belongs to [sea], a [[basin]] or a [[channel]])");
    }
  }
  return true;
}

std::optional<SystemCase> ReadSystemText(std::string_view text,
                                         const std::string& origin,
                                         std::vector<std::string>& errors) {
  SystemInput in;
  if (!ReadSystemInput(text, origin, in, errors)) return std::nullopt;
  // Messages about the system as a whole carry no place of their own: the
  // file's name goes first.
  std::vector<std::string> more;
  std::optional<SystemCase> c = BuildSystem(in, more);
  for (std::string& m : more) errors.push_back(m.rfind('[', 0) == 0 ? origin + ": " + m : m);
  return c;
}

std::optional<SystemInput> ReadSystemTables(std::string_view text, const std::string& origin,
                                           std::vector<std::string>& errors) {
  SystemInput in;
  if (!ReadSystemInput(text, origin, in, errors)) return std::nullopt;
  return in;
}

bool IsSystemText(std::string_view text) {
  try {
    const toml::table root = toml::parse(text);
    return root.get("sea") != nullptr && root.get("sea")->is_table();
  } catch (const toml::parse_error&) {
    return false;
  }
}

std::optional<SystemCase> LoadSystem(const std::string& path,
                                     std::vector<std::string>& errors) {
  std::ifstream file;
  std::string problem;
  if (!OpenInputFile(path, file, problem)) {
    errors.push_back(path + ": cannot read the system file: " + problem);
    return std::nullopt;
  }
  // The parser takes the whole text at once. An empty file passes as an empty text and is reported
  // through its missing tables.
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) {
    errors.push_back(path + ": cannot read the system file");
    return std::nullopt;
  }
  return ReadSystemText(content.str(), path, errors);
}

}  // namespace zef::study
