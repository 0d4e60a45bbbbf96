// Reading a system of inlets: the case file (TOML), or the same tables as a
// front end received them (a Python dict), checked into a SystemCase.
//
//   [sea]                  unitSystem, tideAmp, tideAmp2, period
//   [[sea.constituent]]    amplitude, period, phase (degrees, default 0):
//                          further constituents a sin(2 pi t / period - phase)
//   [[basin]]              name, bayArea, riverFlow (default 0)
//   [[channel]]            name, from, to ("sea" or a basin's name), area,
//                          perimeter, channelLength, manningN, lossEntry,
//                          lossExit; an inlet (from = "sea") also
//                          relationSet (prismCoef and prismExp for a custom
//                          one), tideFactor (default 1), tidePhase (degrees
//                          of the main constituent, a lag; default 0), shape
//                          ("fixed", the default, or "similar"), areaMin and
//                          areaMax (the search range; default area / 100
//                          and area * 100), littoralDrift (its own M of the
//                          law, system.h; default the system's)
//   [evolution]            littoralDrift (M of every inlet without its own;
//                          none given: a unit drift), transportExponent (p,
//                          default 3)
//
// Keys in either spelling (camelCase or snake_case). Checks: every required
// key given once, numbers where numbers belong, the ranges of the single
// inlet's keys (positive tideAmp, period, bayArea, area, perimeter,
// channelLength; tideAmp2, manningN, losses, riverFlow not below 0), names
// given, unique and not "sea", a channel from the sea or a basin to a basin
// (an inlet runs from the sea), not from a basin to itself, every basin
// joined to the sea, at least one inlet; tideFactor positive, tidePhase
// finite, areaMin below areaMax; the inlet keys refused on a connection.
//
// Every message names the place (the file and line where known), the table
// and its name, and the key:
//   bay.toml:21: [[channel]] "east inlet": manningN: must be a finite number not below 0, got -0.03
// No mutable state; safe to call from several threads.
#ifndef ZEFCALC_STUDY_SYSTEM_FILE_H
#define ZEFCALC_STUDY_SYSTEM_FILE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/case_parse.h"
#include "study/systems/system.h"

namespace zef::study {

// One key of a table as given.
struct SystemField {
  std::string key;    // as spelled
  InputValue value;
  std::string where;  // "bay.toml:12", or "" where no place is known
};

// One table: its kind as the front end calls it in messages ("[[channel]]"
// in a file, "channel" in a dict), where it starts, its keys in order.
struct SystemTable {
  std::string kind;
  std::string where;
  std::vector<SystemField> fields;
};

struct SystemInput {
  std::optional<SystemTable> sea;
  std::optional<SystemTable> evolution;
  // [[event]] tables, for the evolution of a system (zefcalc evolve); a
  // system study refuses them.
  std::vector<SystemTable> events;
  // Read for the evolution study: the [evolution] table's other keys and
  // the events are its reader's (study/evolution/system_evolution.h), not
  // refused here.
  bool forEvolution = false;
  std::vector<SystemTable> constituents;
  std::vector<SystemTable> basins;
  std::vector<SystemTable> channels;
  // Problems the front end found in the layout itself (an unknown table, a
  // table that is not a table), each a complete message.
  std::vector<std::string> problems;
};

// BuildSystem - the checked case of the tables; nullopt with every problem
// in `errors`.
std::optional<SystemCase> BuildSystem(const SystemInput& input,
                                      std::vector<std::string>& errors);

// ReadSystemTables - the tables of a TOML text, unchecked (a front end that
// edits them builds the case with BuildSystem); nullopt with the message
// when the text is not TOML.
std::optional<SystemInput> ReadSystemTables(std::string_view text, const std::string& origin,
                                           std::vector<std::string>& errors);

// ReadSystemText - the case of a TOML text; `origin` names it in messages.
std::optional<SystemCase> ReadSystemText(std::string_view text,
                                         const std::string& origin,
                                         std::vector<std::string>& errors);

// ReadSystemInput - the tables of a TOML text as read, before the checks
// (for a study that reads tables of its own from the same file); false with
// the message in `errors` when the text is not TOML.
bool ReadSystemInput(std::string_view text, const std::string& origin, SystemInput& in,
                     std::vector<std::string>& errors);

// IsSystemText - whether a TOML text is a system of inlets (it has a [sea]
// table) rather than a single inlet's case.
bool IsSystemText(std::string_view text);

// LoadSystem - ReadSystemText of the file at `path`; a file that cannot be
// read is one more message.
std::optional<SystemCase> LoadSystem(const std::string& path,
                                     std::vector<std::string>& errors);

}  // namespace zef::study

#endif
