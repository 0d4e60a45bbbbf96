// The input format of the checked runs (see harness.h).
#include <cfloat>
#include <cstring>
#include <limits>

#include "guarded_block.h"
#include "harness.h"

namespace zefcheck {

namespace {

// Copying the bytes keeps the exact bit pattern, including a zero's sign and a NaN's payload,
// where a numeric conversion would change the value.
double FromBits(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The position advances even past the end, where zero is returned, so reading a short input
  // never fails. The size test comes before the access, so an empty input never touches the
  // pointer.
  std::uint8_t Byte() {
    const std::uint8_t b = pos_ < size_ ? data_[pos_] : std::uint8_t{0};
    ++pos_;
    return b;
  }
  // The first byte read becomes the lowest, whatever the host's byte order: 0x34 then 0x12 gives
  // 0x1234. A count above 8 would shift by 64 bits or more, which is undefined.
  std::uint64_t Word(int bytes) {
    std::uint64_t u = 0;
    for (int k = 0; k < bytes; ++k) u |= std::uint64_t{Byte()} << (8 * k);
    return u;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// All nine bytes are consumed before the tag is examined, so the next field starts at the same
// offset whichever reading is chosen.
double DecodeDouble(Reader* in) {
  const std::uint8_t tag = in->Byte();
  std::uint64_t raw = in->Word(8);
  double value;
  switch (tag % 4) {
    case 1: {
      const std::vector<double>& table = SpecialDoubles();
      // The modulo keeps any byte in range: with 28 entries, byte 30 selects entry 2, which is
      // 1.0.
      value = table[(raw & 0xFFU) % table.size()];
      break;
    }
    case 2: {
      // The remainder 0..60 gives a biased exponent of 993..1053. For example, the pattern of 1.0
      // has exponent 1023, and 1023 % 61 = 47 gives 1040, so it decodes as 2^17.
      const std::uint64_t exponent = 1023 - 30 + ((raw >> 52) & 0x7FFU) % 61;
      // The mask keeps the sign and the 52 fraction bits. The new exponent is never 0 or 2047, so
      // the result is neither zero, subnormal, infinite nor NaN.
      raw = (raw & 0x800FFFFFFFFFFFFFULL) | (exponent << 52);
      value = FromBits(raw);
      break;
    }
    default:
      value = FromBits(raw);
      break;
  }
  // No input can pass for an unwritten output or a guard.
  return zeftest::QuietenPatterns(value);
}

std::int32_t DecodeInt(Reader* in) {
  const std::uint8_t tag = in->Byte();
  const auto raw = static_cast<std::uint32_t>(in->Word(4));
  if (tag % 2 == 1) {
    const std::vector<std::int32_t>& table = SpecialInts();
    return table[(raw & 0xFFU) % table.size()];
  }
  std::int32_t value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

// This order defines the encoding: Decode and Encode both walk it, and the names in FieldName must
// follow it. Reordering it would change what existing inputs mean.
double* DoubleField(Scalars* s, int field) {
  static constexpr double Scalars::*fields[DoubleFieldCount] = {
      &Scalars::tideAmp,   &Scalars::tideAmp2,  &Scalars::size,
      &Scalars::bayArea,   &Scalars::lossEntry, &Scalars::lossExit,
      &Scalars::channelLength, &Scalars::manningN, &Scalars::period,
      &Scalars::perimeter, &Scalars::prismCoef, &Scalars::prismExp};
  return &(s->*fields[field]);
}

}  // namespace

// Inputs store a position in this table, not a value, so moving entries or changing their number
// can change what a stored input decodes to. Entries past 256 could not be reached by the one-byte
// index.
const std::vector<double>& SpecialDoubles() {
  static const std::vector<double> table = {
      0.0, -0.0, 1.0, -1.0,
      std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
      FromBits(0x000FFFFFFFFFFFFFULL),  // largest subnormal
      DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, 1e-300, 1e300, -1e300,
      std::numeric_limits<double>::epsilon(), 0.5, 2.0, 1e-8, 1e8, 44712.0, 5e6,
      100.0, 0.03, 4.0 * 44712.0 / 86400.0};
  return table;
}

const std::vector<std::int32_t>& SpecialInts() {
  static const std::vector<std::int32_t> table = {
      0, 1, 2, 3, 4, 5, -1, -2, 99, 1000000,
      std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
  return table;
}

Scalars Decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  Scalars s{};
  for (int f = 0; f < DoubleFieldCount; ++f) *DoubleField(&s, f) = DecodeDouble(&in);
  s.unitSystem = DecodeInt(&in);
  s.relationSet = DecodeInt(&in);
  return s;
}

// The result has 12 * 9 + 2 * 5 = 118 bytes and no mode byte, so FloatModeOf reads 0 from it. The
// copy is needed because DoubleField takes a non-const pointer.
std::vector<std::uint8_t> Encode(const Scalars& s) {
  std::vector<std::uint8_t> out;
  Scalars copy = s;
  for (int f = 0; f < DoubleFieldCount; ++f) {
    std::uint64_t u;
    std::memcpy(&u, DoubleField(&copy, f), sizeof u);
    out.push_back(0);
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
  }
  // The switches must go out in the order in which Decode reads them.
  for (std::int32_t v : {s.unitSystem, s.relationSet}) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    out.push_back(0);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
  }
  return out;
}

const char* FieldName(int field) {
  static const char* const names[FieldCount] = {
      "tideAmp",  "tideAmp2", "area/areaScale", "bayArea",   "lossEntry",
      "lossExit", "channelLength", "manningN",  "period",    "perimeter",
      "prismCoef", "prismExp", "unitSystem",    "relationSet"};
  return field >= 0 && field < FieldCount ? names[field] : "?";
}

// Expects a field in 0..13 and an index below the table's size. Doubles start at 9 * field, and
// the switches at 108 and 113. Tag 1 selects the special table for both kinds, as 1 % 4 and 1 % 2
// are both 1.
void SetSpecial(std::vector<std::uint8_t>* input, int field, std::size_t index) {
  if (input->size() < InputBytes) input->resize(InputBytes, 0);
  const std::size_t at =
      field < DoubleFieldCount
          ? static_cast<std::size_t>(field) * DoubleFieldBytes
          : DoubleFieldCount * DoubleFieldBytes +
                static_cast<std::size_t>(field - DoubleFieldCount) * IntFieldBytes;
  (*input)[at] = 1;
  (*input)[at + 1] = static_cast<std::uint8_t>(index);
}

std::uint8_t FloatModeOf(const std::uint8_t* data, std::size_t size) {
  return size > InputBytes ? data[InputBytes] : std::uint8_t{0};
}

void SetFloatMode(std::vector<std::uint8_t>* input, std::uint8_t mode) {
  // This pads a short input with zeros, which decode like missing bytes, and cuts a longer one, so
  // the mode byte ends up last.
  input->resize(InputBytes + 1, 0);
  (*input)[InputBytes] = mode;
}

}  // namespace zefcheck
