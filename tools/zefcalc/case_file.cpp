/*
 * Turns a TOML case file and the --set options into checked study inputs, collecting the problems
 * as finished messages in the caller's vector. LoadCase is the main path: it opens the file
 * through OpenInputFile, parses the whole text, feeds each top-level key to a CaseBuilder, then
 * the overrides, and asks the builder to finish. A file that cannot be opened or parsed ends the
 * load at once, while the builder's errors pile up so that one run reports them together.
 * Overrides come last and must already be split, which is the work of SplitOverride.
 */
#include "tools/zefcalc/case_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <toml++/toml.h>

namespace zef::cli {

using study::CaseBuilder;
using study::InputValue;

namespace {

std::string TrimBlanks(const std::string& s) {
  // Only spaces and tabs count as blanks. A string of nothing else must return here, because
  // substr with npos as its start throws.
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Types other than integer, real and string are passed on by the name of their type alone, without
// their content.
InputValue ValueOf(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::integer:
      return InputValue::FromInteger(node.as_integer()->get());
    case toml::node_type::floating_point:
      return InputValue::FromReal(node.as_floating_point()->get());
    case toml::node_type::string:
      return InputValue::FromString(node.as_string()->get());
    case toml::node_type::boolean: return InputValue::FromOther("boolean");
    case toml::node_type::array: return InputValue::FromOther("array");
    case toml::node_type::table: return InputValue::FromOther("table");
    case toml::node_type::date: return InputValue::FromOther("date");
    case toml::node_type::time: return InputValue::FromOther("time");
    case toml::node_type::date_time:
      return InputValue::FromOther("date-time");
    case toml::node_type::none: break;
  }
  return InputValue::FromOther("unknown");
}

}  // namespace

std::optional<Override> SplitOverride(const std::string& text) {
  // The first '=' splits, so "a = b=c" gives the key "a" and the value "b=c". An empty value is
  // kept: "a=" is an override with the value "".
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  Override o{TrimBlanks(text.substr(0, eq)), TrimBlanks(text.substr(eq + 1))};
  if (o.key.empty()) return std::nullopt;
  return o;
}

bool OpenInputFile(const std::string& path, std::ifstream& file,
                   std::string& problem) {
  std::error_code ec;
  // The error_code form does not throw. A path that does not exist gives false here, and the open
  // below then supplies the reason.
  if (std::filesystem::is_directory(path, ec)) {
    problem = "it is a directory";
    return false;
  }
  file.open(path, std::ios::binary);
  if (!file) {
    // errno is read straight after the failed open, before another call can change it.
    problem = std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<study::CaseInputs> LoadCase(
    const std::string& path, study::Mode mode,
    const std::vector<Override>& overrides, std::vector<std::string>& errors) {
  std::ifstream file;
  std::string problem;
  if (!OpenInputFile(path, file, problem)) {
    errors.push_back(path + ": cannot read the case file: " + problem);
    return std::nullopt;
  }
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) {
    errors.push_back(path + ": cannot read the case file");
    return std::nullopt;
  }

  toml::table table;
  try {
    table = toml::parse(content.str(), path);
  } catch (const toml::parse_error& e) {
    const toml::source_position pos = e.source().begin;
    errors.push_back(path + ":" + std::to_string(pos.line) + ":" +
                     std::to_string(pos.column) + ": not valid TOML: " +
                     std::string(e.description()));
    return std::nullopt;
  }

  CaseBuilder builder(mode);
  // Where each key (as spelled in the file) was given, for the messages.
  std::map<std::string, std::string> where;
  // Counts the builder errors already passed on. Each flush starts there, so an error is reported
  // once and gets the origin of the step that raised it.
  std::size_t reported = 0;
  // Reports the builder's new errors; `fixed` gives the origin of all of
  // them, otherwise each key's own place (or the file) is used.
  auto flush = [&](const std::string& fixed) {
    const auto& errs = builder.Errors();
    for (; reported < errs.size(); ++reported) {
      const auto it = where.find(errs[reported].key);
      const std::string& origin =
          !fixed.empty() ? fixed : it != where.end() ? it->second : path;
      errors.push_back(origin + ": " + errs[reported].Text());
    }
  };

  // The table is ordered by name; go through the keys in file order so that
  // messages follow the file and "given twice" points at the later line.
  std::vector<std::pair<std::string, const toml::node*>> entries;
  for (const auto& [key, node] : table)
    entries.emplace_back(std::string(key.str()), &node);
  // The entries point into `table`, which must stay alive and unchanged while they are in use.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) {
                     const toml::source_position pa = a.second->source().begin;
                     const toml::source_position pb = b.second->source().begin;
                     return pa.line != pb.line ? pa.line < pb.line
                                               : pa.column < pb.column;
                   });
  for (const auto& [name, nodePtr] : entries) {
    const toml::node& node = *nodePtr;
    const toml::source_position pos = node.source().begin;
    where[name] = pos ? path + ":" + std::to_string(pos.line) : path;
    // The key's place is stored before this call, so an error raised here already finds its line,
    // as in "case.toml:12".
    builder.Set(name, ValueOf(node));
    flush(std::string());
  }
  for (const Override& o : overrides) {
    const std::string origin =
        "--set " + study::ForMessage(o.key) + "=" + study::ForMessage(o.value);
    // When this returns true the key's origin becomes the option, so an error that Finish raises
    // about it names the --set text and not the line in the file.
    if (builder.Override(o.key, InputValue::FromText(o.value)))
      where[o.key] = origin;
    flush(origin);
  }
  // Finish can add errors of its own, so one more flush follows it; a key with no recorded place
  // is reported under the path.
  const std::optional<study::CaseInputs> inputs = builder.Finish();
  flush(std::string());
  return inputs;
}

}  // namespace zef::cli
