// Checked runs of the two entry points on arbitrary input bytes.
//
// An input decodes into every scalar argument of an entry point (the input
// format, input_format.cpp): each double takes a 9-byte field (a tag byte and
// eight payload bytes) and each 32-bit switch a 5-byte field (a tag byte and
// four payload bytes); bytes missing at the end of an input read as zero,
// extra bytes are ignored. The tag picks how the payload is read:
//   double, tag % 4 == 0 or 3: the payload is the raw IEEE bit pattern
//                               (little-endian), so every double is reachable;
//           tag % 4 == 1:       a special value (zero, NaN, infinity,
//                               denormal, extreme or typical magnitude),
//                               chosen by the first payload byte;
//           tag % 4 == 2:       the raw pattern with its exponent forced into
//                               2^-30 .. 2^30, a moderate number of either sign.
//   int32,  tag even:           the raw 32-bit pattern (the whole int32 range);
//           tag odd:            a special value (0..5, -1, 99, INT32_MIN, ...).
// One more byte, when present, sets the caller's floating-point environment
// for the call (float_mode.cpp): bits 0-1 the rounding mode (nearest, upward,
// downward, toward zero), on x86 bit 2 flush-to-zero and bit 3
// denormals-are-zero.
//
// A run lays every argument out in the guarded argument block of the test
// support (guard cells, inaccessible under AddressSanitizer or Valgrind),
// calls the entry point, and aborts with a message when anything is wrong: a
// guard or an input cell changed, an output that must be written was not, a
// cell that must keep the caller's contents did not, the time axis is not
// hours 0 .. 48, ZefCalc's outputs are not those of the model's sweep with
// every step evaluated in full, or a second call with different prior
// contents in the output cells gives different results.
#ifndef ZEFCALC_FUZZ_HARNESS_H
#define ZEFCALC_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cases.h"

namespace zefcheck {

// The scalar arguments shared by both entry points, in encoding order.
using Scalars = zeftest::CaseInputs;

constexpr int DoubleFieldCount = 12;
constexpr int IntFieldCount = 2;
constexpr std::size_t DoubleFieldBytes = 9;
constexpr std::size_t IntFieldBytes = 5;
constexpr std::size_t InputBytes =
    DoubleFieldCount * DoubleFieldBytes + IntFieldCount * IntFieldBytes;

// The special values a tag can select.
const std::vector<double>& SpecialDoubles();
const std::vector<std::int32_t>& SpecialInts();

// Decoding and encoding of an input (encoding writes raw patterns).
Scalars Decode(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> Encode(const Scalars& s);

// Field access by encoding position: doubles 0..11, then the two switches.
constexpr int FieldCount = DoubleFieldCount + IntFieldCount;
const char* FieldName(int field);
// Rewrites one field of an encoded input to select special value `index`.
void SetSpecial(std::vector<std::uint8_t>* input, int field, std::size_t index);
// The floating-point environment byte of an input (0 when absent), and
// setting it in an encoded input.
constexpr int FloatModeCount = 16;
std::uint8_t FloatModeOf(const std::uint8_t* data, std::size_t size);
void SetFloatMode(std::vector<std::uint8_t>* input, std::uint8_t mode);

// One checked run; aborts on any violation.
void CheckZefCalib(const std::uint8_t* data, std::size_t size);
void CheckZefCalc(const std::uint8_t* data, std::size_t size);

// The seed cases: the named cases of the test support.
struct Seed {
  std::string name;
  Scalars scalars;
};
std::vector<Seed> SectionSeeds();
std::vector<Seed> InletSeeds();

}  // namespace zefcheck

#endif
