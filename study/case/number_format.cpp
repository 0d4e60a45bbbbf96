/*
 * Turns doubles and counts into text, with one form that reads back exactly and a rounded one for
 * sentences. The rounded form hands non-finite values to the exact one, so both spell them alike.
 */
#include "study/case/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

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
  // The longest shortest form of a double has 24 characters (-2.2250738585072014e-308), so the
  // buffer always suffices and r.ec needs no test. to_chars writes no terminating null, hence the
  // append by length.
  char buf[32];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string FormatShortest(double v) {
  std::string s;
  AppendShortest(s, v);
  return s;
}

std::string FormatForReading(double v) {
  if (!std::isfinite(v)) return FormatShortest(v);
  char buf[64];
  const double a = std::fabs(v);
  if (a != 0.0 && (a < 1e-4 || a >= 1e7)) {
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
  }
  const int magnitude = a == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(a)));
  // Decimals that make four significant digits: 58.35 has magnitude 1 and gets 2, 0.3277 has
  // magnitude -1 and gets 4. From 1000 up there are none, and whole digits are kept, as in 10010.
  const int decimals = magnitude >= 3 ? 0 : 3 - magnitude;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s(buf);
  // Zeros are stripped only after a decimal point; otherwise 1200 would shrink to 12.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // Negative zero prints as "-0.000", which the stripping leaves as "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string Counted(std::uint64_t n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace zef::study
