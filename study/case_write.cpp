/*
 * Writes a case record as TOML text. The heading becomes comment lines, then the keys follow in
 * the order of AllKeys, without the areas not asked for and the coefficients that do not apply.
 * Real values pass through TomlNumber so that they read back as floats.
 */
#include "study/case_write.h"

#include <cmath>

#include "study/keys.h"
#include "study/number_format.h"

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

std::string CaseToml(const CaseInputs& inputs, CaseFileKeys keys, const std::string& heading) {
  const CaseInputs& c = inputs;
  std::string out;
  std::size_t start = 0;
  // One comment line per heading line: "a\nb" gives "# a" and "# b". A final newline adds no empty
  // comment, since start then equals the size.
  while (start < heading.size()) {
    std::size_t end = heading.find('\n', start);
    if (end == std::string::npos) end = heading.size();
    out += "# " + heading.substr(start, end - start) + "\n";
    start = end + 1;
  }
  if (!heading.empty()) out += "\n";
  for (Key key : AllKeys()) {
    if (key == Key::Area && !keys.area) continue;
    if (key == Key::AreaScale && !keys.areaScale) continue;
    if ((key == Key::PrismCoef || key == Key::PrismExp) && !IsCustomRelation(c.relationSet))
      continue;
    std::string line = KeyName(key);
    line += " = ";
    if (key == Key::UnitSystem)
      line += std::string("\"") + UnitSystemName(c.unitSystem) + "\"";
    else if (key == Key::RelationSet)
      line += std::to_string(c.relationSet);
    else
      line += TomlNumber(GetValue(c, key));
    const char* unit = KeyUnit(key, c.unitSystem);
    if (*unit) {
      // Pads to 32 characters so that the units line up.
      if (line.size() < 32) line.append(32 - line.size(), ' ');
      line += std::string("# [") + unit + "]";
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace zef::study
