/* A C host that has only the public header and the shared library. */
#include <math.h>
#include <stdio.h>

#include "zefcalc.h"

/* Calls both entry points from plain C with ordinary local variables and compares a few results
   with known figures. The ZefCalib results are checked before ZefCalc runs, because the second
   call reuses the same output variables. */
enum { N = ZEFCALC_SERIES_LENGTH, M = ZEFCALC_MAX_SWEEP_STEPS };

/* Returns 1 on failure, so that main can add up the results and still run the later checks. */
static int check(int ok, const char *what) {
  if (!ok) fprintf(stderr, "c_host_test: %s\n", what);
  return ok ? 0 : 1;
}

int main(void) {
  double tideAmp = 0.5, tideAmp2 = 0.05, area = 300, bayArea = 5e6;
  double lossEntry = 0.1, lossExit = 1.0, channelLength = 500, manningN = 0.03;
  double period = 44712, perimeter = 60, prismCoef = 0, prismExp = 1;
  int32_t unitSystem = 1, relationSet = 0;
  double hydRadius, ampRatio, equil, areaOut, crossVel, crossArea;
  /* Enum constants keep these arrays fixed in size; a const int would make them variable-length in
     C. */
  double seaTide[N], bayTide[N], timeAxis[N], velocity[N];
  double sweepArea[M], peakVel[M], equilVel[M];
  int failures = 0;

  ZefCalib(&tideAmp, &tideAmp2, &area, &bayArea, &lossEntry, &lossExit,
           &channelLength, &manningN, &hydRadius, &period, &unitSystem,
           &relationSet, seaTide, bayTide, timeAxis, &perimeter, &ampRatio,
           velocity, &equil, &areaOut, &prismCoef, &prismExp);
  /* Exact comparison works here: 300 / 60 is exactly 5. */
  failures += check(hydRadius == 5.0 && areaOut == 300.0, "ZefCalib echo");
  failures += check(fabs(ampRatio - 0.986) < 5e-4, "ZefCalib ampRatio");
  failures += check(timeAxis[96] == 48.0, "ZefCalib time axis");

  /* From here `area` is the sweep's scale factor, no longer a cross-section. */
  area = 100;
  perimeter = 50;
  ZefCalc(&tideAmp, &tideAmp2, &area, &bayArea, &lossEntry, &lossExit,
          &channelLength, &manningN, &hydRadius, &period, &unitSystem,
          &relationSet, sweepArea, peakVel, equilVel, seaTide, bayTide,
          timeAxis, &perimeter, &ampRatio, velocity, &crossVel, &crossArea,
          &prismCoef, &prismExp);
  failures += check(fabs(crossArea - 270.0) < 0.5, "ZefCalc crossArea");
  failures += check(fabs(crossVel - 1.08) < 5e-3, "ZefCalc crossVel");
  return failures == 0 ? 0 : 1;
}
