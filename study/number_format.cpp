/*
 * Writes doubles as text through std::to_chars, after spelling out the non-finite values itself.
 */
#include "study/number_format.h"

#include <charconv>
#include <cmath>

namespace zef::study {

void AppendShortest(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "nan";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  // The longest shortest form has 24 characters, as in -2.2250738585072014e-308, so 32 suffice;
  // to_chars adds no terminator, hence the append up to r.ptr.
  char buf[32];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string FormatShortest(double v) {
  std::string s;
  AppendShortest(s, v);
  return s;
}

}  // namespace zef::study
