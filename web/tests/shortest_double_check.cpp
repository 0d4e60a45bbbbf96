// Checks the browser build's to_chars stand-in (src/compat/shortest_double)
// against the native C++ library's std::to_chars(first, last, double): the
// same text for the values where the choice between forms or digits is
// delicate, and for a few million others, random in their bits (every
// binade) and random decimals of few digits (where fixed and scientific
// forms tie or nearly do).
//   shortest_double_check [COUNT]
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "web/src/compat/shortest_double.h"

namespace {

int failures = 0;
long checked = 0;

void Check(double v) {
  if (!std::isfinite(v)) return;
  char a[64], b[64];
  const std::to_chars_result r = std::to_chars(a, a + sizeof a, v);
  const std::string expected(a, r.ptr);
  char* end = zef::web::ShortestDouble(b, b + sizeof b, v);
  const std::string got = end ? std::string(b, end) : std::string("(no room)");
  ++checked;
  if (got != expected && failures++ < 20)
    std::fprintf(stderr, "%a: to_chars \"%s\", stand-in \"%s\"\n", v, expected.c_str(), got.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300000;
  const double fixed[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1e-5, 1e-4, 1e-7, 100.0, 1e15, 1e16, 1e17,
                          1e21, 1e22, 1e23, 123456789012345678901.0, 12345678901234567000.0,
                          9007199254740992.0, 9007199254740993.0, 4.35, 269.96729088511967,
                          5e-324, DBL_MIN, DBL_MAX, -DBL_MAX, 0.3, 2.0 / 3.0, 1e300, 1.5e-300};
  for (double v : fixed) Check(v);
  for (int e = -330; e <= 310; ++e) {
    const double p = std::pow(10.0, e);
    Check(p);
    Check(std::nextafter(p, 0.0));
    Check(std::nextafter(p, HUGE_VAL));
  }
  // A fixed seed: the same values on every run.
  std::mt19937_64 rng(20260101);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (long i = 0; i < count; ++i) {
    const std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    Check(v);
    // A decimal of 1 to 6 digits at a power of ten from 1e-25 to 1e25.
    const long digits = static_cast<long>(rng() % 999999) + 1;
    const int e = static_cast<int>(rng() % 51) - 25;
    Check(std::strtod((std::to_string(digits) + "e" + std::to_string(e)).c_str(), nullptr));
  }
  std::printf("shortest_double_check: %ld values, %d differ from std::to_chars\n", checked, failures);
  return failures == 0 ? 0 : 1;
}
