// The caller's floating-point environment of a checked run, from the mode
// byte of its input (see harness.h), set for the call and the checks and
// restored afterwards.
#ifndef ZEFCALC_FUZZ_FLOAT_MODE_H
#define ZEFCALC_FUZZ_FLOAT_MODE_H

#include <cstdint>

namespace zefcheck {

class FloatModeScope {
 public:
  explicit FloatModeScope(std::uint8_t mode);
  FloatModeScope(const FloatModeScope&) = delete;
  FloatModeScope& operator=(const FloatModeScope&) = delete;
  ~FloatModeScope();

 private:
  int savedRounding_;
  unsigned savedCsr_ = 0;
};

}  // namespace zefcheck

#endif
