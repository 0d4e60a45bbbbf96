/*
 * Applies a mode byte's rounding and subnormal handling for the lifetime of a scope object and
 * restores the caller's state at its end.
 */
#include "float_mode.h"

#include <cfenv>
#include <cstdlib>

#if defined(__x86_64__) || defined(__SSE2__)
#include <xmmintrin.h>
#define ZEFCHECK_MXCSR 1
#endif

namespace zefcheck {

FloatModeScope::FloatModeScope(std::uint8_t mode) : savedRounding_(std::fegetround()) {
  static const int rounding[4] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
#if defined(ZEFCHECK_MXCSR)
  // Saved before fesetround, which also changes the rounding bits in MXCSR.
  savedCsr_ = _mm_getcsr();
#endif
  // Mode 6, for example, rounds downward and flushes to zero.
  if (std::fesetround(rounding[mode & 3]) != 0) std::abort();
#if defined(ZEFCHECK_MXCSR)
  constexpr unsigned FlushToZero = 0x8000;
  constexpr unsigned DenormalsAreZero = 0x0040;
  _mm_setcsr(_mm_getcsr() | ((mode & 4) != 0 ? FlushToZero : 0U) |
             ((mode & 8) != 0 ? DenormalsAreZero : 0U));
#endif
}

FloatModeScope::~FloatModeScope() {
#if defined(ZEFCHECK_MXCSR)
  _mm_setcsr(savedCsr_);
#endif
  std::fesetround(savedRounding_);
}

}  // namespace zefcheck
