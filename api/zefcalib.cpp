// ZefCalib - the single-section entry point.
#include "zefcalc.h"

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/inlet.h"
#include "model/time_axis.h"

extern "C" ZEFCALC_API void ZEFCALC_CALL ZefCalib(
    double* tideAmp, double* tideAmp2, double* area, double* bayArea,
    double* lossEntry, double* lossExit, double* channelLength,
    double* manningN, double* hydRadius, double* period, int32_t* unitSystem,
    int32_t* relationSet, double* seaTide, double* bayTide, double* timeAxis,
    double* perimeter, double* ampRatio, double* velocity, double* equilVel,
    double* areaOut, double* prismCoef, double* prismExp) {
  using namespace zef;
  const double g = UnitConstants(*unitSystem).g;
  const InletCase inlet =
      MakeInletCase(*tideAmp, *tideAmp2, *bayArea, *lossEntry, *lossExit,
                    *channelLength, *manningN, *perimeter, *period, g);
  const double A = *area;

  FillTimeDays(timeAxis);
  EvaluateInletAt(inlet, A, timeAxis, hydRadius, ampRatio, velocity, seaTide,
                  bayTide);
  const double ve = EquilibriumVelocity(A, *period, *unitSystem, *relationSet,
                                        *prismCoef, *prismExp);
  *areaOut = A;
  *equilVel = ve;
  FillTimeHours(timeAxis);
}
