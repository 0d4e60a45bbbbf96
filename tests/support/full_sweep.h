// The model's sweep of a case with every step's velocity series formed in
// full (PeakMode::Full), in storage of its own: the reference that ZefCalc,
// with its fast peak, must match in every output, bit for bit.
#ifndef ZEFCALC_TESTS_SUPPORT_FULL_SWEEP_H
#define ZEFCALC_TESTS_SUPPORT_FULL_SWEEP_H

#include "cases.h"
#include "guarded_block.h"
#include "model/constants.h"
#include "model/sweep.h"

namespace zeftest {

struct FullSweep {
  zef::SweepResult result;
  double sweepArea[zef::MaxSweepSteps];
  double peakVel[zef::MaxSweepSteps];
  double equilVel[zef::MaxSweepSteps];
  double velocity[zef::SeriesLength];
  double seaTide[zef::SeriesLength];  // written only with a crossing
  double bayTide[zef::SeriesLength];
};

// The full sweep of `inputs` (areaScale = inputs.size) on the days axis, in
// the caller's floating-point environment.
void RunFullSweep(const CaseInputs& inputs, FullSweep* out);

// The first output of a ZefCalc call on `block` that is not what the full
// sweep gives: the sweep entries and how many were written, the crossing or
// the sentinels, hydRadius, ampRatio, the velocity series, the sea and bay
// series at a crossing (and the caller's contents without one), and the
// time axis in hours.
Violation DifferenceFromFullSweep(const SweepBlock& block, const FullSweep& full);

}  // namespace zeftest

#endif
