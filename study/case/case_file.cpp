#include "study/case/case_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include <toml++/toml.h>

#include "study/case/case_error.h"
#include "study/case/case_parse.h"
#include "study/case/toml_value.h"

namespace zef::study {

namespace {

// Number literals that toml++ refuses or reads as another number, but that
// the rest of the study reads as the number they spell (1e400, an integer
// beyond 64 bits) or refuses with a message of its own (1e-400, which toml++
// reads as 0): their text, by the place where the value begins. Such a
// value is handed on as text, so that a case file and --set give one
// message for one number.
using Verbatim = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

bool IsNumberChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' ||
         c == '-' || c == '.' || c == '_';
}

// The byte offset of a toml++ position (1-based line and column, columns
// counted in code points) in the text; npos when the text has no such place.
std::size_t OffsetOf(std::string_view text, toml::source_position pos) {
  std::size_t i = 0;
  for (std::uint32_t line = 1; line < pos.line; ++line) {
    i = text.find('\n', i);
    if (i == std::string_view::npos) return i;
    ++i;
  }
  for (std::uint32_t column = 1; column < pos.column; ++column) {
    if (i >= text.size() || text[i] == '\n') return std::string_view::npos;
    ++i;  // past the code point's first byte and its continuation bytes
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::string WithoutUnderscores(std::string_view token) {
  std::string s;
  for (char c : token)
    if (c != '_') s += c;
  return s;
}

// After a parse error at `pos`: when the error is a number literal that
// toml++ cannot hold but the study reads as a number (a float beyond the
// doubles, an integer beyond 64 bits), the value of a key, replace it in
// `text` by nan (a float toml++ takes), keep its text in `verbatim` and
// return true, so that the parse may be tried again.
bool SetAsideNumber(std::string& text, toml::source_position pos, Verbatim& verbatim) {
  const std::size_t at = OffsetOf(text, pos);
  if (at == std::string::npos) return false;
  // toml++ points at the end of the literal, or into it.
  std::size_t begin = std::min(at, text.size());
  while (begin > 0 && IsNumberChar(text[begin - 1])) --begin;
  std::size_t end = begin;
  while (end < text.size() && IsNumberChar(text[end])) ++end;
  if (end == begin) return false;
  std::size_t before = begin;
  while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
  if (before == 0 || text[before - 1] != '=') return false;
  const std::string token = WithoutUnderscores(std::string_view(text).substr(begin, end - begin));
  if (token == "nan" || ClassifyNumberText(token) == NumberText::NotANumber) return false;
  // The place of the literal's first character, as toml++ will give it.
  std::uint32_t column = 1;
  const std::size_t lineStart = text.rfind('\n', begin == 0 ? 0 : begin - 1);
  for (std::size_t i = lineStart == std::string::npos ? 0 : lineStart + 1; i < begin; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  verbatim[{static_cast<std::uint32_t>(pos.line), column}] = token;
  text.replace(begin, end - begin, "nan");
  return true;
}

InputValue ValueOf(const toml::node& node, std::string_view text, const Verbatim& verbatim) {
  const toml::source_position pos = node.source().begin;
  const auto set = verbatim.find({static_cast<std::uint32_t>(pos.line),
                                  static_cast<std::uint32_t>(pos.column)});
  if (set != verbatim.end()) return InputValue::FromText(set->second);
  if (node.type() == toml::node_type::floating_point) {
    const double v = node.as_floating_point()->get();
    if (v == 0.0 && pos) {
      // toml++ reads a literal too small for a double as 0.
      const std::size_t at = OffsetOf(text, pos);
      std::size_t end = at;
      while (end < text.size() && IsNumberChar(text[end])) ++end;
      if (at != std::string::npos) {
        std::string token = WithoutUnderscores(text.substr(at, end - at));
        if (ClassifyNumberText(token) == NumberText::Underflow)
          return InputValue::FromText(std::move(token));
      }
    }
  }
  return TomlValue(node);
}

// The [[constituent]] tables of a case file, each one's line kept in
// `where` for the messages about it ("constituent #2").
void SetConstituentTables(CaseBuilder& builder, const std::string& name,
                          const toml::array& array, std::string_view text,
                          const Verbatim& verbatim, const std::string& origin,
                          std::map<std::string, std::string>& where) {
  std::vector<ConstituentInput> tables;
  for (std::size_t k = 0; k < array.size(); ++k) {
    const toml::node& item = *array.get(k);
    const toml::source_position pos = item.source().begin;
    const std::string entry = ForMessage(name) + " #" + std::to_string(k + 1);
    where[entry] = pos ? origin + ":" + std::to_string(pos.line) : origin;
    ConstituentInput t;
    if (const toml::table* fields = item.as_table()) {
      for (const auto& [field, value] : *fields)
        t.fields.emplace_back(std::string(field.str()), ValueOf(value, text, verbatim));
    } else {
      const InputValue v = ValueOf(item, text, verbatim);
      t.notATable = v.kind == InputValue::Kind::Other ? "a value of type " + v.text : "a number";
      if (v.kind == InputValue::Kind::String) t.notATable = "a string";
    }
    tables.push_back(std::move(t));
  }
  builder.SetConstituents(name, tables);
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
                                   std::vector<std::string>& errors,
                                   std::vector<std::string>* warnings) {
  std::ifstream file;
  std::string problem;
  if (!OpenInputFile(path, file, problem)) {
    errors.push_back(path + ": cannot read the case file: " + problem);
    return std::nullopt;
  }
  return ReadCaseStream(file, path, mode, overrides, errors, warnings,
                        std::filesystem::path(path).parent_path().string());
}

bool ReadAll(std::istream& in, std::string& text, std::string& problem) {
  text.clear();
  std::array<char, 1 << 16> buf{};
  errno = 0;
  // istream::read turns a failed read of the buffer below (which carries
  // the system's errno) into badbit; copying the buffer with << would end
  // as if at the end of the file.
  while (in.read(buf.data(), buf.size()) || in.gcount() > 0) {
    text.append(buf.data(), static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) {
    problem = errno != 0 ? std::strerror(errno) : "read error";
    return false;
  }
  return true;
}

std::optional<CaseInputs> ReadCaseStream(std::istream& in, const std::string& origin, Mode mode,
                                         const std::vector<KeyOverride>& overrides,
                                         std::vector<std::string>& errors,
                                         std::vector<std::string>* warnings,
                                         const std::string& baseDir) {
  std::string text;
  std::string problem;
  if (!ReadAll(in, text, problem)) {
    errors.push_back(origin + ": cannot read the case file: " + problem);
    return std::nullopt;
  }
  return ReadCaseText(text, origin, mode, overrides, errors, warnings, baseDir);
}

std::optional<CaseInputs> ReadCaseText(std::string_view text,
                                       const std::string& origin, Mode mode,
                                       const std::vector<KeyOverride>& overrides,
                                       std::vector<std::string>& errors,
                                       std::vector<std::string>* warnings,
                                       const std::string& baseDir,
                                       const std::vector<std::string>& passOver) {
  toml::table table;
  std::string source(text);
  Verbatim verbatim;
  // A case has a few dozen values at most; a text with more literals to set
  // aside than that is refused at the next one.
  constexpr std::size_t MaxSetAside = 64;
  for (;;) {
    try {
      table = toml::parse(source, origin);
      break;
    } catch (const toml::parse_error& e) {
      const toml::source_position pos = e.source().begin;
      if (verbatim.size() < MaxSetAside && SetAsideNumber(source, pos, verbatim)) continue;
      errors.push_back(origin + ":" + std::to_string(pos.line) + ":" +
                       std::to_string(pos.column) + ": not valid TOML: " +
                       Escaped(e.description()));
      return std::nullopt;
    }
  }

  CaseBuilder builder(mode);
  builder.SetBaseDirectory(baseDir);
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
    if (std::find(passOver.begin(), passOver.end(), key.str()) == passOver.end())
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
    // By the name as the builder's messages give it (shortened, escaped).
    where[ForMessage(name)] = pos ? origin + ":" + std::to_string(pos.line) : origin;
    if (KeyFromName(name) == Key::Constituent && node.is_array()) {
      SetConstituentTables(builder, name, *node.as_array(), source, verbatim,
                           origin, where);
    } else {
      builder.Set(name, ValueOf(node, source, verbatim));
    }
    flush(std::string());
  }
  for (const KeyOverride& o : overrides) {
    const std::string place =
        "--set " + ForMessage(o.key) + "=" + ForMessage(o.value);
    if (builder.Override(o.key, InputValue::FromText(o.value)))
      where[o.key] = place;
    flush(place);
  }
  std::optional<CaseInputs> inputs = builder.Finish();
  flush(std::string());
  if (inputs && warnings) {
    for (const CaseWarning& w : builder.Warnings()) {
      // Placed where the first key it names was given.
      const auto it = where.find(w.key.substr(0, w.key.find(',')));
      warnings->push_back((it != where.end() ? it->second : origin) + ": " + w.Text());
    }
  }
  return inputs;
}

}  // namespace zef::study
