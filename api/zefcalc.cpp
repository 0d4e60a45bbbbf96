// ZefCalc - the area sweep entry point: the caller's cells in, the model's
// sweep (model/sweep.h) with the fast peak, the caller's cells out.
#include "zefcalc.h"

#include "api/inlet_arguments.h"
#include "model/sweep.h"
#include "model/time_axis.h"

// Takes the inputs into locals before it writes any output, runs the sweep straight into the
// caller's arrays, and uses the caller's time axis twice: in days while the sweep reads it, in
// hours on return.
extern "C" ZEFCALC_API void ZEFCALC_CALL ZefCalc(
    double* tideAmp, double* tideAmp2, double* areaScale, double* bayArea,
    double* lossEntry, double* lossExit, double* channelLength,
    double* manningN, double* hydRadius, double* period, int32_t* unitSystem,
    int32_t* relationSet, double* sweepArea, double* peakVel,
    double* equilVel, double* seaTide, double* bayTide, double* timeAxis,
    double* perimeter, double* ampRatio, double* velocity, double* crossVel,
    double* crossArea, double* prismCoef, double* prismExp) {
  using namespace zef;
  const InletCase inlet =
      ReadInletCase(tideAmp, tideAmp2, bayArea, lossEntry, lossExit,
                    channelLength, manningN, perimeter, period, unitSystem,
                    relationSet, prismCoef, prismExp);
  const double scale = *areaScale;

  FillTimeDays(timeAxis);
  // The braced pointers follow the order of Sweep's output structs, not the parameter list:
  // velocity comes before the tides. All are double*, so a swap would still compile.
  const SweepResult result =
      Sweep(inlet, scale, timeAxis, PeakMode::Fast,
            {sweepArea, peakVel, equilVel}, {velocity, seaTide, bayTide});
  *hydRadius = result.hydRadius;
  *ampRatio = result.ampRatio;
  *crossArea = result.crossArea;
  *crossVel = result.crossVel;
  // Must come after Sweep, which is given the axis in days.
  FillTimeHours(timeAxis);
}
