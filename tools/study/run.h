// Running one case through the library's public entry points.
//
// RunSection calls ZefCalib, RunSweep calls ZefCalc, with the inputs of a
// CaseInputs record (check it first with CheckCase: the library checks
// nothing). The sweep's step count, which the library does not return, is
// counted from the sweep arrays after pre-filling them with a sentinel, and
// the sweep result carries every equilibrium of the diagram.
#ifndef ZEFCALC_TOOLS_STUDY_RUN_H
#define ZEFCALC_TOOLS_STUDY_RUN_H

#include <array>
#include <vector>

#include "tools/study/case_check.h"
#include "tools/study/equilibria.h"
#include "zefcalc.h"

namespace zef::study {

using Series = std::array<double, ZEFCALC_SERIES_LENGTH>;
using SweepArray = std::array<double, ZEFCALC_MAX_SWEEP_STEPS>;

struct SectionResult {
  double hydRadius = 0.0;
  double ampRatio = 0.0;
  double equilVel = 0.0;
  double areaOut = 0.0;
  Series timeAxis{};  // hours 0, 0.5, ..., 48
  Series seaTide{};
  Series bayTide{};
  Series velocity{};
};

struct SweepResult {
  int steps = 0;  // entries written to the sweep arrays, 1 ... 200
  SweepArray sweepArea{};
  SweepArray peakVel{};
  SweepArray equilVel{};
  bool crossingFound = false;
  double crossArea = ZEFCALC_NO_CROSSING;  // -9999 when not found
  double crossVel = ZEFCALC_NO_CROSSING;
  double ampRatio = ZEFCALC_NO_CROSSING;
  double hydRadius = 0.0;  // at the crossing; at the last step when not found
  Series timeAxis{};       // hours 0, 0.5, ..., 48
  Series velocity{};       // at the crossing; at the last step when not found
  Series seaTide{};        // at the crossing; zeros when not found
  Series bayTide{};        // at the crossing; zeros when not found
  std::vector<Equilibrium> equilibria;  // increasing area; last = crossing
};

SectionResult RunSection(const CaseInputs& inputs);
SweepResult RunSweep(const CaseInputs& inputs);

// The few figures of a sweep that a batch row reports.
struct SweepSummary {
  int steps = 0;
  bool crossingFound = false;
  double crossArea = ZEFCALC_NO_CROSSING;
  double crossVel = ZEFCALC_NO_CROSSING;
  double ampRatio = ZEFCALC_NO_CROSSING;
};

// RunSweepSummary - the sweep without the equilibria list and the copies of
// the series (what the batch engine needs).
SweepSummary RunSweepSummary(const CaseInputs& inputs);

}  // namespace zef::study

#endif
