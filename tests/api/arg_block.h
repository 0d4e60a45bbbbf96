// Argument blocks for the entry points, with every output cell and array
// between guard cells, so that a test sees any write outside them.
#ifndef ZEFCALC_TESTS_ARG_BLOCK_H
#define ZEFCALC_TESTS_ARG_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zefcalc.h"

namespace zeftest {

// Holds the inputs and outputs of one call to either entry point and finds stray writes by
// comparing cells, bit for bit, with markers set beforehand. Constructing a Guarded array fills
// every cell; CallSection or CallSweep passes pointers just past the front guards, and the caller
// can then ask GuardsIntact, UntouchedFrom or Steps what changed. An output block used for a
// second call still holds the first call's values unless Fill is run on its members.
constexpr int GuardCells = 8;

// A bit pattern no computation produces: a NaN with a recognisable payload.
inline double Marker(int i) {
  // The low 16 bits carry the cell index, so a marker copied into a neighbouring cell still shows
  // as a change.
  const std::uint64_t bits = 0x7ff4dead00000000ULL | static_cast<std::uint16_t>(i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Markers are NaNs, which compare unequal even to themselves with ==, so only their bytes can
// identify them.
inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// N doubles with guard cells on both sides; every cell starts as a marker.
template <int N>
struct Guarded {
  double cells[static_cast<std::size_t>(GuardCells + N + GuardCells)];
  Guarded() { Fill(); }
  void Fill() {
    for (int i = 0; i < GuardCells + N + GuardCells; ++i) cells[i] = Marker(i);
  }
  double* data() { return cells + GuardCells; }
  const double* data() const { return cells + GuardCells; }
  double& operator[](int i) { return data()[i]; }
  double operator[](int i) const { return data()[i]; }
  // For a Cell (N = 1) the front guards are cells 0 to 7, the output is cell 8 and the back guards
  // are cells 9 to 16.
  bool GuardsIntact() const {
    for (int i = 0; i < GuardCells; ++i) {
      if (!SameBits(cells[i], Marker(i))) return false;
      const int j = GuardCells + N + i;
      if (!SameBits(cells[j], Marker(j))) return false;
    }
    return true;
  }
  // Entries from `from` on still hold the markers they were filled with.
  bool UntouchedFrom(int from) const {
    // Output i lies at cell GuardCells + i, hence the marker's offset; with `from` equal to N the
    // answer is true.
    for (int i = from; i < N; ++i) {
      if (!SameBits(data()[i], Marker(GuardCells + i))) return false;
    }
    return true;
  }
};

using Cell = Guarded<1>;
using Series = Guarded<ZEFCALC_SERIES_LENGTH>;
using SweepArray = Guarded<ZEFCALC_MAX_SWEEP_STEPS>;

// Relation set 0 is built in, so prismCoef and prismExp have no effect until relationSet selects
// the caller's relation.
struct SectionInputs {
  double tideAmp = 0.5, tideAmp2 = 0.05, area = 300, bayArea = 5e6;
  double lossEntry = 0.1, lossExit = 1.0, channelLength = 500, manningN = 0.03;
  double period = 44712, perimeter = 60, prismCoef = 0, prismExp = 1;
  std::int32_t unitSystem = 1, relationSet = 0;
};

struct SectionOutputs {
  Cell hydRadius, ampRatio, equilVel, areaOut;
  Series seaTide, bayTide, timeAxis, velocity;
  bool GuardsIntact() const {
    return hydRadius.GuardsIntact() && ampRatio.GuardsIntact() &&
           equilVel.GuardsIntact() && areaOut.GuardsIntact() &&
           seaTide.GuardsIntact() && bayTide.GuardsIntact() &&
           timeAxis.GuardsIntact() && velocity.GuardsIntact();
  }
};

// `in` is a copy, so the pointers passed on never reach the caller's inputs.
inline void CallSection(SectionInputs in, SectionOutputs& out) {
  ZefCalib(&in.tideAmp, &in.tideAmp2, &in.area, &in.bayArea, &in.lossEntry,
           &in.lossExit, &in.channelLength, &in.manningN, out.hydRadius.data(),
           &in.period, &in.unitSystem, &in.relationSet, out.seaTide.data(),
           out.bayTide.data(), out.timeAxis.data(), &in.perimeter,
           out.ampRatio.data(), out.velocity.data(), out.equilVel.data(),
           out.areaOut.data(), &in.prismCoef, &in.prismExp);
}

// areaScale multiplies the sweep's factors and is not itself an area: the first factor, about
// 0.001, gives a trial area of about 0.1.
struct SweepInputs {
  double tideAmp = 0.5, tideAmp2 = 0.05, areaScale = 100, bayArea = 5e6;
  double lossEntry = 0.1, lossExit = 1.0, channelLength = 500, manningN = 0.03;
  double period = 44712, perimeter = 50, prismCoef = 0, prismExp = 1;
  std::int32_t unitSystem = 1, relationSet = 0;
};

struct SweepOutputs {
  Cell hydRadius, ampRatio, crossVel, crossArea;
  SweepArray sweepArea, peakVel, equilVel;
  Series seaTide, bayTide, timeAxis, velocity;
  bool GuardsIntact() const {
    return hydRadius.GuardsIntact() && ampRatio.GuardsIntact() &&
           crossVel.GuardsIntact() && crossArea.GuardsIntact() &&
           sweepArea.GuardsIntact() && peakVel.GuardsIntact() &&
           equilVel.GuardsIntact() && seaTide.GuardsIntact() &&
           bayTide.GuardsIntact() && timeAxis.GuardsIntact() &&
           velocity.GuardsIntact();
  }
  // Sweep entries written: the leading entries that no longer hold markers.
  int Steps() const {
    int k = 0;
    // The bound is tested first, so a full sweep ends the loop before the back guards are read as
    // entries.
    while (k < ZEFCALC_MAX_SWEEP_STEPS &&
           !SameBits(sweepArea[k], Marker(GuardCells + k)))
      ++k;
    return k;
  }
};

// Inputs and outputs are interleaved and nearly all are pointers to double, so the compiler would
// not notice two of them swapped.
inline void CallSweep(SweepInputs in, SweepOutputs& out) {
  ZefCalc(&in.tideAmp, &in.tideAmp2, &in.areaScale, &in.bayArea, &in.lossEntry,
          &in.lossExit, &in.channelLength, &in.manningN, out.hydRadius.data(),
          &in.period, &in.unitSystem, &in.relationSet, out.sweepArea.data(),
          out.peakVel.data(), out.equilVel.data(), out.seaTide.data(),
          out.bayTide.data(), out.timeAxis.data(), &in.perimeter,
          out.ampRatio.data(), out.velocity.data(), out.crossVel.data(),
          out.crossArea.data(), &in.prismCoef, &in.prismExp);
}

}  // namespace zeftest

#endif
