// The checks of option values and their reading, in the tool's own words.
//
// Every option that takes a value from a fixed set or range gets its check
// from OneOf or IntegerFrom, so that each refusal reads the same way:
//   zefcalc: --threads: expected an integer from 1 to 1024, got "abc"
#ifndef ZEFCALC_TOOLS_ZEFCALC_OPTION_VALUES_H
#define ZEFCALC_TOOLS_ZEFCALC_OPTION_VALUES_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "study/case/case_parse.h"
#include "tools/zefcalc/output/format.h"

namespace zef::cli {

// The checks of option values, with the tool's messages.
CLI::Validator OneOf(std::initializer_list<const char*> choices);  // expected a, b or c, got "x"
CLI::Validator IntegerFrom(std::uint64_t lowest, std::uint64_t highest);
CLI::Validator NumberFrom(double lowest, double highest);  // a decimal number

// "a", "a or b", "a, b or c" (or "and" for `last`).
std::string Listed(const std::vector<std::string>& items, const char* last = " or ");

// A value as a message quotes it: "x", its control characters escaped.
std::string Quoted(const std::string& s);

// SplitOverride - "KEY=VALUE" split, blanks around either part dropped;
// nullopt when there is no '=' or the key is empty.
std::optional<study::KeyOverride> SplitOverride(const std::string& text);

// ParseOverrides - every --set value split; false after complaining about
// each one that is not KEY=VALUE.
bool ParseOverrides(const std::vector<std::string>& sets,
                    std::vector<study::KeyOverride>& out);

// PlotOptionOk - whether a --plot FILE (when given) ends in .png or .svg;
// false after saying so.
bool PlotOptionOk(const std::string& plot);

// WritePlots - runs `draw`, which draws a command's --plot files and says
// each one it wrote. ExitOk, or ExitFailure after saying why when a plot
// cannot be drawn (PlotError) or its file cannot be written
// (OutputFileError); what `draw` wrote before the failure stays said.
int WritePlots(const std::function<void()>& draw);

// The --format value (already one of table, json, csv).
Format FormatOf(const std::string& name);

}  // namespace zef::cli

#endif
