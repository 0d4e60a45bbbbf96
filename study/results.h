// The results of a study: one cross-section, one area sweep, and the few
// figures of a sweep that a row of a batch reports.
//
// Units are those of the case's unit system: lengths in m or ft, areas in
// their squares, velocities in m/s or ft/s, times in hours. The series hold
// the two days of the time axis, 0, 0.5, ..., 48 h.
#ifndef ZEFCALC_STUDY_RESULTS_H
#define ZEFCALC_STUDY_RESULTS_H

#include <array>
#include <vector>

#include "study/equilibria.h"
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

// The few figures of a sweep that a batch row reports.
struct SweepSummary {
  int steps = 0;
  bool crossingFound = false;
  double crossArea = ZEFCALC_NO_CROSSING;
  double crossVel = ZEFCALC_NO_CROSSING;
  double ampRatio = ZEFCALC_NO_CROSSING;
};

// Summarize - those figures of a sweep.
SweepSummary Summarize(const SweepResult& result);

}  // namespace zef::study

#endif
