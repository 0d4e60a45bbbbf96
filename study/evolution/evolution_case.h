// The inputs of an evolution study: an inlet case (read for a sweep) and the
// [evolution] table and [[event]] tables of its case file.
//
//   [evolution]   littoralDrift (required), years (required),
//                 transportExponent (3), startArea (the stable equilibrium),
//                 closedArea (the sweep's first trial area), outputStep
//                 (years / 100); dredging: dredgeToArea or
//                 dredgeVolumePerYear; trends per year: tideAmpTrend,
//                 bayAreaTrend, channelLengthTrend; random storms:
//                 stormRate (per year), stormVolume (a distribution,
//                 distributions.h), histories (1000), seed (1)
//   [[event]]     year, and volume (deposited in the channel) or toArea
//
// Keys in either spelling (keys.h: EvolutionKey). Units: the case's unit
// system; time in years, the year of the drift's volume per year. Every
// message names the place
// (the file and line where known), the table and the key:
//   inlet.toml:14: [evolution]: littoralDrift: must be a positive finite number, got -1
// No mutable state; safe to call from several threads.
#ifndef ZEFCALC_STUDY_EVOLUTION_CASE_H
#define ZEFCALC_STUDY_EVOLUTION_CASE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"
#include "study/case/case_parse.h"
#include "study/uncertainty/distributions.h"

namespace zef::study {

// One event: at `year`, `volume` deposited in the channel (the area drops
// by volume / channelLength), or the area set to `toArea`.
struct EvolutionEvent {
  double year = 0.0;
  double volume = 0.0;
  double toArea = 0.0;
  bool setsArea = false;  // toArea given (else volume)
};

struct EvolutionSettings {
  double littoralDrift = 0.0;       // M [L^3/year]
  double transportExponent = 3.0;   // p
  std::optional<double> startArea;  // default: the stable equilibrium
  double years = 0.0;
  std::optional<double> closedArea;  // default: the sweep's first trial area
  std::optional<double> outputStep;  // default: years / 100
  std::optional<double> dredgeToArea;
  double dredgeVolumePerYear = 0.0;
  double tideAmpTrend = 0.0;        // per year
  double bayAreaTrend = 0.0;
  double channelLengthTrend = 0.0;
  double stormRate = 0.0;           // storms per year
  std::optional<Distribution> stormVolume;
  std::uint64_t histories = 1000;
  std::uint64_t seed = 1;
  std::vector<EvolutionEvent> events;  // in the order given
};

struct EvolutionCase {
  CaseInputs inputs;
  EvolutionSettings settings;
};

// The largest number of reported times (years / outputStep + 1) and of
// Monte Carlo histories.
constexpr double MaxOutputTimes = 100000.0;
constexpr std::uint64_t MaxHistories = 10000000;
// The largest expected number of random storms in one history, stormRate
// times years: each storm restarts the integration, so a history's time
// grows with them (its memory does not).
constexpr double MaxExpectedStorms = 10000.0;

// CheckEvolution - the value checks of the settings against the case (the
// trends leave tideAmp, bayArea and channelLength positive over the
// horizon; events within it; a storm volume for a positive storm rate and
// at most MaxExpectedStorms storms expected per history), keys named in
// `style`. Empty when the study may be run.
std::vector<CaseError> CheckEvolution(const EvolutionSettings& s, const CaseInputs& inputs,
                                      KeyStyle style = KeyStyle::Camel);

// EvolutionWarnings - what a checked study's settings hold that the run
// will not use (a storm volume without a storm rate).
std::vector<std::string> EvolutionWarnings(const EvolutionSettings& s,
                                           KeyStyle style = KeyStyle::Camel);

// SetEvolutionValue - one [evolution] key from a value as a front end
// received it (numbers; stormVolume a distribution's text; histories and
// seed integers); false with the reason in `problem`, the key unknown
// included ("unknown key").
bool SetEvolutionValue(EvolutionSettings& s, std::string_view name, const InputValue& value,
                       std::string& problem);

// SetEventField - one field of an event (EventFields); false with the
// reason in `problem`.
bool SetEventField(EvolutionEvent& e, std::string_view name, const InputValue& value,
                   bool& gaveYear, std::string& problem);

// ReadEvolutionText - the case of a TOML text: the inlet's keys (the case
// file's reader, for a sweep) and the tables above; `overrides` (--set)
// may name either kind of key. nullopt with every message in `errors`.
std::optional<EvolutionCase> ReadEvolutionText(std::string_view text, const std::string& origin,
                                               const std::vector<KeyOverride>& overrides,
                                               std::vector<std::string>& errors,
                                               std::vector<std::string>* warnings = nullptr,
                                               const std::string& baseDir = std::string());

// LoadEvolution - ReadEvolutionText of the file at `path` ("-" is not
// special here), the file's directory as baseDir.
std::optional<EvolutionCase> LoadEvolution(const std::string& path,
                                           const std::vector<KeyOverride>& overrides,
                                           std::vector<std::string>& errors,
                                           std::vector<std::string>* warnings = nullptr);

}  // namespace zef::study

#endif
