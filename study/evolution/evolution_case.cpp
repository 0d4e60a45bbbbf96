#include "study/evolution/evolution_case.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include <toml++/toml.h>

#include "study/case/case_file.h"
#include "study/case/toml_value.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

// Both names serve twice: for looking up the tables and as the last argument of ReadCaseText.
constexpr const char* EvolutionTable = "evolution";
constexpr const char* EventTable = "event";

// The number a value holds: a typed number, or text that reads as one.
std::optional<double> NumberOf(const InputValue& v) {
  // A typed string falls to the default and is no number, so a quoted "5" in the file is refused,
  // while the text 5 from --set is read.
  switch (v.kind) {
    case InputValue::Kind::Real: return v.real;
    case InputValue::Kind::Integer: return static_cast<double>(v.integer);
    case InputValue::Kind::Text: return NumberOfText(v.text);
    default: return std::nullopt;
  }
}

// Used where the kind of a value is wrong, so a typed number is only called "a number" and its
// value is not shown.
std::string Given(const InputValue& v) {
  switch (v.kind) {
    case InputValue::Kind::String:
    case InputValue::Kind::Text: return "\"" + ForMessage(v.text) + "\"";
    case InputValue::Kind::Other: return "a value of type " + v.text;
    default: return "a number";
  }
}

// An integer from lowest to highest: a typed integer, an integral number,
// or text that reads as one.
std::optional<std::uint64_t> IntegerOf(const InputValue& v, std::uint64_t lowest,
                                       std::uint64_t highest) {
  double d = 0.0;
  // Typed integers are compared as integers, since a double cannot hold each one above 2^53:
  // 9007199254740993 would turn into 9007199254740992.
  if (v.kind == InputValue::Kind::Integer) {
    // Must come before the cast, which would wrap -1 round to 18446744073709551615.
    if (v.integer < 0) return std::nullopt;
    const auto u = static_cast<std::uint64_t>(v.integer);
    if (u < lowest || u > highest) return std::nullopt;
    return u;
  }
  const std::optional<double> n = NumberOf(v);
  if (!n) return std::nullopt;
  d = *n;
  // Written as a negated range so that nan, for which both comparisons are false, is refused too.
  // The floor test lets 10.0 through and stops 10.5.
  if (!(d >= static_cast<double>(lowest) && d <= static_cast<double>(highest)) ||
      d != std::floor(d))
    return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

}  // namespace

// Works in two stages: the keys that are not plain reals are dealt with and return from the first
// switch, and the rest share one conversion to a number before the second. The settings change
// only when it returns true. Signs, finiteness and conflicts between settings are left to
// CheckEvolution.
bool SetEvolutionValue(EvolutionSettings& s, std::string_view name, const InputValue& value,
                       std::string& problem) {
  const std::optional<EvolutionKey> key = EvolutionKeyFromName(name);
  if (!key) {
    problem = "unknown key";
    return false;
  }
  switch (*key) {
    case EvolutionKey::StormVolume: {
      if (value.kind != InputValue::Kind::String && value.kind != InputValue::Kind::Text) {
        problem = std::string("must be a distribution, ") + DistributionForms() + ", got " +
                  Given(value);
        return false;
      }
      std::optional<Distribution> d = ParseDistribution(value.text, problem);
      if (!d) return false;
      s.stormVolume = *d;
      return true;
    }
    case EvolutionKey::Histories:
    case EvolutionKey::Seed: {
      const bool histories = *key == EvolutionKey::Histories;
      const std::uint64_t lowest = histories ? 1 : 0;
      // INT64_MAX is also the largest integer TOML has to support, so an accepted seed can be
      // written in a case file.
      const std::uint64_t highest =
          histories ? MaxHistories : static_cast<std::uint64_t>(INT64_MAX);
      const std::optional<std::uint64_t> n = IntegerOf(value, lowest, highest);
      if (!n) {
        // A value that is a number but out of range or not integral is shown itself, such as "got
        // 2.5"; for others Given describes the kind.
        problem = "must be an integer from " + std::to_string(lowest) + " to " +
                  std::to_string(highest) + ", got " +
                  (NumberOf(value) ? FormatShortest(*NumberOf(value)) : Given(value));
        return false;
      }
      (histories ? s.histories : s.seed) = *n;
      return true;
    }
    default: break;
  }
  const std::optional<double> v = NumberOf(value);
  if (!v) {
    problem = "must be a number, got " + Given(value);
    return false;
  }
  switch (*key) {
    case EvolutionKey::LittoralDrift: s.littoralDrift = *v; break;
    case EvolutionKey::TransportExponent: s.transportExponent = *v; break;
    case EvolutionKey::StartArea: s.startArea = *v; break;
    case EvolutionKey::Years: s.years = *v; break;
    case EvolutionKey::ClosedArea: s.closedArea = *v; break;
    case EvolutionKey::OutputStep: s.outputStep = *v; break;
    case EvolutionKey::DredgeToArea: s.dredgeToArea = *v; break;
    case EvolutionKey::DredgeVolumePerYear: s.dredgeVolumePerYear = *v; break;
    case EvolutionKey::TideAmpTrend: s.tideAmpTrend = *v; break;
    case EvolutionKey::BayAreaTrend: s.bayAreaTrend = *v; break;
    case EvolutionKey::ChannelLengthTrend: s.channelLengthTrend = *v; break;
    case EvolutionKey::StormRate: s.stormRate = *v; break;
    // Reached only for the keys that the first switch has already returned for.
    default: break;
  }
  return true;
}

bool SetEventField(EvolutionEvent& e, std::string_view name, const InputValue& value,
                   bool& gaveYear, std::string& problem) {
  const bool year = name == "year";
  const bool volume = name == "volume";
  const bool toArea = name == "toArea" || name == "to_area";
  if (!year && !volume && !toArea) {
    problem = "unknown key (an event has year, and volume or toArea)";
    return false;
  }
  const std::optional<double> v = NumberOf(value);
  if (!v) {
    problem = "must be a number, got " + Given(value);
    return false;
  }
  if (year) {
    e.year = *v;
    // The caller needs this flag because the year stored in the event does not show whether it was
    // given.
    gaveYear = true;
  } else if (volume) {
    e.volume = *v;
  } else {
    e.toArea = *v;
    // Decides which of the two fields CheckEvolution tests: toArea when set, volume otherwise.
    e.setsArea = true;
  }
  return true;
}

std::vector<std::string> EvolutionWarnings(const EvolutionSettings& s, KeyStyle style) {
  std::vector<std::string> out;
  if (s.stormVolume && !(s.stormRate > 0.0))
    out.push_back(std::string(EvolutionKeyName(EvolutionKey::StormVolume, style)) +
                  ": is not used without a positive " +
                  EvolutionKeyName(EvolutionKey::StormRate, style) +
                  ": the run has no random storms");
  return out;
}

std::vector<CaseError> CheckEvolution(const EvolutionSettings& s, const CaseInputs& in,
                                      KeyStyle style) {
  std::vector<CaseError> errors;
  auto name = [style](EvolutionKey k) { return std::string(EvolutionKeyName(k, style)); };
  auto positive = [&](EvolutionKey k, double v) {
    if (!(std::isfinite(v) && v > 0.0))
      errors.push_back({name(k), "must be a positive finite number, got " + FormatShortest(v)});
  };
  auto finite = [&](EvolutionKey k, double v) {
    if (!std::isfinite(v))
      errors.push_back({name(k), "must be a finite number, got " + FormatShortest(v)});
  };
  positive(EvolutionKey::LittoralDrift, s.littoralDrift);
  positive(EvolutionKey::TransportExponent, s.transportExponent);
  if (s.startArea) positive(EvolutionKey::StartArea, *s.startArea);
  positive(EvolutionKey::Years, s.years);
  if (s.closedArea) positive(EvolutionKey::ClosedArea, *s.closedArea);
  if (s.outputStep) {
    positive(EvolutionKey::OutputStep, *s.outputStep);
    if (std::isfinite(s.years) && s.years > 0.0 && *s.outputStep > 0.0 &&
        s.years / *s.outputStep + 1.0 > MaxOutputTimes)
      errors.push_back({name(EvolutionKey::OutputStep),
                        "gives more than " + FormatShortest(MaxOutputTimes) +
                            " reported times over the years; take a longer step"});
  }
  if (s.dredgeToArea) positive(EvolutionKey::DredgeToArea, *s.dredgeToArea);
  if (s.dredgeVolumePerYear != 0.0) {
    positive(EvolutionKey::DredgeVolumePerYear, s.dredgeVolumePerYear);
    if (s.dredgeToArea)
      errors.push_back({name(EvolutionKey::DredgeVolumePerYear),
                        "give one dredging rule: " + name(EvolutionKey::DredgeToArea) + " or " +
                            name(EvolutionKey::DredgeVolumePerYear) + ", not both"});
  }
  // A trend must leave its input positive up to the horizon.
  auto trend = [&](EvolutionKey k, Key of, double base, double perYear) {
    finite(k, perYear);
    if (std::isfinite(perYear) && std::isfinite(s.years) && s.years > 0.0 &&
        !(base + perYear * s.years > 0.0))
      errors.push_back({name(k), "takes " + std::string(KeyName(of, style)) + " to " +
                                     FormatShortest(base + perYear * s.years) +
                                     " by the last year; it must stay positive"});
  };
  trend(EvolutionKey::TideAmpTrend, Key::TideAmp, in.tideAmp, s.tideAmpTrend);
  trend(EvolutionKey::BayAreaTrend, Key::BayArea, in.bayArea, s.bayAreaTrend);
  trend(EvolutionKey::ChannelLengthTrend, Key::ChannelLength, in.channelLength,
        s.channelLengthTrend);
  if (s.tideAmpTrend != 0.0 && SeaForcingOf(in) != SeaForcing::Harmonic)
    errors.push_back({name(EvolutionKey::TideAmpTrend),
                      "needs the harmonic tide of " + std::string(KeyName(Key::TideAmp, style))});
  if (!(std::isfinite(s.stormRate) && s.stormRate >= 0.0))
    errors.push_back({name(EvolutionKey::StormRate),
                      "must be a finite number not below 0, got " + FormatShortest(s.stormRate)});
  else if (s.stormRate > 0.0 && !s.stormVolume)
    errors.push_back({name(EvolutionKey::StormVolume),
                      "is needed for a positive " + name(EvolutionKey::StormRate) +
                          ": the distribution of the volume a storm deposits"});
  else if (std::isfinite(s.years) && s.years > 0.0 && s.stormRate * s.years > MaxExpectedStorms)
    errors.push_back({name(EvolutionKey::StormRate),
                      FormatShortest(s.stormRate) + " per year gives " +
                          FormatShortest(s.stormRate * s.years) +
                          " storms expected in each history over the years, more than the " +
                          FormatShortest(MaxExpectedStorms) + " a history may take"});
  for (std::size_t k = 0; k < s.events.size(); ++k) {
    const EvolutionEvent& e = s.events[k];
    const std::string key = "event #" + std::to_string(k + 1);
    if (!(std::isfinite(e.year) && e.year >= 0.0 && (!(s.years > 0.0) || e.year <= s.years)))
      errors.push_back({key, "year: must be from 0 to years (" + FormatShortest(s.years) +
                                 "), got " + FormatShortest(e.year)});
    if (e.setsArea) {
      if (!(std::isfinite(e.toArea) && e.toArea > 0.0))
        errors.push_back({key, "toArea: must be a positive finite number, got " +
                                   FormatShortest(e.toArea)});
    } else if (!(std::isfinite(e.volume) && e.volume >= 0.0)) {
      errors.push_back({key, "volume: must be a finite number not below 0, got " +
                                 FormatShortest(e.volume)});
    }
  }
  return errors;
}

std::optional<EvolutionCase> ReadEvolutionText(std::string_view text, const std::string& origin,
                                               const std::vector<KeyOverride>& overrides,
                                               std::vector<std::string>& errors,
                                               std::vector<std::string>* warnings,
                                               const std::string& baseDir) {
  std::vector<KeyOverride> caseOverrides, studyOverrides;
  for (const KeyOverride& o : overrides)
    (EvolutionKeyFromName(o.key) ? studyOverrides : caseOverrides).push_back(o);
  const std::size_t before = errors.size();
  std::optional<CaseInputs> inputs = ReadCaseText(text, origin, Mode::Sweep, caseOverrides,
                                                  errors, warnings, baseDir,
                                                  {EvolutionTable, EventTable});
  toml::table table;
  try {
    table = toml::parse(text, origin);
  } catch (const toml::parse_error& e) {
    // The case's reader has said where the text is not TOML, unless it read
    // a number literal that toml++ cannot hold (1e400): the study's tables
    // take no such number.
    if (errors.size() == before) {
      const toml::source_position pos = e.source().begin;
      errors.push_back(origin + ":" + std::to_string(pos.line) + ":" +
                       std::to_string(pos.column) + ": not valid TOML: " +
                       Escaped(e.description()));
    }
    return std::nullopt;
  }
  EvolutionSettings s;
  bool gaveDrift = false, gaveYears = false;
  const std::string head = "[" + std::string(EvolutionTable) + "]";
  if (const toml::node* node = table.get(EvolutionTable)) {
    if (const toml::table* t = node->as_table()) {
      for (const auto& [key, value] : *t) {
        std::string problem;
        const std::string k(key.str());
        if (!SetEvolutionValue(s, k, TomlValue(value), problem)) {
          errors.push_back(TomlPlace(origin, value) + ": " + head + ": " + ForMessage(k) + ": " +
                           problem);
          continue;
        }
        const auto ek = EvolutionKeyFromName(k);
        gaveDrift = gaveDrift || ek == EvolutionKey::LittoralDrift;
        gaveYears = gaveYears || ek == EvolutionKey::Years;
      }
    } else {
      errors.push_back(TomlPlace(origin, *node) + ": " + head + " must be a table");
    }
  }
  for (const KeyOverride& o : studyOverrides) {
    std::string problem;
    const std::string place = "--set " + ForMessage(o.key) + "=" + ForMessage(o.value);
    if (!SetEvolutionValue(s, o.key, InputValue::FromText(o.value), problem)) {
      errors.push_back(place + ": " + ForMessage(o.key) + ": " + problem);
      continue;
    }
    const auto ek = EvolutionKeyFromName(o.key);
    gaveDrift = gaveDrift || ek == EvolutionKey::LittoralDrift;
    gaveYears = gaveYears || ek == EvolutionKey::Years;
  }
  std::map<std::string, std::string> eventPlace;
  if (const toml::node* node = table.get(EventTable)) {
    const toml::array* events = node->as_array();
    if (!events) {
      errors.push_back(TomlPlace(origin, *node) + ": [[event]] must be tables, one per event");
    } else {
      for (std::size_t k = 0; k < events->size(); ++k) {
        const toml::node& item = *events->get(k);
        const std::string name = "event #" + std::to_string(k + 1);
        eventPlace[name] = TomlPlace(origin, item);
        const toml::table* fields = item.as_table();
        if (!fields) {
          errors.push_back(TomlPlace(origin, item) + ": " + name + ": must be a table");
          continue;
        }
        EvolutionEvent e;
        bool gaveYear = false, gaveVolume = false;
        for (const auto& [key, value] : *fields) {
          std::string problem;
          const std::string f(key.str());
          if (!SetEventField(e, f, TomlValue(value), gaveYear, problem))
            errors.push_back(TomlPlace(origin, value) + ": " + name + ": " + ForMessage(f) + ": " +
                             problem);
          gaveVolume = gaveVolume || f == "volume";
        }
        if (!gaveYear) errors.push_back(TomlPlace(origin, item) + ": " + name + ": year: is missing");
        if (gaveVolume == e.setsArea)
          errors.push_back(TomlPlace(origin, item) + ": " + name +
                           ": give one of volume (deposited) and toArea");
        s.events.push_back(e);
      }
    }
  }
  if (!gaveDrift)
    errors.push_back(origin + ": " + head + ": littoralDrift: is missing (the littoral drift, " +
                     "volume per year)");
  if (!gaveYears)
    errors.push_back(origin + ": " + head + ": years: is missing (the horizon)");
  if (!inputs || errors.size() != before) return std::nullopt;
  for (const CaseError& e : CheckEvolution(s, *inputs)) {
    const auto at = eventPlace.find(e.key);
    errors.push_back((at != eventPlace.end() ? at->second : origin) + ": " +
                     (at != eventPlace.end() ? "" : head + ": ") + e.Text());
  }
  if (errors.size() != before) return std::nullopt;
  if (warnings)
    for (const std::string& w : EvolutionWarnings(s)) warnings->push_back(origin + ": " + head + ": " + w);
  return EvolutionCase{std::move(*inputs), std::move(s)};
}

std::optional<EvolutionCase> LoadEvolution(const std::string& path,
                                           const std::vector<KeyOverride>& overrides,
                                           std::vector<std::string>& errors,
                                           std::vector<std::string>* warnings) {
  std::ifstream file;
  std::string problem;
  std::string text;
  // The order matters: ReadAll runs only if the file was opened, and problem then belongs to
  // whichever step failed.
  if (!OpenInputFile(path, file, problem) || !ReadAll(file, text, problem)) {
    errors.push_back(path + ": cannot read the case file: " + problem);
    return std::nullopt;
  }
  // The file's own folder serves as baseDir; for a bare file name it is an empty string.
  return ReadEvolutionText(text, path, overrides, errors, warnings,
                           std::filesystem::path(path).parent_path().string());
}

}  // namespace zef::study
