#include "study/case/case_write.h"

#include <cmath>
#include <cstdio>

#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

std::string TomlNumber(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::string s = FormatShortest(v);
  // Without a point or an exponent TOML reads an integer, which stops at
  // 2^63; a float holds every double.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string TomlString(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(u));
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

std::string CaseToml(const CaseInputs& inputs, CaseFileKeys keys, const std::string& heading) {
  const CaseInputs& c = inputs;
  std::string out;
  std::size_t start = 0;
  while (start < heading.size()) {
    std::size_t end = heading.find('\n', start);
    if (end == std::string::npos) end = heading.size();
    out += "# " + heading.substr(start, end - start) + "\n";
    start = end + 1;
  }
  if (!heading.empty()) out += "\n";
  for (Key key : AllKeys()) {
    if (key == Key::Area) {
      if (!keys.area) continue;
    } else if (key == Key::AreaScale) {
      if (!keys.areaScale) continue;
    } else if (!KeyListed(c, key, Mode::Section) && !KeyListed(c, key, Mode::Sweep)) {
      continue;  // the custom relation's keys, the sea tide not given that way
    }
    // The constituents are tables, which TOML puts after every plain key.
    if (KindOf(key) == KeyKind::Tables) continue;
    std::string line = KeyName(key);
    line += " = ";
    if (key == Key::UnitSystem)
      line += std::string("\"") + UnitSystemName(c.unitSystem) + "\"";
    else if (key == Key::RelationSet)
      line += std::to_string(c.relationSet);
    else if (KindOf(key) == KeyKind::Path)
      line += TomlString(c.seaLevelFile);
    else
      line += TomlNumber(GetValue(c, key));
    const char* unit = KeyUnit(key, c.unitSystem);
    if (*unit) {
      if (line.size() < 32) line.append(32 - line.size(), ' ');
      line += std::string("# [") + unit + "]";
    }
    out += line + "\n";
  }
  if (KeyListed(c, Key::Constituent, Mode::Sweep)) {
    for (const Constituent& t : c.constituents)
      out += std::string("\n[[") + KeyName(Key::Constituent) + "]]\namplitude = " +
             TomlNumber(t.amplitude) + "\nperiod = " + TomlNumber(t.period) +
             "\nphase = " + TomlNumber(t.phaseDeg) + "\n";
  }
  return out;
}

}  // namespace zef::study
