/*
 * Turns raw bytes into the scalar inputs of ZefCalib or ZefCalc, calls the entry point and aborts
 * on the first rule it finds broken. A Block holds the arguments of one call between guard cells:
 * it is filled, protected for the call and released before the checks read it. What ZefCalc wrote
 * is also compared with values recomputed through the model's own functions. Each run ends with a
 * second call on a Block with another fill, which must give the same outputs. The floating-point
 * mode has to stay set across the calls and the recomputation, because rounding affects both.
 */
#include "harness.h"

#include <cfloat>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "model/constants.h"
#include "model/crossing.h"
#include "model/inlet.h"
#include "model/time_axis.h"
#include "zefcalc.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <xmmintrin.h>
// MXCSR exists only with SSE; elsewhere the mode byte still sets the rounding, but its two
// subnormal bits have no effect.
#define ZEFCHECK_MXCSR 1
#endif

// Guard cells are made inaccessible under AddressSanitizer or Valgrind, so a
// stray read is caught as well as a stray write.
#if defined(__SANITIZE_ADDRESS__)
#define ZEFCHECK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, while GCC defines __SANITIZE_ADDRESS__.
#define ZEFCHECK_ASAN 1
#endif
#endif

#if defined(ZEFCHECK_ASAN)
#include <sanitizer/asan_interface.h>
#elif defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
// Considered only when AddressSanitizer is off. The header's macros set off the warnings that are
// silenced around it.
#define ZEFCHECK_VALGRIND 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#include <valgrind/memcheck.h>
#pragma GCC diagnostic pop
#endif
#endif

namespace zefcheck {
namespace {

constexpr int N = ZEFCALC_SERIES_LENGTH;
constexpr int M = ZEFCALC_MAX_SWEEP_STEPS;

// Signalling NaNs with distinct payloads. Arithmetic never yields a
// signalling NaN, so an output cell that still holds its marker after a call
// was not written (inputs that happen to carry one of these patterns are
// quietened when decoded, so no copy of an input can fake one either).
constexpr std::uint64_t GuardBits = 0x7FF40000DEAD6A7DULL;
constexpr std::uint64_t FirstFillBits = 0x7FF200000BADCE11ULL;
// Differs from the first fill, so a result that depends on what an output held before the call
// shows up as a difference between the two calls.
constexpr std::uint64_t SecondFillBits = 0xFFF100005EED0002ULL;
// Without a memory checker, a stray write up to four doubles past an argument lands in a guard;
// one further out can land in the neighbouring argument.
constexpr std::size_t GuardCells = 4;

// The checks compare bits and not doubles, because a NaN is unequal to itself and -0.0 equals 0.0.
// Copying with memcpy reads the pattern without breaking the aliasing rules.
std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

double FromBits(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// Describes a violation and aborts: the fuzzer keeps the input as a crash,
// the corpus replay fails.
// NOLINTNEXTLINE(cert-dcl50-cpp): a printf-style wrapper, checked by the format attribute.
[[noreturn]] __attribute__((format(printf, 4, 5))) void Fail(
    const char* entry, std::uint64_t got, std::uint64_t want, const char* fmt, ...) {
  // vsnprintf cuts a longer text to the buffer and still terminates it.
  char what[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(what, sizeof what, fmt, args);
  va_end(args);
  std::fprintf(stderr,
               "%s: %s (got 0x%016" PRIx64 " = %.17g, expected 0x%016" PRIx64
               " = %.17g)\n",
               entry, what, got, FromBits(got), want, FromBits(want));
  std::abort();
}

// ---- input decoding -------------------------------------------------------

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Past the end of the input this yields zeros, so an input of any length decodes. A missing
  // field gets tag 0 and raw bits 0, which is the value 0.
  std::uint8_t Byte() {
    const std::uint8_t b = pos_ < size_ ? data_[pos_] : std::uint8_t{0};
    ++pos_;
    return b;
  }
  // Assembles the bytes with the lowest first, whatever the host's byte order: 01 02 gives 0x0201.
  // Encode writes in the same order.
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

// Reads a tag byte and eight value bytes before it looks at the tag, so each double takes nine
// bytes and a changed tag never shifts the fields after it.
double DecodeDouble(Reader* in) {
  const std::uint8_t tag = in->Byte();
  std::uint64_t raw = in->Word(8);
  double value;
  switch (tag % 4) {
    case 1: {
      const std::vector<double>& table = SpecialDoubles();
      // Only the low byte picks the entry. With 28 entries, byte 30 selects entry 2, which is 1.0.
      value = table[(raw & 0xFFU) % table.size()];
      break;
    }
    case 2: {
      // Folds the exponent into 993 to 1053, for magnitudes from 2^-30 to just under 2^31, and
      // keeps sign and mantissa. The bits of 1.0 have exponent 1023, and 1023 % 61 is 47, so the
      // new exponent is 1040 and the value 131072.
      const std::uint64_t exponent = 1023 - 30 + ((raw >> 52) & 0x7FFU) % 61;
      raw = (raw & 0x800FFFFFFFFFFFFFULL) | (exponent << 52);
      value = FromBits(raw);
      break;
    }
    default:
      // Tags 0 and 3 modulo 4 take the bits as they are, so NaNs, infinities and subnormals can
      // come through here too.
      value = FromBits(raw);
      break;
  }
  const std::uint64_t bits = Bits(value);
  // Runs after every branch, since raw bits can hit a marker exactly. Setting the top mantissa bit
  // turns 0x7FF4... into 0x7FFC..., still a NaN but no longer a marker.
  if (bits == GuardBits || bits == FirstFillBits || bits == SecondFillBits) {
    value = FromBits(bits | 0x0008000000000000ULL);  // quieten
  }
  return value;
}

// Takes five bytes whichever branch is chosen. An odd tag selects from the table: byte 255 with 12
// entries gives entry 3, the value 3.
std::int32_t DecodeInt(Reader* in) {
  const std::uint8_t tag = in->Byte();
  const auto raw = static_cast<std::uint32_t>(in->Word(4));
  if (tag % 2 == 1) {
    const std::vector<std::int32_t>& table = SpecialInts();
    return table[(raw & 0xFFU) % table.size()];
  }
  std::int32_t value;
  // Copies the bit pattern, so a word above the int32 maximum becomes a negative value without a
  // conversion.
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

// Maps a field number to its member. This order is the encoding order, and FieldName, kCalibInputs
// and kCalcInputs have to follow it. The index is not checked and must be below DoubleFieldCount.
double* DoubleField(Scalars* s, int field) {
  static constexpr double Scalars::*fields[DoubleFieldCount] = {
      &Scalars::tideAmp,   &Scalars::tideAmp2,  &Scalars::size,
      &Scalars::bayArea,   &Scalars::lossEntry, &Scalars::lossExit,
      &Scalars::channelLength, &Scalars::manningN, &Scalars::period,
      &Scalars::perimeter, &Scalars::prismCoef, &Scalars::prismExp};
  return &(s->*fields[field]);
}

// The caller's floating-point environment for the call and the checks,
// restored afterwards.
class FloatModeScope {
 public:
  FloatModeScope(const std::uint8_t* data, std::size_t size) {
    // The mode byte follows the encoded fields. An input without one gets mode 0: round to
    // nearest, with no subnormal flag added.
    const std::uint8_t mode = size > InputBytes ? data[InputBytes] : 0;
    static const int rounding[4] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    savedRounding_ = std::fegetround();
#if defined(ZEFCHECK_MXCSR)
    // Has to come before fesetround, which changes the rounding bits in MXCSR as well.
    savedCsr_ = _mm_getcsr();
#endif
    // The two low bits choose the rounding, bit 2 flush-to-zero and bit 3 denormals-are-zero. Mode
    // 9 rounds upward and treats subnormal operands as zero.
    if (std::fesetround(rounding[mode & 3]) != 0) std::abort();
#if defined(ZEFCHECK_MXCSR)
    constexpr unsigned FlushToZero = 0x8000;
    constexpr unsigned DenormalsAreZero = 0x0040;
    // The flags are added to the current register, so the rounding just set is kept, and so is a
    // flag the caller had on already.
    _mm_setcsr(_mm_getcsr() | ((mode & 4) != 0 ? FlushToZero : 0U) |
               ((mode & 8) != 0 ? DenormalsAreZero : 0U));
#endif
  }
  FloatModeScope(const FloatModeScope&) = delete;
  FloatModeScope& operator=(const FloatModeScope&) = delete;
  ~FloatModeScope() {
#if defined(ZEFCHECK_MXCSR)
    _mm_setcsr(savedCsr_);
#endif
    // Needed besides the MXCSR restore, because fesetround also sets the x87 control word where
    // there is one.
    std::fesetround(savedRounding_);
  }

 private:
  int savedRounding_;
#if defined(ZEFCHECK_MXCSR)
  unsigned savedCsr_;
#endif
};

// ---- the argument block ---------------------------------------------------

enum class Kind { InDouble, InInt, Out };

// One argument of the call. The count is in cells of eight bytes, also for an int32, which takes
// one cell.
struct Region {
  const char* name;
  Kind kind;
  std::size_t count;
  std::size_t offset;  // first cell, set by Block
};

// Every argument of one call, each between guard cells, in one allocation.
class Block {
 public:
  Block(std::vector<Region> regions, std::uint64_t fillBits)
      : regions_(std::move(regions)) {
    // Lays the regions out with four guards before, between and after them. A first region of one
    // cell sits at offset 4 and the next one at 4 + 1 + 4 = 9.
    std::size_t at = GuardCells;
    for (Region& r : regions_) {
      r.offset = at;
      at += r.count + GuardCells;
    }
    cells_.assign(at, FromBits(GuardBits));
    for (const Region& r : regions_) {
      if (r.kind == Kind::Out) {
        for (std::size_t k = 0; k < r.count; ++k) {
          cells_[r.offset + k] = FromBits(fillBits);
        }
      }
    }
  }
  // Not copyable, because the access marks belong to this one allocation.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  // Lifts any marks still set before the memory is freed; after an explicit Release this does
  // nothing.
  ~Block() { Release(); }

  double* D(int r) { return &cells_[regions_[static_cast<std::size_t>(r)].offset]; }
  // An int32 cell is the first half of its slot, the rest a guard.
  std::int32_t* I(int r) {
    // cppcheck-suppress invalidPointerCast
    return reinterpret_cast<std::int32_t*>(D(r));
  }
  void SetDouble(int r, double v) { *D(r) = v; }
  // Writes four bytes only and leaves the guard pattern in the rest of the slot, which CheckFrame
  // expects to find there.
  void SetInt(int r, std::int32_t v) { std::memcpy(D(r), &v, sizeof v); }

  // Makes the guards and the unused half of every int slot inaccessible,
  // and under Valgrind the output cells undefined.
  void Protect() {
    // Tracks the end of the previous region, so each pass closes the gap in front of the next one;
    // the last gap is closed after the loop.
    std::size_t at = 0;
    for (const Region& r : regions_) {
      Forbid(at, r.offset - at);
      if (r.kind == Kind::InInt) {
        Forbid4(r.offset);
      }
#if defined(ZEFCHECK_VALGRIND)
      if (r.kind == Kind::Out) {
        // Changes only Valgrind's bookkeeping. The fill pattern stays in memory, so unwritten
        // cells can still be recognised by their bits.
        VALGRIND_MAKE_MEM_UNDEFINED(&cells_[r.offset], r.count * sizeof(double));
      }
#endif
      at = r.offset + r.count;
    }
    Forbid(at, cells_.size() - at);
    protected_ = true;
  }

  // Ends the call: records which output bytes Valgrind holds undefined, then
  // makes everything accessible and defined again for the checks.
  void Release() {
    // Makes a repeated call harmless, such as the one from the destructor.
    if (!protected_) return;
#if defined(ZEFCHECK_VALGRIND)
    if (RUNNING_ON_VALGRIND) {
      // The validity bits must be read before the block is marked defined below, which would erase
      // them.
      undefinedCell_.assign(cells_.size(), false);
      for (const Region& r : regions_) {
        if (r.kind != Kind::Out) continue;
        std::vector<unsigned char> vbits(r.count * sizeof(double));
        // Valgrind answers 1 on success; on any other result the region is left without undefined
        // marks.
        if (VALGRIND_GET_VBITS(&cells_[r.offset], vbits.data(), vbits.size()) != 1) {
          continue;
        }
        for (std::size_t k = 0; k < r.count; ++k) {
          for (std::size_t b = 0; b < sizeof(double); ++b) {
            // A single undefined bit marks the whole cell.
            if (vbits[k * sizeof(double) + b] != 0) undefinedCell_[r.offset + k] = true;
          }
        }
      }
    }
    VALGRIND_MAKE_MEM_DEFINED(cells_.data(), cells_.size() * sizeof(double));
#endif
#if defined(ZEFCHECK_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(cells_.data(), cells_.size() * sizeof(double));
#endif
    protected_ = false;
  }

  const std::vector<Region>& regions() const { return regions_; }
  std::uint64_t CellBits(std::size_t cell) const { return Bits(cells_[cell]); }
  std::uint64_t CellBits(int r, std::size_t k) const {
    return CellBits(regions_[static_cast<std::size_t>(r)].offset + k);
  }
  // True when Valgrind found the cell (partly) undefined after the call.
  bool Undefined(std::size_t cell) const {
    // The list stays empty unless the program runs under Valgrind, and the size test then makes
    // the answer false.
    return cell < undefinedCell_.size() && undefinedCell_[cell];
  }
  std::size_t size() const { return cells_.size(); }

 private:
  // Compiles to nothing without a memory checker. Stray writes into the guards are then still
  // found by CheckFrame, but stray reads are not.
  void Forbid(std::size_t cell, std::size_t count) {
    (void)cell;
    (void)count;
#if defined(ZEFCHECK_ASAN)
    ASAN_POISON_MEMORY_REGION(&cells_[cell], count * sizeof(double));
#elif defined(ZEFCHECK_VALGRIND)
    VALGRIND_MAKE_MEM_NOACCESS(&cells_[cell], count * sizeof(double));
#endif
  }
  void Forbid4(std::size_t cell) {
    // AddressSanitizer can block the tail of an eight-byte granule while its start stays usable,
    // so the int32 in the first four bytes remains readable.
    unsigned char* upper = reinterpret_cast<unsigned char*>(&cells_[cell]) + 4;
    (void)upper;
#if defined(ZEFCHECK_ASAN)
    ASAN_POISON_MEMORY_REGION(upper, 4);
#elif defined(ZEFCHECK_VALGRIND)
    VALGRIND_MAKE_MEM_NOACCESS(upper, 4);
#endif
  }

  std::vector<Region> regions_;
  std::vector<double> cells_;
  std::vector<bool> undefinedCell_;
  bool protected_ = false;
};

// Guards intact, int-slot padding intact, inputs unchanged.
void CheckFrame(const char* entry, const Block& b, const Scalars& s,
                const std::vector<int>& doubleInputs, const int intInputs[2]) {
  // Walks the same gaps as Protect did. It may run only after Release, since reading a protected
  // guard would itself be reported.
  std::size_t at = 0;
  for (const Region& r : b.regions()) {
    for (std::size_t c = at; c < r.offset; ++c) {
      if (b.CellBits(c) != GuardBits) {
        Fail(entry, b.CellBits(c), GuardBits, "guard cell %zu before %s overwritten",
             c - at, r.name);
      }
    }
    at = r.offset + r.count;
  }
  for (std::size_t c = at; c < b.size(); ++c) {
    if (b.CellBits(c) != GuardBits) {
      Fail(entry, b.CellBits(c), GuardBits, "trailing guard cell %zu overwritten",
           c - at);
    }
  }
  Scalars copy = s;
  for (int f = 0; f < DoubleFieldCount; ++f) {
    // The expected value comes from the decoded scalars and not from the block, so a call that
    // alters its input is noticed, even if it only changes a NaN's payload.
    const std::uint64_t want = Bits(*DoubleField(&copy, f));
    const std::uint64_t got = b.CellBits(doubleInputs[static_cast<std::size_t>(f)], 0);
    if (got != want) Fail(entry, got, want, "input %s changed", FieldName(f));
  }
  const std::int32_t ints[2] = {s.unitSystem, s.relationSet};
  for (int k = 0; k < 2; ++k) {
    std::int32_t lowWant = ints[k];
    std::uint32_t low;
    std::memcpy(&low, &lowWant, sizeof low);
    // The slot as SetInt left it on a little-endian machine: the guard's upper 32 bits with the
    // integer in the lower 32.
    const std::uint64_t want = (GuardBits & 0xFFFFFFFF00000000ULL) | low;
    const std::uint64_t got = b.CellBits(intInputs[k], 0);
    if (got != want) {
      Fail(entry, got, want, "input %s or its padding changed",
           FieldName(DoubleFieldCount + k));
    }
  }
}

void CheckTimeAxis(const char* entry, const Block& b, int region) {
  for (int j = 0; j < N; ++j) {
    // Halves of small integers are exact in binary, so the expected bits are the same in every
    // rounding mode.
    const double want = static_cast<double>(j) * 0.5;
    if (b.CellBits(region, static_cast<std::size_t>(j)) != Bits(want)) {
      Fail(entry, b.CellBits(region, static_cast<std::size_t>(j)), Bits(want),
           "timeAxis[%d] is not hours", j);
    }
  }
}

// Output cells [from, to) of a region must have been written (and, under
// Valgrind, be fully defined).
void CheckWritten(const char* entry, const Block& b, int region, std::size_t from,
                  std::size_t to, std::uint64_t fill) {
  const Region& r = b.regions()[static_cast<std::size_t>(region)];
  for (std::size_t k = from; k < to; ++k) {
    // Looks at the marker alone, so it shows that something was stored, not that the value is
    // right.
    if (b.CellBits(region, k) == fill) {
      Fail(entry, fill, 0, "%s[%zu] was not written", r.name, k);
    }
    if (b.Undefined(r.offset + k)) {
      Fail(entry, b.CellBits(region, k), 0, "%s[%zu] holds an undefined value", r.name,
           k);
    }
  }
}

// Output cells [from, to) must still hold the caller's contents.
void CheckKept(const char* entry, const Block& b, int region, std::size_t from,
               std::size_t to, std::uint64_t fill) {
  const Region& r = b.regions()[static_cast<std::size_t>(region)];
  for (std::size_t k = from; k < to; ++k) {
    if (b.CellBits(region, k) != fill) {
      Fail(entry, b.CellBits(region, k), fill, "%s[%zu] should keep the caller's contents",
           r.name, k);
    }
  }
}

// A second call, with other prior contents in the outputs, must write the same
// cells with the same bits and leave the others alone.
void CheckSameAsFirst(const char* entry, const Block& first, const Block& second) {
  for (std::size_t ri = 0; ri < first.regions().size(); ++ri) {
    const Region& r = first.regions()[ri];
    if (r.kind != Kind::Out) continue;
    for (std::size_t k = 0; k < r.count; ++k) {
      const std::uint64_t a = first.CellBits(r.offset + k);
      const std::uint64_t b = second.CellBits(r.offset + k);
      // A cell the first call left alone must hold the second block's own fill; any other cell
      // must repeat the first call's bits. This catches a cell written in only one of the calls as
      // well as a changed value.
      const std::uint64_t want = a == FirstFillBits ? SecondFillBits : a;
      if (b != want) {
        Fail(entry, b, want, "%s[%zu] differs between two identical calls", r.name, k);
      }
    }
  }
}

// ---- ZefCalib -------------------------------------------------------------

enum CalibArg {
  // The values index the regions, so the order must match CalibLayout: kHydRadius is 8 and the
  // ninth entry there is hydRadius.
  kTideAmp, kTideAmp2, kArea, kBayArea, kLossEntry, kLossExit, kChannelLength,
  kManningN, kHydRadius, kPeriod, kUnitSystem, kRelationSet, kSeaTide, kBayTide,
  kTimeAxis, kPerimeter, kAmpRatio, kVelocity, kEquilVel, kAreaOut, kPrismCoef,
  kPrismExp
};

std::vector<Region> CalibLayout() {
  // The final 0 in each entry is a placeholder that the Block constructor replaces with the real
  // offset.
  return {{"tideAmp", Kind::InDouble, 1, 0},   {"tideAmp2", Kind::InDouble, 1, 0},
          {"area", Kind::InDouble, 1, 0},      {"bayArea", Kind::InDouble, 1, 0},
          {"lossEntry", Kind::InDouble, 1, 0}, {"lossExit", Kind::InDouble, 1, 0},
          {"channelLength", Kind::InDouble, 1, 0}, {"manningN", Kind::InDouble, 1, 0},
          {"hydRadius", Kind::Out, 1, 0},      {"period", Kind::InDouble, 1, 0},
          {"unitSystem", Kind::InInt, 1, 0},   {"relationSet", Kind::InInt, 1, 0},
          {"seaTide", Kind::Out, N, 0},        {"bayTide", Kind::Out, N, 0},
          {"timeAxis", Kind::Out, N, 0},       {"perimeter", Kind::InDouble, 1, 0},
          {"ampRatio", Kind::Out, 1, 0},       {"velocity", Kind::Out, N, 0},
          {"equilVel", Kind::Out, 1, 0},       {"areaOut", Kind::Out, 1, 0},
          {"prismCoef", Kind::InDouble, 1, 0}, {"prismExp", Kind::InDouble, 1, 0}};
}

// Argument positions of the twelve double fields, in encoding order.
const std::vector<int> kCalibInputs = {kTideAmp, kTideAmp2, kArea, kBayArea,
                                       kLossEntry, kLossExit, kChannelLength,
                                       kManningN, kPeriod, kPerimeter, kPrismCoef,
                                       kPrismExp};
// unitSystem comes first, as FillInputs and CheckFrame both assume.
const int kCalibInts[2] = {kUnitSystem, kRelationSet};

// Pairs field f of the encoding with the argument position doubles[f], which lets the same code
// serve both entry points.
void FillInputs(Block* b, const Scalars& s, const std::vector<int>& doubles,
                const int ints[2]) {
  Scalars copy = s;
  for (int f = 0; f < DoubleFieldCount; ++f) {
    b->SetDouble(doubles[static_cast<std::size_t>(f)], *DoubleField(&copy, f));
  }
  b->SetInt(ints[0], s.unitSystem);
  b->SetInt(ints[1], s.relationSet);
}

void CallCalib(Block* b) {
  // Protection covers just the call. The inputs must be in place before it, and the release has to
  // follow before any check reads a guard.
  b->Protect();
  ZefCalib(b->D(kTideAmp), b->D(kTideAmp2), b->D(kArea), b->D(kBayArea),
           b->D(kLossEntry), b->D(kLossExit), b->D(kChannelLength), b->D(kManningN),
           b->D(kHydRadius), b->D(kPeriod), b->I(kUnitSystem), b->I(kRelationSet),
           b->D(kSeaTide), b->D(kBayTide), b->D(kTimeAxis), b->D(kPerimeter),
           b->D(kAmpRatio), b->D(kVelocity), b->D(kEquilVel), b->D(kAreaOut),
           b->D(kPrismCoef), b->D(kPrismExp));
  b->Release();
}

// ---- ZefCalc --------------------------------------------------------------

enum CalcArg {
  // Indexes CalcLayout in the same way, with the positions differing from CalibArg after
  // cRelationSet.
  cTideAmp, cTideAmp2, cAreaScale, cBayArea, cLossEntry, cLossExit,
  cChannelLength, cManningN, cHydRadius, cPeriod, cUnitSystem, cRelationSet,
  cSweepArea, cPeakVel, cEquilVel, cSeaTide, cBayTide, cTimeAxis, cPerimeter,
  cAmpRatio, cVelocity, cCrossVel, cCrossArea, cPrismCoef, cPrismExp
};

std::vector<Region> CalcLayout() {
  return {{"tideAmp", Kind::InDouble, 1, 0},   {"tideAmp2", Kind::InDouble, 1, 0},
          {"areaScale", Kind::InDouble, 1, 0}, {"bayArea", Kind::InDouble, 1, 0},
          {"lossEntry", Kind::InDouble, 1, 0}, {"lossExit", Kind::InDouble, 1, 0},
          {"channelLength", Kind::InDouble, 1, 0}, {"manningN", Kind::InDouble, 1, 0},
          {"hydRadius", Kind::Out, 1, 0},      {"period", Kind::InDouble, 1, 0},
          {"unitSystem", Kind::InInt, 1, 0},   {"relationSet", Kind::InInt, 1, 0},
          {"sweepArea", Kind::Out, M, 0},      {"peakVel", Kind::Out, M, 0},
          {"equilVel", Kind::Out, M, 0},       {"seaTide", Kind::Out, N, 0},
          {"bayTide", Kind::Out, N, 0},        {"timeAxis", Kind::Out, N, 0},
          {"perimeter", Kind::InDouble, 1, 0}, {"ampRatio", Kind::Out, 1, 0},
          {"velocity", Kind::Out, N, 0},       {"crossVel", Kind::Out, 1, 0},
          {"crossArea", Kind::Out, 1, 0},      {"prismCoef", Kind::InDouble, 1, 0},
          {"prismExp", Kind::InDouble, 1, 0}};
}

// Encoding order, not argument order: period is field 8 but argument 9, because hydRadius stands
// before it in the call.
const std::vector<int> kCalcInputs = {cTideAmp, cTideAmp2, cAreaScale, cBayArea,
                                      cLossEntry, cLossExit, cChannelLength,
                                      cManningN, cPeriod, cPerimeter, cPrismCoef,
                                      cPrismExp};
const int kCalcInts[2] = {cUnitSystem, cRelationSet};

void CallCalc(Block* b) {
  b->Protect();
  ZefCalc(b->D(cTideAmp), b->D(cTideAmp2), b->D(cAreaScale), b->D(cBayArea),
          b->D(cLossEntry), b->D(cLossExit), b->D(cChannelLength), b->D(cManningN),
          b->D(cHydRadius), b->D(cPeriod), b->I(cUnitSystem), b->I(cRelationSet),
          b->D(cSweepArea), b->D(cPeakVel), b->D(cEquilVel), b->D(cSeaTide),
          b->D(cBayTide), b->D(cTimeAxis), b->D(cPerimeter), b->D(cAmpRatio),
          b->D(cVelocity), b->D(cCrossVel), b->D(cCrossArea), b->D(cPrismCoef),
          b->D(cPrismExp));
  b->Release();
}

}  // namespace

// ---- public ---------------------------------------------------------------

const std::vector<double>& SpecialDoubles() {
  // Inputs refer to entries by index modulo the table size, so adding or removing one changes what
  // stored inputs decode to.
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

// Reads the fields in a fixed order, twelve doubles and then the two ints. Bytes beyond them are
// ignored here, and the first of these is the mode byte.
Scalars Decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  Scalars s{};
  for (int f = 0; f < DoubleFieldCount; ++f) *DoubleField(&s, f) = DecodeDouble(&in);
  s.unitSystem = DecodeInt(&in);
  s.relationSet = DecodeInt(&in);
  return s;
}

// The inverse of Decode for all values but the marker patterns, which come back quietened. No mode
// byte is added.
std::vector<std::uint8_t> Encode(const Scalars& s) {
  std::vector<std::uint8_t> out;
  Scalars copy = s;
  for (int f = 0; f < DoubleFieldCount; ++f) {
    const std::uint64_t u = Bits(*DoubleField(&copy, f));
    // Tag 0 means raw bits to both decoders.
    out.push_back(0);
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
  }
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

void SetSpecial(std::vector<std::uint8_t>* input, int field, std::size_t index) {
  // Pads a short input with zeros, which decode to zero values, so the field's bytes exist before
  // they are set.
  if (input->size() < InputBytes) input->resize(InputBytes, 0);
  // The tag's position: nine bytes for each double before the field and five for each int, so
  // field 12, unitSystem, starts at byte 108. Tag 1 selects the table in both decoders, and the
  // next byte is the index.
  const std::size_t at =
      field < DoubleFieldCount
          ? static_cast<std::size_t>(field) * DoubleFieldBytes
          : DoubleFieldCount * DoubleFieldBytes +
                static_cast<std::size_t>(field - DoubleFieldCount) * IntFieldBytes;
  (*input)[at] = 1;
  (*input)[at + 1] = static_cast<std::uint8_t>(index);
}

void SetFloatMode(std::vector<std::uint8_t>* input, std::uint8_t mode) {
  // Cuts a longer input and pads a shorter one, so the mode byte ends up last.
  input->resize(InputBytes + 1, 0);
  (*input)[InputBytes] = mode;
}

void CheckZefCalib(const std::uint8_t* data, std::size_t size) {
  static const char* const entry = "ZefCalib";
  // Decoded before the mode is set, so the table in SpecialDoubles, if first built here, is
  // computed in the surrounding rounding mode.
  const Scalars s = Decode(data, size);
  const FloatModeScope floatMode(data, size);

  Block first(CalibLayout(), FirstFillBits);
  FillInputs(&first, s, kCalibInputs, kCalibInts);
  CallCalib(&first);
  CheckFrame(entry, first, s, kCalibInputs, kCalibInts);
  // Every output is written on every call.
  for (int r : {kHydRadius, kSeaTide, kBayTide, kTimeAxis, kAmpRatio, kVelocity,
                kEquilVel, kAreaOut}) {
    CheckWritten(entry, first, r, 0, first.regions()[static_cast<std::size_t>(r)].count,
                 FirstFillBits);
  }
  CheckTimeAxis(entry, first, kTimeAxis);
  // The size field is the area for this entry point and the area scale for ZefCalc. Comparing bits
  // demands an exact copy, also of a NaN.
  if (first.CellBits(kAreaOut, 0) != Bits(s.size)) {
    Fail(entry, first.CellBits(kAreaOut, 0), Bits(s.size), "areaOut is not a copy of area");
  }

  Block second(CalibLayout(), SecondFillBits);
  FillInputs(&second, s, kCalibInputs, kCalibInts);
  CallCalib(&second);
  CheckSameAsFirst(entry, first, second);
}

void CheckZefCalc(const std::uint8_t* data, std::size_t size) {
  static const char* const entry = "ZefCalc";
  const Scalars s = Decode(data, size);
  const FloatModeScope floatMode(data, size);

  Block first(CalcLayout(), FirstFillBits);
  FillInputs(&first, s, kCalcInputs, kCalcInts);
  CallCalc(&first);
  CheckFrame(entry, first, s, kCalcInputs, kCalcInts);

  // The written sweep entries are a prefix of the arrays: K = its length.
  std::size_t steps = 0;
  // Counts by sweepArea alone; the loop below then holds peakVel and equilVel to the same length.
  while (steps < static_cast<std::size_t>(M) &&
         first.CellBits(cSweepArea, steps) != FirstFillBits) {
    ++steps;
  }
  // The later checks rely on at least one step, since lastSeries is filled only inside a loop over
  // the steps.
  if (steps == 0) Fail(entry, 0, 0, "no sweep step written");
  for (int r : {cSweepArea, cPeakVel, cEquilVel}) {
    CheckWritten(entry, first, r, 0, steps, FirstFillBits);
    CheckKept(entry, first, r, steps, M, FirstFillBits);
  }

  // The number of steps follows from the peaks: the sweep ends at the first
  // step k >= 2 whose peak is below the stop velocity and not above the
  // previous one, or after the last factor not above the limit. The trial
  // areas are the factors 0.001, 0.101, ... (added in double) times the scale.
  const double stopVelocity =
      s.unitSystem != 0 ? zef::StopVelocitySI : zef::StopVelocityEnglish;
  // Built up by repeated addition, because rounding can make that differ in the last bits from a
  // start plus k times the step. With a scale of 100 the first areas are about 0.1 and 10.1.
  double factor = zef::SweepStart;
  for (std::size_t k = 0; k < steps; ++k) {
    const double area = factor * s.size;
    if (first.CellBits(cSweepArea, k) != Bits(area)) {
      Fail(entry, first.CellBits(cSweepArea, k), Bits(area),
           "sweepArea[%zu] is not the trial area", k);
    }
    // From here on factor belongs to the next step, so the limit test below asks whether another
    // step would have been allowed.
    factor = factor + zef::SweepStep;
    const double v = FromBits(first.CellBits(cPeakVel, k));
    // A NaN peak fails the first comparison and so never stops the sweep. The test k >= 1 also
    // guards the read of the previous peak. Under flush-to-zero a tiny positive difference becomes
    // zero and counts as no rise.
    const bool stops = v < stopVelocity && k >= 1 &&
                       v - FromBits(first.CellBits(cPeakVel, k - 1)) <= 0.0;
    const bool last = k + 1 == steps;
    // Fails if the stop condition held at a step that was not the last, or if the last step
    // neither met it nor had reached the limit. A sweep of one step passes only if the second
    // factor is already above the limit.
    if (stops != last && !(last && factor > zef::SweepLimit)) {
      Fail(entry, first.CellBits(cPeakVel, k), Bits(stopVelocity),
           stops ? "sweep went on after step %zu" : "sweep ended early at step %zu", k + 1);
    }
  }

  // Every peak is the largest sample of the full velocity series at its
  // area, whatever way the sweep finds it: the same double, bit for bit.
  const zef::UnitValues units = zef::UnitConstants(s.unitSystem);
  const zef::InletCase inlet =
      zef::MakeInletCase(s.tideAmp, s.tideAmp2, s.bayArea, s.lossEntry, s.lossExit,
                         s.channelLength, s.manningN, s.perimeter, s.period, units.g);
  double days[N];
  double lastSeries[N];
  double lastHydRadius = 0.0;
  double lastAmpRatio = 0.0;
  zef::FillTimeDays(days);
  for (std::size_t k = 0; k < steps; ++k) {
    const double area = FromBits(first.CellBits(cSweepArea, k));
    // Each pass overwrites the three last values, so after the loop they describe the final step
    // and can be compared in the case without a crossing.
    const double peak = zef::SweepPeakAt(inlet, area, units.frictionConst, days,
                                         &lastHydRadius, &lastAmpRatio, lastSeries);
    if (first.CellBits(cPeakVel, k) != Bits(peak)) {
      Fail(entry, first.CellBits(cPeakVel, k), Bits(peak),
           "peakVel[%zu] is not the peak of the velocity series", k);
    }
  }

  // Crossing: found exactly when the search over the written entries finds
  // one, and then the crossing outputs and the curves at that area are written.
  double crossArea = 0.0;
  double crossVel = 0.0;
  const std::int32_t count = static_cast<std::int32_t>(steps);
  std::vector<double> sweep(steps), peak(steps), equil(steps);
  // Copies what the call wrote, so the search below works on the same entries a caller would see.
  for (std::size_t k = 0; k < steps; ++k) {
    sweep[k] = FromBits(first.CellBits(cSweepArea, k));
    peak[k] = FromBits(first.CellBits(cPeakVel, k));
    equil[k] = FromBits(first.CellBits(cEquilVel, k));
  }
  // Only the lowest bit of the result says whether a crossing was found.
  const bool found = (zef::FindCrossing(sweep.data(), peak.data(), equil.data(),
                                        &crossArea, &crossVel, &count) & 1) != 0;
  CheckWritten(entry, first, cHydRadius, 0, 1, FirstFillBits);
  CheckWritten(entry, first, cVelocity, 0, N, FirstFillBits);
  CheckTimeAxis(entry, first, cTimeAxis);
  if (found) {
    if (first.CellBits(cCrossArea, 0) != Bits(crossArea)) {
      Fail(entry, first.CellBits(cCrossArea, 0), Bits(crossArea),
           "crossArea is not the crossing");
    }
    if (first.CellBits(cCrossVel, 0) != Bits(crossVel)) {
      Fail(entry, first.CellBits(cCrossVel, 0), Bits(crossVel),
           "crossVel is not the crossing");
    }
    CheckWritten(entry, first, cAmpRatio, 0, 1, FirstFillBits);
    CheckWritten(entry, first, cSeaTide, 0, N, FirstFillBits);
    CheckWritten(entry, first, cBayTide, 0, N, FirstFillBits);
  } else {
    // CheckKept is a plain comparison of bits, so it is used here with the sentinel's bits in
    // place of the fill.
    for (int r : {cAmpRatio, cCrossArea, cCrossVel}) {
      CheckKept(entry, first, r, 0, 1, Bits(zef::NoCrossing));
    }
    CheckKept(entry, first, cSeaTide, 0, N, FirstFillBits);
    CheckKept(entry, first, cBayTide, 0, N, FirstFillBits);
    // hydRadius and velocity belong to the last sweep step.
    if (first.CellBits(cHydRadius, 0) != Bits(lastHydRadius)) {
      Fail(entry, first.CellBits(cHydRadius, 0), Bits(lastHydRadius),
           "hydRadius is not the last step's");
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(N); ++j) {
      if (first.CellBits(cVelocity, j) != Bits(lastSeries[j])) {
        Fail(entry, first.CellBits(cVelocity, j), Bits(lastSeries[j]),
             "velocity[%zu] is not the last step's", j);
      }
    }
  }

  // Built from the same scalars and still within the same floating-point mode, so the prior
  // contents of the outputs are the intended difference between the two calls.
  Block second(CalcLayout(), SecondFillBits);
  FillInputs(&second, s, kCalcInputs, kCalcInts);
  CallCalc(&second);
  CheckSameAsFirst(entry, first, second);
}

}  // namespace zefcheck
