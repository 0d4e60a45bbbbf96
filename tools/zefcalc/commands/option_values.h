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
#include "tools/zefcalc/output/report.h"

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

// ParseEach - every value of the repeatable `option` read by `parse` (a
// study-layer reader: the value, or nullopt with its problem set) onto
// `out`; false after saying "OPTION VALUE: problem" of each refused one.
template <class T, class Parse>
bool ParseEach(const std::string& option, const std::vector<std::string>& texts, Parse parse,
               std::vector<T>& out) {
  bool ok = true;
  std::string problem;
  for (const std::string& t : texts) {
    const std::optional<T> value = parse(t, problem);
    if (!value) {
      Complain(option + " " + t + ": " + problem);
      ok = false;
    } else {
      out.push_back(*value);
    }
  }
  return ok;
}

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
