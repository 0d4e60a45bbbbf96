// The inputs of an inlet case by name: the key registry.
//
// Every input has a camelCase name, the argument name of the public header
// ("manningN"), and a snake_case name ("manning_n"); lookups accept either.
// Beside the names: which entry point takes a key, when a key is required,
// the unit of its value in each unit system, and the domains of the two
// switches (the unit systems by number and name, the relation sets built
// into the model). Every front end names, spells and labels the inputs from
// here, so that a key is called the same everywhere.
//
// Plain C++17; no state: safe to call from several threads at once.
#ifndef ZEFCALC_STUDY_KEYS_H
#define ZEFCALC_STUDY_KEYS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "study/case/model_numbers.h"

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
  PrismCoef,   // required only for a custom relation (IsCustomRelation)
  PrismExp,    // likewise
  // The nonlinear model's inputs; none is required.
  RiverFlow,     // river inflow into the bay, >= 0 (default 0)
  Constituent,   // the sea tide as harmonic constituents, instead of
                 // tideAmp and tideAmp2: tables of amplitude, period and
                 // phase ([[constituent]] in a case file)
  Duration,      // the span reported for constituents that do not repeat
                 // after one period (default DefaultDuration)
  SeaLevelFile,  // the sea tide as a measured record: a CSV file of time
                 // and level, instead of tideAmp and tideAmp2
};
constexpr int KeyCount = 19;

// What a key's value is.
enum class KeyKind {
  Real,        // a number
  Integer,     // relationSet: a 32-bit integer
  UnitSystem,  // 0 / 1 or "English" / "SI"
  Path,        // seaLevelFile: a file name
  Tables,      // constituent: a list of tables of numbers
};
KeyKind KindOf(Key key);

// The fields of one constituent table, with their units: amplitude [m or
// ft], period [s], phase [degrees, a lag]; the phase may be left out (0).
constexpr const char* ConstituentFields[] = {"amplitude", "period", "phase"};

// The default of duration: 15 days [s], a spring-neap cycle of the main
// semidiurnal constituents.
constexpr double DefaultDuration = 15.0 * SecondsPerDay;

// All keys in printing order.
const std::array<Key, KeyCount>& AllKeys();

// How a key is spelled in messages and in output.
enum class KeyStyle { Camel, Snake };

// "manningN" / "manning_n".
const char* KeyName(Key key, KeyStyle style = KeyStyle::Camel);

// The key of a name in either spelling ("manningN" or "manning_n"); nullopt
// for anything else. Exact match, case-sensitive.
std::optional<Key> KeyFromName(std::string_view name);

// SnakeCaseKeys - the text with every camelCase key name that stands as a
// word of its own ("manningN: must be ...") in its snake_case spelling;
// text in double quotes (a value the caller gave) is left as it is. For
// front ends whose callers spell the keys in snake_case (Python).
std::string SnakeCaseKeys(std::string_view text);

// --- The evolution study's inputs: the [evolution] table of a case file
// (study/evolution/), in either spelling like the case's keys, and the
// fields of its [[event]] tables.
enum class EvolutionKey : int {
  LittoralDrift,        // M, the littoral drift that silts the channel, > 0 [L^3/year]
  TransportExponent,    // p of (uhat / ueq)^p, > 0 (default 3)
  StartArea,            // the area at year 0, > 0 (default the stable equilibrium)
  Years,                // the horizon, > 0 [year]
  ClosedArea,           // closed below this area, > 0 (default the sweep's first trial area)
  OutputStep,           // the spacing of the reported times, > 0 [year] (default years / 100)
  DredgeToArea,         // dredging keeps the area at or above this, > 0
  DredgeVolumePerYear,  // or dredges this volume every year, > 0 [L^3/year]
  TideAmpTrend,         // d tideAmp / dt [L/year]
  BayAreaTrend,         // d bayArea / dt [L^2/year]
  ChannelLengthTrend,   // d channelLength / dt [L/year]
  StormRate,            // storms per year (Poisson), >= 0
  StormVolume,          // the volume a storm deposits: a distribution (distributions.h)
  Histories,            // Monte Carlo histories, 1 .. 10^7 (default 1000)
  Seed,                 // the seed of the storms' draws, an integer >= 0 (default 1)
};
constexpr int EvolutionKeyCount = 15;
const std::array<EvolutionKey, EvolutionKeyCount>& AllEvolutionKeys();
// "littoralDrift" / "littoral_drift".
const char* EvolutionKeyName(EvolutionKey key, KeyStyle style = KeyStyle::Camel);
std::optional<EvolutionKey> EvolutionKeyFromName(std::string_view name);
// The unit of the key's value, "m^3/year", "m^2", "year", "1/year"; "" when
// dimensionless.
std::string EvolutionKeyUnit(EvolutionKey key, std::int32_t unitSystem);

// The fields of one [[event]] table: the year it happens, and either the
// volume it deposits in the channel [L^3] or the area it leaves [L^2]
// ("toArea" / "to_area").
constexpr const char* EventFields[] = {"year", "volume", "toArea"};

// --- The relation sets: 0..3 are built into the model; any other 32-bit
// value selects the custom relation A = prismCoef * P^prismExp.
constexpr std::int32_t FirstBuiltInRelation = 0;
constexpr std::int32_t LastBuiltInRelation = 3;
constexpr bool IsCustomRelation(std::int32_t relationSet) {
  return relationSet < FirstBuiltInRelation || relationSet > LastBuiltInRelation;
}
// "0..3", for messages.
std::string BuiltInRelations();

// Whether a case for `mode` takes the key at all ("area" is not a sweep key,
// "areaScale" not a section key).
bool KeyApplies(Key key, Mode mode);

// Whether the key must be given for `mode` with this relation set: every
// applicable key except prismCoef/prismExp, which are required only for a
// custom relation, and the nonlinear model's inputs (riverFlow and after),
// which are never required. (tideAmp and tideAmp2 are not required either
// when a case gives the sea tide by constituent or seaLevelFile instead,
// which CaseBuilder decides.)
bool KeyRequired(Key key, Mode mode, std::int32_t relationSet);

// Whether the key is one of the nonlinear model's inputs (riverFlow,
// constituent, duration, seaLevelFile).
bool IsNonlinearKey(Key key);

// --- The keys of a system of inlets (a system file, system_file.h) that a
// single case does not have. Its tables take the case keys above too (the
// sea unitSystem, tideAmp, tideAmp2, period; a basin bayArea, riverFlow; a
// channel area, perimeter, channelLength, manningN, lossEntry, lossExit,
// relationSet, prismCoef, prismExp), under the same names and checks.
enum class SystemKey : int {
  Name,        // of a basin or a channel
  From,        // a channel's ends: "sea" or a basin's name
  To,
  TideFactor,  // an inlet's sea tide over the common one, > 0 (default 1)
  TidePhase,   // its lag, degrees of the main constituent (default 0)
  Shape,       // "fixed" or "similar"
  AreaMin,     // the search range of an inlet's area
  AreaMax,
  Amplitude,   // of a [[sea.constituent]] (its period is Key::Period)
  Phase,       // likewise, degrees
};
constexpr int SystemKeyCount = 10;

// "tideFactor" / "tide_factor".
const char* SystemKeyName(SystemKey key, KeyStyle style = KeyStyle::Camel);

// --- The range a number key must lie in: one rule, and one wording
// (RangeProblem, case_check.h), for case files, tables, Python and system
// files.
enum class KeyRange {
  Positive,     // finite and above 0
  NonNegative,  // finite and not below 0
  Degrees,      // a finite number of degrees
  Unchecked,    // not a number of its own range (switches, names, files)
};
KeyRange RangeOf(Key key);
KeyRange RangeOf(SystemKey key);

// --- The unit systems: 0 English (feet), 1 SI (metres); seconds in both.
constexpr std::int32_t EnglishUnits = 0;
constexpr std::int32_t SIUnits = 1;

// "English" / "SI" (SI for any value but 0, as the library reads it).
const char* UnitSystemName(std::int32_t unitSystem);

// Reads a unit system name: "SI"/"si" -> 1, "English"/"english" -> 0
// (case-insensitive), nothing else.
std::optional<std::int32_t> UnitSystemFromName(std::string_view name);

// The accepted values, for messages: (use 0 or "English", 1 or "SI").
const char* UnitSystemChoices();

// Unit symbols of a key's value in a unit system, e.g. "m", "m^2", "s",
// "ft"; "" for dimensionless values and the switches.
const char* KeyUnit(Key key, std::int32_t unitSystem);

// Unit symbols of the output quantities, for table heads and axis labels.
const char* LengthUnit(std::int32_t unitSystem);    // "m" / "ft"
const char* AreaUnit(std::int32_t unitSystem);      // "m^2" / "ft^2"
const char* VelocityUnit(std::int32_t unitSystem);  // "m/s" / "ft/s"
const char* VolumeUnit(std::int32_t unitSystem);    // "m^3" / "ft^3"
const char* FlowUnit(std::int32_t unitSystem);      // "m^3/s" / "ft^3/s"

}  // namespace zef::study

#endif
