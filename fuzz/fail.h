// How a checked run reports what it found: a message, then abort, so that
// the fuzzer keeps the input as a crash and the corpus replay fails.
#ifndef ZEFCALC_FUZZ_FAIL_H
#define ZEFCALC_FUZZ_FAIL_H

#include "guarded_block.h"

namespace zefcheck {

[[noreturn]] void Fail(const char* entry, const zeftest::Violation& violation);

inline void Require(const char* entry, const zeftest::Violation& violation) {
  if (violation) Fail(entry, violation);
}

}  // namespace zefcheck

#endif
