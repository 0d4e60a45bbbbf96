// ZefCalc - the area sweep entry point.
#include "zefcalc.h"

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/crossing.h"
#include "model/inlet.h"
#include "model/time_axis.h"

extern "C" ZEFCALC_API void ZEFCALC_CALL ZefCalc(
    double* tideAmp, double* tideAmp2, double* areaScale, double* bayArea,
    double* lossEntry, double* lossExit, double* channelLength,
    double* manningN, double* hydRadius, double* period, int32_t* unitSystem,
    int32_t* relationSet, double* sweepArea, double* peakVel,
    double* equilVel, double* seaTide, double* bayTide, double* timeAxis,
    double* perimeter, double* ampRatio, double* velocity, double* crossVel,
    double* crossArea, double* prismCoef, double* prismExp) {
  using namespace zef;
  const UnitValues units = UnitConstants(*unitSystem);
  const InletCase inlet =
      MakeInletCase(*tideAmp, *tideAmp2, *bayArea, *lossEntry, *lossExit,
                    *channelLength, *manningN, *perimeter, *period, units.g);
  const double scale = *areaScale;
  const double T = *period;
  const int32_t unit = *unitSystem;
  const int32_t relation = *relationSet;
  const double coef = *prismCoef;
  const double expo = *prismExp;

  FillTimeDays(timeAxis);

  // Sweep. Entry k (1-based) of the sweep arrays is index k - 1 here.
  // The steps take their peak without the velocity series; the series of
  // the last step is formed below if no crossing overwrites it.
  double factor = SweepStart;
  int32_t steps = 0;
  double lastArea = 0.0;
  while (!(factor > SweepLimit) && steps < MaxSweepSteps) {
    const double A = factor * scale;
    const double v = SweepPeakOnlyAt(inlet, A, units.frictionConst, timeAxis,
                                     hydRadius, ampRatio);
    lastArea = A;
    sweepArea[steps] = A;
    peakVel[steps] = v;
    equilVel[steps] = EquilibriumVelocity(A, T, unit, relation, coef, expo);
    factor = factor + SweepStep;
    steps = steps + 1;
    // The peak has stopped rising and fallen below the stop velocity; a NaN
    // peak or difference fails the comparisons and never ends the sweep.
    if (v < units.stopVelocity && steps >= 2 &&
        peakVel[steps - 1] - peakVel[steps - 2] <= 0.0) {
      break;
    }
  }

  if ((FindCrossing(sweepArea, peakVel, equilVel, crossArea, crossVel, &steps) &
       1) != 0) {
    const double crossingArea = *crossArea;
    EvaluateInletAt(inlet, crossingArea, timeAxis, hydRadius, ampRatio,
                    velocity, seaTide, bayTide);
  } else {
    // velocity (and hydRadius) of the last sweep step.
    SweepPeakAt(inlet, lastArea, units.frictionConst, timeAxis, hydRadius,
                ampRatio, velocity);
    *ampRatio = NoCrossing;
    *crossArea = NoCrossing;
    *crossVel = NoCrossing;
  }

  FillTimeHours(timeAxis);
}
