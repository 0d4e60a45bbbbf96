// The area sweep's rule: which trial areas it tries and when it stops.
//
// One home for the rule that the library's sweep (sweep.h), the nonlinear
// model's sweep and the study's account of a sweep's end all follow, so that
// none of them holds a copy that could drift.
//
// Trial areas: factor * areaScale, the factor starting at SweepStart and
// growing by SweepStep (added in double: 0.001, 0.101, 0.201, ... drift
// slightly from exact tenths) while it is at most SweepLimit, and at most
// MaxSweepSteps of them (constants.h). With these constants both bounds
// agree: step 200 has the factor LastSweepFactor, about 19.901, and the next
// would be above 20.
//
// Stop rule: after a step, the sweep ends when the step's peak velocity is
// below the stop velocity of the unit system (UnitConstants) and not above
// the previous step's peak: the peak has fallen below it and stopped rising.
// The first step never stops it, and a NaN peak or difference fails the
// comparisons and never does either.
// Units: the caller's (velocities m/s or ft/s, areas m^2 or ft^2).
#ifndef ZEFCALC_MODEL_SWEEP_RULE_H
#define ZEFCALC_MODEL_SWEEP_RULE_H

#include "model/constants.h"

namespace zef {

// SweepGoesOn - whether the sweep makes a step with this factor, after
// `steps` steps.
constexpr bool SweepGoesOn(double factor, int steps) {
  return !(factor > SweepLimit) && steps < MaxSweepSteps;
}

// NextSweepFactor - the factor after `factor`, in double.
constexpr double NextSweepFactor(double factor) { return factor + SweepStep; }

// SweepStops - the stop rule after step `steps` (1-based), given the peak
// velocities of steps 1 .. steps in peaks[0 .. steps - 1] and the stop
// velocity. Reads peaks[steps - 2] only when there are two steps.
constexpr bool SweepStops(const double* peaks, int steps, double stopVelocity) {
  return peaks[steps - 1] < stopVelocity && steps >= 2 &&
         peaks[steps - 1] - peaks[steps - 2] <= 0.0;
}

// SweepFactor - the factor of step `step` (1-based), formed as the sweep
// forms it: SweepStart plus SweepStep, step - 1 times, in double.
constexpr double SweepFactor(int step) {
  double factor = SweepStart;
  for (int k = 1; k < step; ++k) factor = NextSweepFactor(factor);
  return factor;
}

// The factor of the sweep's last possible step, 19.901000297069550.
constexpr double LastSweepFactor = SweepFactor(MaxSweepSteps);
static_assert(SweepGoesOn(LastSweepFactor, MaxSweepSteps - 1) &&
                  !SweepGoesOn(NextSweepFactor(LastSweepFactor), 0),
              "the step limit and the factor limit end the sweep together");

}  // namespace zef

#endif
