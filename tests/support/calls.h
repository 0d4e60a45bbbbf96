// Plain calls of the entry points on a case: output storage without guard
// cells, for the tests that compare whole calls (concurrency, allocations)
// and for the benchmarks.
#ifndef ZEFCALC_TESTS_SUPPORT_CALLS_H
#define ZEFCALC_TESTS_SUPPORT_CALLS_H

#include "cases.h"
#include "zefcalc.h"

namespace zeftest {

using SectionEntry = decltype(&ZefCalib);
using SweepEntry = decltype(&ZefCalc);

// Every output cell of ZefCalib, and of ZefCalc, in one record of doubles.
struct SectionCells {
  double hydRadius, ampRatio, equilVel, areaOut;
  double seaTide[ZEFCALC_SERIES_LENGTH], bayTide[ZEFCALC_SERIES_LENGTH],
      timeAxis[ZEFCALC_SERIES_LENGTH], velocity[ZEFCALC_SERIES_LENGTH];
};
struct SweepCells {
  double hydRadius, ampRatio, crossVel, crossArea;
  double sweepArea[ZEFCALC_MAX_SWEEP_STEPS], peakVel[ZEFCALC_MAX_SWEEP_STEPS],
      equilVel[ZEFCALC_MAX_SWEEP_STEPS];
  double seaTide[ZEFCALC_SERIES_LENGTH], bayTide[ZEFCALC_SERIES_LENGTH],
      timeAxis[ZEFCALC_SERIES_LENGTH], velocity[ZEFCALC_SERIES_LENGTH];
};

// Sets every cell of an output record to `value`, so that the cells a call
// leaves alone compare equal between calls too.
template <typename Cells>
void FillCells(Cells* out, double value) {
  double* cells = reinterpret_cast<double*>(out);
  for (std::size_t i = 0; i < sizeof(Cells) / sizeof(double); ++i) cells[i] = value;
}

// The entry point (ZefCalib or ZefCalc, or another function of the same
// signature) on the addresses of `in` and `out`. The inputs are only read;
// they are passed by reference so that several calls can share them.
void CallSection(CaseInputs& in, SectionCells& out, SectionEntry entry = ZefCalib);
void CallSweep(CaseInputs& in, SweepCells& out, SweepEntry entry = ZefCalc);

}  // namespace zeftest

#endif
