#include "web/src/compat/shortest_double.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zef::web {

char* ShortestDouble(char* first, const char* last, double value) {
  std::string text;
  if (std::isnan(value)) {
    text = std::signbit(value) ? "-nan" : "nan";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    // The shortest correctly rounded significand that reads back.
    char sci[40];
    int precision = 1;
    for (; precision <= 17; ++precision) {
      std::snprintf(sci, sizeof sci, "%.*e", precision - 1, value);
      if (std::strtod(sci, nullptr) == value) break;
    }
    // sci is "[-]d[.ddd]e(+|-)XX": its digits and decimal exponent.
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::string digits;
    for (; *p != 'e'; ++p)
      if (*p != '.') digits += *p;
    const int exponent = static_cast<int>(std::strtol(p + 1, nullptr, 10));
    const int count = static_cast<int>(digits.size());

    std::string fixed;
    if (exponent >= count - 1) {
      // An integer: all its digits, exactly, as "%.0f" writes them (past
      // 2^53 they are not the shortest digits followed by zeros).
      char whole[400];
      std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
      fixed = whole;
    } else if (exponent >= 0) {
      const std::size_t point = static_cast<std::size_t>(exponent) + 1;
      fixed = digits.substr(0, point) + "." + digits.substr(point);
    } else {
      fixed = "0." + std::string(static_cast<std::size_t>(-exponent) - 1, '0') + digits;
    }
    std::string scientific = digits.substr(0, 1);
    if (count > 1) scientific += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    scientific += exp;
    text = (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
  }
  if (static_cast<std::size_t>(last - first) < text.size()) return nullptr;
  // No terminator, as std::to_chars writes none.
  return std::copy(text.begin(), text.end(), first);
}

}  // namespace zef::web
