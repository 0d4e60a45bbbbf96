#include "study/case_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "study/case_error.h"

namespace zef::study {

namespace {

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

bool OpenInputFile(const std::string& path, std::ifstream& file,
                   std::string& problem) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    problem = "it is a directory";
    return false;
  }
  file.open(path, std::ios::binary);
  if (!file) {
    problem = std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<CaseInputs> LoadCase(const std::string& path, Mode mode,
                                   const std::vector<KeyOverride>& overrides,
                                   std::vector<std::string>& errors) {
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
  return ReadCaseText(content.str(), path, mode, overrides, errors);
}

std::optional<CaseInputs> ReadCaseText(std::string_view text,
                                       const std::string& origin, Mode mode,
                                       const std::vector<KeyOverride>& overrides,
                                       std::vector<std::string>& errors) {
  toml::table table;
  try {
    table = toml::parse(text, origin);
  } catch (const toml::parse_error& e) {
    const toml::source_position pos = e.source().begin;
    errors.push_back(origin + ":" + std::to_string(pos.line) + ":" +
                     std::to_string(pos.column) + ": not valid TOML: " +
                     std::string(e.description()));
    return std::nullopt;
  }

  CaseBuilder builder(mode);
  // Where each key (as spelled in the file) was given, for the messages.
  std::map<std::string, std::string> where;
  std::size_t reported = 0;
  // Reports the builder's new errors; `fixed` gives the origin of all of
  // them, otherwise each key's own place (or the file) is used.
  auto flush = [&](const std::string& fixed) {
    const auto& errs = builder.Errors();
    for (; reported < errs.size(); ++reported) {
      const auto it = where.find(errs[reported].key);
      const std::string& place =
          !fixed.empty() ? fixed : it != where.end() ? it->second : origin;
      errors.push_back(place + ": " + errs[reported].Text());
    }
  };

  // The table is ordered by name; go through the keys in file order so that
  // messages follow the file and "given twice" points at the later line.
  std::vector<std::pair<std::string, const toml::node*>> entries;
  for (const auto& [key, node] : table)
    entries.emplace_back(std::string(key.str()), &node);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) {
                     const toml::source_position pa = a.second->source().begin;
                     const toml::source_position pb = b.second->source().begin;
                     return pa.line != pb.line ? pa.line < pb.line
                                               : pa.column < pb.column;
                   });
  // A case file may describe the inlet for both kinds of run, with its
  // area (section) and its areaScale (sweep): each run reads its own key
  // and passes over the other. The other one alone is still refused.
  const Key own = mode == Mode::Section ? Key::Area : Key::AreaScale;
  const Key other = mode == Mode::Section ? Key::AreaScale : Key::Area;
  bool hasOwn = false;
  for (const auto& entry : entries)
    hasOwn = hasOwn || KeyFromName(entry.first) == own;
  for (const auto& [name, nodePtr] : entries) {
    if (hasOwn && KeyFromName(name) == other) continue;
    const toml::node& node = *nodePtr;
    const toml::source_position pos = node.source().begin;
    where[name] = pos ? origin + ":" + std::to_string(pos.line) : origin;
    builder.Set(name, ValueOf(node));
    flush(std::string());
  }
  for (const KeyOverride& o : overrides) {
    const std::string place =
        "--set " + ForMessage(o.key) + "=" + ForMessage(o.value);
    if (builder.Override(o.key, InputValue::FromText(o.value)))
      where[o.key] = place;
    flush(place);
  }
  const std::optional<CaseInputs> inputs = builder.Finish();
  flush(std::string());
  return inputs;
}

}  // namespace zef::study
