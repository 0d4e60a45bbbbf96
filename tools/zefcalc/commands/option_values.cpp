/*
 * Supplies the checks that the command-line parser runs on option values, and the helpers that
 * commands call on those values afterwards. A check returns an empty string to accept a value, or
 * a text of the form "expected ..., got ..." to refuse it, and it holds its limits by copy because
 * it runs after the function that made it has returned. The later helpers print their own
 * complaints and report back through a bool or an exit code.
 */
#include "tools/zefcalc/commands/option_values.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "study/case/case_error.h"
#include "study/case/number_format.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/report.h"
#include "tools/zefcalc/plot/plot.h"

namespace zef::cli {

namespace {

std::string TrimBlanks(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  // Text of blanks alone must stop here, since there would be no last character to measure to.
  // Otherwise both ends count: "  a b " has b = 2 and e = 4, so three characters are kept.
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string Quoted(const std::string& s) { return "\"" + study::ForMessage(s) + "\""; }

std::string Listed(const std::vector<std::string>& items, const char* last) {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last separator replaces the comma, so table, json, toml becomes "table, json or toml"
    // and two items get no comma at all.
    if (i > 0) s += i + 1 == items.size() ? last : ", ";
    s += items[i];
  }
  return s;
}

CLI::Validator OneOf(std::initializer_list<const char*> choices) {
  // Copied into strings because the array behind an initializer_list does not outlive the call.
  const std::vector<std::string> c(choices.begin(), choices.end());
  const std::string listed = Listed(c);
  return CLI::Validator(
      [c, listed](std::string& value) -> std::string {
        for (const std::string& x : c)
          if (value == x) return {};
        return "expected " + listed + ", got " + Quoted(value);
      },
      "");
}

CLI::Validator IntegerFrom(std::uint64_t lowest, std::uint64_t highest) {
  return CLI::Validator(
      [lowest, highest](std::string& value) -> std::string {
        // Decimal digits only: no sign, no blanks, no exponent.
        bool ok = !value.empty() && value.size() <= 20 &&
                  value.find_first_not_of("0123456789") == std::string::npos;
        // Twenty characters is the length of 2^64 - 1, so longer text is refused unread, leading
        // zeros included. A twenty-digit number may still be too large, and stoull then throws.
        if (ok) {
          try {
            const unsigned long long n = std::stoull(value);
            ok = n >= lowest && n <= highest;
          } catch (const std::out_of_range&) {
            ok = false;  // above 2^64 - 1
          }
        }
        if (ok) return {};
        return "expected an integer from " + std::to_string(lowest) + " to " +
               std::to_string(highest) + ", got " + Quoted(value);
      },
      "");
}

CLI::Validator NumberFrom(double lowest, double highest) {
  return CLI::Validator(
      [lowest, highest](std::string& value) -> std::string {
        std::size_t used = 0;
        double x = 0.0;
        try {
          x = std::stod(value, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        // The whole text must be used: "0.9x" stops after 3 of 4 characters and is refused. NaN
        // fails both comparisons, so it is refused as well. Leading blanks pass, because stod
        // skips them.
        if (used != 0 && used == value.size() && x >= lowest && x <= highest) return {};
        return "expected a number from " + study::FormatShortest(lowest) + " to " +
               study::FormatShortest(highest) + ", got " + Quoted(value);
      },
      "");
}

std::optional<study::KeyOverride> SplitOverride(const std::string& text) {
  // Splits at the first '=', so a value may contain more of them: "a=b=c" gives key "a" and value
  // "b=c". An empty value is accepted, an empty key is not.
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  study::KeyOverride o{TrimBlanks(text.substr(0, eq)),
                       TrimBlanks(text.substr(eq + 1))};
  if (o.key.empty()) return std::nullopt;
  return o;
}

bool ParseOverrides(const std::vector<std::string>& sets,
                    std::vector<study::KeyOverride>& out) {
  // The loop goes on after a bad entry so that each one is reported. The good ones are still
  // appended, so out may be partly filled when the result is false.
  bool ok = true;
  for (const std::string& s : sets) {
    const std::optional<study::KeyOverride> o = SplitOverride(s);
    if (!o) {
      Complain("--set " + study::ForMessage(s) + ": expected KEY=VALUE");
      ok = false;
    } else {
      out.push_back(*o);
    }
  }
  return ok;
}

bool PlotOptionOk(const std::string& plot) {
  // An empty name means that no plot was asked for.
  if (plot.empty() || IsPlotPath(plot)) return true;
  Complain("--plot " + plot + ": the file name must end in .png or .svg");
  return false;
}

int WritePlots(const std::function<void()>& draw) {
  try {
    draw();
  } catch (const PlotError& e) {
    Complain(e.what());
    return ExitFailure;
  } catch (const OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitOk;
}

Format FormatOf(const std::string& name) {
  if (name == "json") return Format::Json;
  if (name == "csv") return Format::Csv;
  // Every other name falls back to Table, "toml" included, which is why fit-relation compares its
  // own format text instead of calling this.
  return Format::Table;
}

}  // namespace zef::cli
