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
  InletCase inlet;
  inlet.tideAmp = *tideAmp;
  inlet.tideAmp2 = *tideAmp2;
  inlet.bayArea = *bayArea;
  inlet.lossEntry = *lossEntry;
  inlet.lossExit = *lossExit;
  inlet.channelLength = *channelLength;
  inlet.manningN = *manningN;
  inlet.perimeter = *perimeter;
  inlet.g = UnitConstants(*unitSystem).g;
  InletFrequencies(*period, &inlet.omega, &inlet.omegaDays);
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
