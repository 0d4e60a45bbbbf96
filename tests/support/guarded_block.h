// The guarded argument block: every argument of one call of an entry point,
// each cell and array between guard cells, in one allocation, so that a
// test or the fuzz harness sees any write outside the outputs, any change of
// an input, and which outputs the call wrote.
//
// Before a call every output cell holds the block's fill pattern and every
// guard the guard pattern, both signalling NaNs, which no arithmetic
// produces; an output that still holds the fill afterwards was not written.
// Under AddressSanitizer or Valgrind the guards (and the unused half of each
// 32-bit switch's slot) are made inaccessible for the call, so a stray read
// is caught as well as a stray write; under Valgrind the outputs are also
// made undefined, so that a cell written from undefined data is seen.
#ifndef ZEFCALC_TESTS_SUPPORT_GUARDED_BLOCK_H
#define ZEFCALC_TESTS_SUPPORT_GUARDED_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calls.h"
#include "cases.h"

namespace zeftest {

// Fill patterns. Inputs that happen to carry one of them are quietened
// (QuietenPatterns), so no copy of an input can pass for an unwritten cell.
constexpr std::uint64_t GuardBits = 0x7FF40000DEAD6A7DULL;
constexpr std::uint64_t FirstFillBits = 0x7FF200000BADCE11ULL;
constexpr std::uint64_t SecondFillBits = 0xFFF100005EED0002ULL;
double QuietenPatterns(double value);

enum class Kind { InDouble, InInt, Out };

struct Region {
  const char* name;
  Kind kind;
  std::size_t count;   // cells
  int field;           // inputs: the CaseInputs field (0..11 the doubles in
                       // order, 12 unitSystem, 13 relationSet); outputs: -1
  std::size_t offset;  // first cell, set by the block
};

// What a check found; an empty `what` when it holds.
struct Violation {
  std::string what;
  std::uint64_t got = 0;
  std::uint64_t want = 0;
  explicit operator bool() const { return !what.empty(); }
  std::string Describe() const;  // `what` with both bit patterns
};

// The argument positions of ZefCalib and ZefCalc, in the order of their
// parameter lists.
struct SectionArg {
  enum : int {
    TideAmp, TideAmp2, Area, BayArea, LossEntry, LossExit, ChannelLength,
    ManningN, HydRadius, Period, UnitSystem, RelationSet, SeaTide, BayTide,
    TimeAxis, Perimeter, AmpRatio, Velocity, EquilVel, AreaOut, PrismCoef,
    PrismExp
  };
};
struct SweepArg {
  enum : int {
    TideAmp, TideAmp2, AreaScale, BayArea, LossEntry, LossExit, ChannelLength,
    ManningN, HydRadius, Period, UnitSystem, RelationSet, SweepArea, PeakVel,
    EquilVel, SeaTide, BayTide, TimeAxis, Perimeter, AmpRatio, Velocity,
    CrossVel, CrossArea, PrismCoef, PrismExp
  };
};

class GuardedBlock {
 public:
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  ~GuardedBlock();

  const std::vector<Region>& regions() const { return regions_; }
  const CaseInputs& inputs() const { return inputs_; }
  std::uint64_t fillBits() const { return fillBits_; }

  // Cell k of an argument.
  std::uint64_t Bits(int arg, int k = 0) const;
  double Value(int arg, int k = 0) const;
  const double* Array(int arg) const;
  // Cell k of an output no longer holds the fill pattern.
  bool Written(int arg, int k = 0) const { return Bits(arg, k) != fillBits_; }
  // The number of leading cells of an output that were written.
  std::size_t WrittenPrefix(int arg) const;

  // The guards and the padding of the switches' slots intact, every input
  // unchanged.
  Violation CheckFrame() const;
  // Output cells [from, to) were written (and, under Valgrind, defined).
  Violation CheckWritten(int arg, std::size_t from, std::size_t to) const;
  // Output cells [from, to) hold `want` (by default: still the fill).
  Violation CheckKept(int arg, std::size_t from, std::size_t to) const;
  Violation CheckKept(int arg, std::size_t from, std::size_t to,
                      std::uint64_t want) const;
  // The time axis holds hours 0, 0.5, ..., 48.
  Violation CheckHours(int arg) const;
  // `other`, the same call on a block of the other fill, wrote the same
  // cells with the same bits and left the same cells alone.
  Violation CheckSameOutputs(const GuardedBlock& other) const;

 protected:
  GuardedBlock(std::vector<Region> layout, const CaseInputs& inputs,
               std::uint64_t fillBits);
  double* D(int arg);
  std::int32_t* I(int arg);
  // Guards inaccessible (and outputs undefined) for the call, and back.
  void Protect();
  void Release();

 private:
  std::uint64_t CellBits(std::size_t cell) const;
  const Region& region(int arg) const {
    return regions_[static_cast<std::size_t>(arg)];
  }
  void Forbid(std::size_t cell, std::size_t count);
  void ForbidUpperHalf(std::size_t cell);

  std::vector<Region> regions_;
  CaseInputs inputs_;
  std::uint64_t fillBits_;
  std::vector<double> cells_;
  std::vector<bool> undefinedCell_;
  bool protected_ = false;
};

// ZefCalib's 22 arguments.
class SectionBlock : public GuardedBlock {
 public:
  explicit SectionBlock(const CaseInputs& inputs,
                        std::uint64_t fillBits = FirstFillBits);
  void Call(SectionEntry entry = ZefCalib);
};

// ZefCalc's 25 arguments.
class SweepBlock : public GuardedBlock {
 public:
  explicit SweepBlock(const CaseInputs& inputs,
                      std::uint64_t fillBits = FirstFillBits);
  void Call(SweepEntry entry = ZefCalc);
  // The sweep entries written: the leading written cells of sweepArea.
  int Steps() const { return static_cast<int>(WrittenPrefix(SweepArg::SweepArea)); }
};

}  // namespace zeftest

#endif
