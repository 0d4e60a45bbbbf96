/*
 * Prints the entry point's name and the violation to stderr, then aborts.
 */
#include "fail.h"

#include <cstdio>
#include <cstdlib>

namespace zefcheck {

void Fail(const char* entry, const zeftest::Violation& violation) {
  std::fprintf(stderr, "%s: %s\n", entry, violation.Describe().c_str());
  std::abort();
}

}  // namespace zefcheck
