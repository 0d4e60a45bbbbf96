// The area sweep with every step evaluated in full, as the straightforward
// implementation does it: each step forms the whole velocity series and takes
// its peak with SeriesPeak. The entry point's faster sweep must give the same
// bits in every output; the tests compare the two and the benchmarks time it.
#ifndef ZEFCALC_TESTS_SPEED_REFERENCE_SWEEP_H
#define ZEFCALC_TESTS_SPEED_REFERENCE_SWEEP_H

#include <cstdint>

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/crossing.h"
#include "model/inlet.h"
#include "model/time_axis.h"

namespace zeftest {

// Same arguments, same order and same outputs as ZefCalc.
inline void ReferenceZefCalc(
    double* tideAmp, double* tideAmp2, double* areaScale, double* bayArea,
    double* lossEntry, double* lossExit, double* channelLength,
    double* manningN, double* hydRadius, double* period,
    std::int32_t* unitSystem, std::int32_t* relationSet, double* sweepArea,
    double* peakVel, double* equilVel, double* seaTide, double* bayTide,
    double* timeAxis, double* perimeter, double* ampRatio, double* velocity,
    double* crossVel, double* crossArea, double* prismCoef, double* prismExp) {
  using namespace zef;
  const UnitValues units = UnitConstants(*unitSystem);
  const InletCase inlet =
      MakeInletCase(*tideAmp, *tideAmp2, *bayArea, *lossEntry, *lossExit,
                    *channelLength, *manningN, *perimeter, *period, units.g);
  FillTimeDays(timeAxis);
  double factor = SweepStart;
  std::int32_t steps = 0;
  while (!(factor > SweepLimit) && steps < MaxSweepSteps) {
    const double A = factor * *areaScale;
    const double v = SweepPeakAt(inlet, A, units.frictionConst, timeAxis,
                                 hydRadius, ampRatio, velocity);
    sweepArea[steps] = A;
    peakVel[steps] = v;
    equilVel[steps] = EquilibriumVelocity(A, *period, *unitSystem,
                                          *relationSet, *prismCoef, *prismExp);
    factor = factor + SweepStep;
    steps = steps + 1;
    if (v < units.stopVelocity && steps >= 2 &&
        peakVel[steps - 1] - peakVel[steps - 2] <= 0.0) {
      break;
    }
  }
  if ((FindCrossing(sweepArea, peakVel, equilVel, crossArea, crossVel,
                    &steps) & 1) != 0) {
    const double crossingArea = *crossArea;
    EvaluateInletAt(inlet, crossingArea, timeAxis, hydRadius, ampRatio,
                    velocity, seaTide, bayTide);
  } else {
    *ampRatio = NoCrossing;
    *crossArea = NoCrossing;
    *crossVel = NoCrossing;
  }
  FillTimeHours(timeAxis);
}

}  // namespace zeftest

#endif
