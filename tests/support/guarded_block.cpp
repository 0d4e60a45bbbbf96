/*
 * Builds an argument block as one vector of doubles, passes pointers into it to an entry point,
 * and afterwards judges the call by the bits left behind. A layout lists the regions in parameter
 * order; the constructor gives them offsets and fills the cells. Call runs Protect, the entry
 * point and Release in that order, and the checks belong after Release, when the guards can be
 * read again. They compare bit patterns because the fill and guard patterns are NaNs, and a NaN
 * compares unequal even to itself.
 */
#include "guarded_block.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

// Guard cells are made inaccessible under AddressSanitizer or Valgrind.
#if defined(__SANITIZE_ADDRESS__)
#define ZEFTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested above.
#define ZEFTEST_ASAN 1
#endif
#endif

#if defined(ZEFTEST_ASAN)
#include <sanitizer/asan_interface.h>
#elif defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
// Set when the header is installed, whether or not the program runs under Valgrind; outside it the
// client requests have no effect.
#define ZEFTEST_VALGRIND 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#include <valgrind/memcheck.h>
#pragma GCC diagnostic pop
#endif
#endif

namespace zeftest {

namespace {

// A write up to four cells past either end of a region lands in a guard, not in the neighbouring
// argument.
constexpr std::size_t GuardCells = 4;
constexpr std::size_t N = ZEFCALC_SERIES_LENGTH;
constexpr std::size_t M = ZEFCALC_MAX_SWEEP_STEPS;
constexpr int IntFields = 12;  // unitSystem, then relationSet

std::uint64_t BitsOf(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

double FromBits(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// The order of this list defines the field numbers used by In in the two layouts, so both must
// change together. The field must be 0 to 11.
double DoubleField(const CaseInputs& c, int field) {
  const double fields[IntFields] = {c.tideAmp,   c.tideAmp2,      c.size,
                                    c.bayArea,   c.lossEntry,     c.lossExit,
                                    c.channelLength, c.manningN,  c.period,
                                    c.perimeter, c.prismCoef,     c.prismExp};
  return fields[field];
}

// Field 12 gives unitSystem; any other number gives relationSet, so callers pass 12 or 13.
std::int32_t IntField(const CaseInputs& c, int field) {
  return field == IntFields ? c.unitSystem : c.relationSet;
}

// The slot of a switch: its 32 bits, then the upper half of a guard cell.
std::uint64_t IntSlotBits(std::int32_t value) {
  // The low half matches the slot's first four bytes on a little-endian machine. A switch of 1
  // gives 0x7FF4000000000001. Going through an unsigned type keeps a negative value from
  // sign-extending into the guard half.
  std::uint32_t low;
  std::memcpy(&low, &value, sizeof low);
  return (GuardBits & 0xFFFFFFFF00000000ULL) | low;
}

Violation Found(std::string what, std::uint64_t got, std::uint64_t want) {
  return {std::move(what), got, want};
}

std::string Cell(const char* name, std::size_t k) {
  return std::string(name) + "[" + std::to_string(k) + "]";
}

// The field number alone decides whether the slot is a double or a switch. The offset stays 0
// until the block's constructor sets it.
Region In(const char* name, int field) {
  return {name, field < IntFields ? Kind::InDouble : Kind::InInt, 1, field, 0};
}
Region Out(const char* name, std::size_t count) { return {name, Kind::Out, count, -1, 0}; }

// The entries must follow the order of SectionArg, since region() uses an argument's position as
// its index here. The numbers given to In are CaseInputs fields, not positions: period is argument
// 9 but field 8.
std::vector<Region> SectionLayout() {
  return {In("tideAmp", 0),     In("tideAmp2", 1),      In("area", 2),
          In("bayArea", 3),     In("lossEntry", 4),     In("lossExit", 5),
          In("channelLength", 6), In("manningN", 7),    Out("hydRadius", 1),
          In("period", 8),      In("unitSystem", 12),   In("relationSet", 13),
          Out("seaTide", N),    Out("bayTide", N),      Out("timeAxis", N),
          In("perimeter", 9),   Out("ampRatio", 1),     Out("velocity", N),
          Out("equilVel", 1),   Out("areaOut", 1),      In("prismCoef", 10),
          In("prismExp", 11)};
}

// Follows the order of SweepArg in the same way. Field 2, the case's size, serves as areaScale
// here, and equilVel has M cells where the section layout has one.
std::vector<Region> SweepLayout() {
  return {In("tideAmp", 0),     In("tideAmp2", 1),      In("areaScale", 2),
          In("bayArea", 3),     In("lossEntry", 4),     In("lossExit", 5),
          In("channelLength", 6), In("manningN", 7),    Out("hydRadius", 1),
          In("period", 8),      In("unitSystem", 12),   In("relationSet", 13),
          Out("sweepArea", M),  Out("peakVel", M),      Out("equilVel", M),
          Out("seaTide", N),    Out("bayTide", N),      Out("timeAxis", N),
          In("perimeter", 9),   Out("ampRatio", 1),     Out("velocity", N),
          Out("crossVel", 1),   Out("crossArea", 1),    In("prismCoef", 10),
          In("prismExp", 11)};
}

}  // namespace

double QuietenPatterns(double value) {
  const std::uint64_t bits = BitsOf(value);
  if (bits == GuardBits || bits == FirstFillBits || bits == SecondFillBits) {
    // Sets the quiet bit, the top bit of the mantissa, so the value stays a NaN but no longer
    // equals a pattern: GuardBits becomes 0x7FFC0000DEAD6A7D.
    return FromBits(bits | 0x0008000000000000ULL);
  }
  return value;
}

std::string Violation::Describe() const {
  char bits[128];
  // The longest text is 108 characters, with 24 for each %.17g, so the buffer holds it whole.
  std::snprintf(bits, sizeof bits,
                " (got 0x%016" PRIx64 " = %.17g, expected 0x%016" PRIx64 " = %.17g)",
                got, FromBits(got), want, FromBits(want));
  return what + bits;
}

GuardedBlock::GuardedBlock(std::vector<Region> layout, const CaseInputs& inputs,
                           std::uint64_t fillBits)
    : regions_(std::move(layout)), inputs_(inputs), fillBits_(fillBits) {
  // Leaves guards before the first region and after each one. With one-cell regions the offsets
  // run 4, 9, 14; the final value is the block's size, trailing guards included.
  std::size_t at = GuardCells;
  for (Region& r : regions_) {
    r.offset = at;
    at += r.count + GuardCells;
  }
  cells_.assign(at, FromBits(GuardBits));
  for (const Region& r : regions_) {
    switch (r.kind) {
      case Kind::Out:
        for (std::size_t k = 0; k < r.count; ++k) cells_[r.offset + k] = FromBits(fillBits);
        break;
      case Kind::InDouble:
        cells_[r.offset] = DoubleField(inputs, r.field);
        break;
      case Kind::InInt: {
        const std::int32_t value = IntField(inputs, r.field);
        // Copies four bytes only, so the upper half of the slot keeps its guard bits, as
        // IntSlotBits expects.
        std::memcpy(&cells_[r.offset], &value, sizeof value);
        break;
      }
    }
  }
}

// Lifts the protection before the vector frees its memory, should a call have been left without
// reaching its own Release.
GuardedBlock::~GuardedBlock() { Release(); }

double* GuardedBlock::D(int arg) { return &cells_[region(arg).offset]; }

std::int32_t* GuardedBlock::I(int arg) {
  // An int32 cell is the first half of its slot, the rest a guard.
  // cppcheck-suppress invalidPointerCast
  return reinterpret_cast<std::int32_t*>(D(arg));
}

std::uint64_t GuardedBlock::CellBits(std::size_t cell) const { return BitsOf(cells_[cell]); }

// The caller keeps k below the region's count; k equal to the count would read the guard after it.
std::uint64_t GuardedBlock::Bits(int arg, int k) const {
  return CellBits(region(arg).offset + static_cast<std::size_t>(k));
}

double GuardedBlock::Value(int arg, int k) const {
  return cells_[region(arg).offset + static_cast<std::size_t>(k)];
}

const double* GuardedBlock::Array(int arg) const { return &cells_[region(arg).offset]; }

// Stops at the first cell that still holds the fill, so a gap hides what follows: with cells 0, 1
// and 3 written the result is 2. A fully written region gives its count.
std::size_t GuardedBlock::WrittenPrefix(int arg) const {
  std::size_t k = 0;
  while (k < region(arg).count && CellBits(region(arg).offset + k) != fillBits_) ++k;
  return k;
}

void GuardedBlock::Forbid(std::size_t cell, std::size_t count) {
  (void)cell;
  (void)count;
#if defined(ZEFTEST_ASAN)
  ASAN_POISON_MEMORY_REGION(&cells_[cell], count * sizeof(double));
#elif defined(ZEFTEST_VALGRIND)
  VALGRIND_MAKE_MEM_NOACCESS(&cells_[cell], count * sizeof(double));
#endif
}

// AddressSanitizer can mark the tail of an aligned eight-byte unit inaccessible while its first
// bytes stay usable, so the switch itself can still be read.
void GuardedBlock::ForbidUpperHalf(std::size_t cell) {
  unsigned char* upper = reinterpret_cast<unsigned char*>(&cells_[cell]) + 4;
  (void)upper;
#if defined(ZEFTEST_ASAN)
  ASAN_POISON_MEMORY_REGION(upper, 4);
#elif defined(ZEFTEST_VALGRIND)
  VALGRIND_MAKE_MEM_NOACCESS(upper, 4);
#endif
}

void GuardedBlock::Protect() {
  std::size_t at = 0;
  for (const Region& r : regions_) {
    // at is the end of the previous region, so this covers exactly the guards between the two.
    Forbid(at, r.offset - at);
    if (r.kind == Kind::InInt) ForbidUpperHalf(r.offset);
#if defined(ZEFTEST_VALGRIND)
    if (r.kind == Kind::Out) {
      // Changes Valgrind's record of the cells, not their contents, so the fill is still there for
      // the checks to find.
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
void GuardedBlock::Release() {
  // Makes a second Release harmless, as when the destructor follows a finished Call.
  if (!protected_) return;
#if defined(ZEFTEST_VALGRIND)
  if (RUNNING_ON_VALGRIND) {
    // Outside Valgrind this vector stays empty, and CheckWritten then skips its test for undefined
    // cells.
    undefinedCell_.assign(cells_.size(), false);
    for (const Region& r : regions_) {
      if (r.kind != Kind::Out) continue;
      std::vector<unsigned char> vbits(r.count * sizeof(double));
      // The validity bits must be read before the block is marked defined below, which erases
      // them. A result other than 1 means they could not be read, and the region's cells then stay
      // unmarked.
      if (VALGRIND_GET_VBITS(&cells_[r.offset], vbits.data(), vbits.size()) != 1) {
        continue;
      }
      for (std::size_t k = 0; k < r.count; ++k) {
        for (std::size_t b = 0; b < sizeof(double); ++b) {
          // One undefined bit marks the whole cell. Cells the call left alone are marked too,
          // since Protect made them undefined.
          if (vbits[k * sizeof(double) + b] != 0) undefinedCell_[r.offset + k] = true;
        }
      }
    }
  }
  VALGRIND_MAKE_MEM_DEFINED(cells_.data(), cells_.size() * sizeof(double));
#endif
#if defined(ZEFTEST_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(cells_.data(), cells_.size() * sizeof(double));
#endif
  protected_ = false;
}

// Walks the block in address order, guards first and then the region after them, and returns the
// first mismatch. Inputs are compared with the block's own copy of the case, which the entry point
// gets no pointer to.
Violation GuardedBlock::CheckFrame() const {
  std::size_t at = 0;
  for (const Region& r : regions_) {
    for (std::size_t c = at; c < r.offset; ++c) {
      if (CellBits(c) != GuardBits) {
        return Found("guard cell " + std::to_string(c - at) + " before " + r.name +
                         " overwritten",
                     CellBits(c), GuardBits);
      }
    }
    at = r.offset + r.count;
    if (r.kind == Kind::InDouble) {
      const std::uint64_t want = BitsOf(DoubleField(inputs_, r.field));
      if (CellBits(r.offset) != want) {
        return Found(std::string("input ") + r.name + " changed", CellBits(r.offset), want);
      }
    } else if (r.kind == Kind::InInt) {
      // One comparison covers both the switch and the guard half beside it.
      const std::uint64_t want = IntSlotBits(IntField(inputs_, r.field));
      if (CellBits(r.offset) != want) {
        return Found(std::string("input ") + r.name + " or its padding changed",
                     CellBits(r.offset), want);
      }
    }
  }
  for (std::size_t c = at; c < cells_.size(); ++c) {
    if (CellBits(c) != GuardBits) {
      return Found("trailing guard cell " + std::to_string(c - at) + " overwritten",
                   CellBits(c), GuardBits);
    }
  }
  return {};
}

Violation GuardedBlock::CheckWritten(int arg, std::size_t from, std::size_t to) const {
  const Region& r = region(arg);
  for (std::size_t k = from; k < to; ++k) {
    const std::uint64_t bits = CellBits(r.offset + k);
    // Tested before the undefined mark, because under Valgrind an untouched cell carries that mark
    // as well and would otherwise be reported as undefined.
    if (bits == fillBits_) return Found(Cell(r.name, k) + " was not written", fillBits_, 0);
    // The size test covers the empty vector of a run without Valgrind.
    if (r.offset + k < undefinedCell_.size() && undefinedCell_[r.offset + k]) {
      return Found(Cell(r.name, k) + " holds an undefined value", bits, 0);
    }
  }
  return {};
}

Violation GuardedBlock::CheckKept(int arg, std::size_t from, std::size_t to) const {
  return CheckKept(arg, from, to, fillBits_);
}

Violation GuardedBlock::CheckKept(int arg, std::size_t from, std::size_t to,
                                  std::uint64_t want) const {
  const Region& r = region(arg);
  for (std::size_t k = from; k < to; ++k) {
    const std::uint64_t bits = CellBits(r.offset + k);
    if (bits != want) {
      // The wording follows want: the block's own fill means the cell should be untouched, any
      // other pattern is reported as a sentinel the call should have written.
      return Found(Cell(r.name, k) + " should hold " +
                       (want == fillBits_ ? "the caller's contents" : "the sentinel"),
                   bits, want);
    }
  }
  return {};
}

// The region must have at least ZEFCALC_SERIES_LENGTH cells. Multiplying these small integers by
// 0.5 is exact, so the expected bits do not depend on the rounding mode: cell 3 must be 1.5.
Violation GuardedBlock::CheckHours(int arg) const {
  const Region& r = region(arg);
  for (int j = 0; j < ZEFCALC_SERIES_LENGTH; ++j) {
    // From a signed integer: an unsigned one may be converted by a sequence
    // that gives -0 for 0 when the caller rounds downward.
    const std::uint64_t want = BitsOf(static_cast<double>(j) * 0.5);
    const auto k = static_cast<std::size_t>(j);
    const std::uint64_t bits = CellBits(r.offset + k);
    if (bits != want) return Found(Cell(r.name, k) + " is not hours", bits, want);
  }
  return {};
}

// Uses this block's offsets to read the other one, so both must have the same layout.
Violation GuardedBlock::CheckSameOutputs(const GuardedBlock& other) const {
  for (std::size_t ri = 0; ri < regions_.size(); ++ri) {
    const Region& r = regions_[ri];
    if (r.kind != Kind::Out) continue;
    for (std::size_t k = 0; k < r.count; ++k) {
      const std::uint64_t mine = CellBits(r.offset + k);
      // An untouched cell holds a different pattern in each block, so this block's fill is
      // translated into the other's. A cell written in just one of the two calls therefore shows
      // up as a difference.
      const std::uint64_t want = mine == fillBits_ ? other.fillBits_ : mine;
      const std::uint64_t theirs = other.CellBits(r.offset + k);
      if (theirs != want) {
        return Found(Cell(r.name, k) + " differs between two identical calls", theirs, want);
      }
    }
  }
  return {};
}

SectionBlock::SectionBlock(const CaseInputs& inputs, std::uint64_t fillBits)
    : GuardedBlock(SectionLayout(), inputs, fillBits) {}

void SectionBlock::Call(SectionEntry entry) {
  using A = SectionArg;
  // Protect does not renew the fill, so a second Call on the same block would still show the first
  // call's outputs as written; use a new block for each call whose writes are to be checked.
  Protect();
  entry(D(A::TideAmp), D(A::TideAmp2), D(A::Area), D(A::BayArea), D(A::LossEntry),
        D(A::LossExit), D(A::ChannelLength), D(A::ManningN), D(A::HydRadius),
        D(A::Period), I(A::UnitSystem), I(A::RelationSet), D(A::SeaTide),
        D(A::BayTide), D(A::TimeAxis), D(A::Perimeter), D(A::AmpRatio),
        D(A::Velocity), D(A::EquilVel), D(A::AreaOut), D(A::PrismCoef),
        D(A::PrismExp));
  Release();
}

SweepBlock::SweepBlock(const CaseInputs& inputs, std::uint64_t fillBits)
    : GuardedBlock(SweepLayout(), inputs, fillBits) {}

void SweepBlock::Call(SweepEntry entry) {
  using A = SweepArg;
  Protect();
  entry(D(A::TideAmp), D(A::TideAmp2), D(A::AreaScale), D(A::BayArea),
        D(A::LossEntry), D(A::LossExit), D(A::ChannelLength), D(A::ManningN),
        D(A::HydRadius), D(A::Period), I(A::UnitSystem), I(A::RelationSet),
        D(A::SweepArea), D(A::PeakVel), D(A::EquilVel), D(A::SeaTide),
        D(A::BayTide), D(A::TimeAxis), D(A::Perimeter), D(A::AmpRatio),
        D(A::Velocity), D(A::CrossVel), D(A::CrossArea), D(A::PrismCoef),
        D(A::PrismExp));
  Release();
}

}  // namespace zeftest
