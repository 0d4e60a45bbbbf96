// ZefCalib - the single-section entry point: the caller's cells in, the
// model's section evaluation (model/section.h), the caller's cells out.
#include "zefcalc.h"

#include "api/inlet_arguments.h"
#include "model/area_prism.h"
#include "model/section.h"
#include "model/time_axis.h"

// Evaluates one cross-section: the inputs go into locals, the series are formed on a time axis in
// days, the scalar results are stored, and the axis is then rewritten in hours for the caller.
extern "C" ZEFCALC_API void ZEFCALC_CALL ZefCalib(
    double* tideAmp, double* tideAmp2, double* area, double* bayArea,
    double* lossEntry, double* lossExit, double* channelLength,
    double* manningN, double* hydRadius, double* period, int32_t* unitSystem,
    int32_t* relationSet, double* seaTide, double* bayTide, double* timeAxis,
    double* perimeter, double* ampRatio, double* velocity, double* equilVel,
    double* areaOut, double* prismCoef, double* prismExp) {
  using namespace zef;
  const InletCase inlet =
      ReadInletCase(tideAmp, tideAmp2, bayArea, lossEntry, lossExit,
                    channelLength, manningN, perimeter, period, unitSystem,
                    relationSet, prismCoef, prismExp);
  // Held in a local so that the response, the equilibrium velocity and the copy in areaOut share
  // one value, even if an output cell overlaps the area cell.
  const double A = *area;

  FillTimeDays(timeAxis);
  const TideResponse response =
      EvaluateSection(inlet, A, timeAxis, {velocity, seaTide, bayTide});
  *hydRadius = response.hydRadius;
  *ampRatio = response.ampRatio;
  *areaOut = A;
  *equilVel = EquilibriumVelocity(A, inlet.period, inlet.relation);
  FillTimeHours(timeAxis);
}
