/*
 * Calls both entry points of the installed library from C on the typical SI
 * section and inlet, and checks the results and the version macros.
 * Built with EXPECTED_VERSION defined to the version the package reports;
 * without it only the macros' own agreement is checked.
 */
#include <stdio.h>
#include <string.h>

#include <zefcalc.h>

enum { N = ZEFCALC_SERIES_LENGTH, M = ZEFCALC_MAX_SWEEP_STEPS };

/* The typical inlet's results, held in double objects: a compiler that
 * evaluates in extended precision (x87) would compare bare literals wider. */
static const double wantCrossArea = 269.96729088511967;
static const double wantCrossVel = 1.0792223801512422;
static const double wantAmpRatio = 0.97697591891114532;
static const double wantHydRadius = 5.3993458177023932;

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "consumer-pkgconfig: %s\n", what);
    ++failures;
  }
}

int main(void) {
  double tideAmp = 0.5, tideAmp2 = 0.05, area = 300, bayArea = 5e6;
  double lossEntry = 0.1, lossExit = 1.0, channelLength = 500, manningN = 0.03;
  double period = 44712, perimeter = 60, prismCoef = 0, prismExp = 1;
  int32_t unitSystem = 1, relationSet = 0;
  double hydRadius, ampRatio, equil, areaOut, crossVel, crossArea;
  double seaTide[N], bayTide[N], timeAxis[N], velocity[N];
  double sweepArea[M], peakVel[M], equilVel[M];
  char joined[32];
  int k, steps = 0;

#ifdef EXPECTED_VERSION
  check(strcmp(ZEFCALC_VERSION_STRING, EXPECTED_VERSION) == 0,
        "ZEFCALC_VERSION_STRING differs from the package version");
#endif
  sprintf(joined, "%d.%d.%d", ZEFCALC_VERSION_MAJOR, ZEFCALC_VERSION_MINOR,
          ZEFCALC_VERSION_PATCH);
  check(strcmp(joined, ZEFCALC_VERSION_STRING) == 0,
        "ZEFCALC_VERSION_MAJOR/MINOR/PATCH disagree with the string");
  check(ZEFCALC_VERSION == ZEFCALC_VERSION_MAJOR * 10000 +
                               ZEFCALC_VERSION_MINOR * 100 + ZEFCALC_VERSION_PATCH,
        "ZEFCALC_VERSION");

  /* The typical SI section: area 300 m2, perimeter 60 m. */
  ZefCalib(&tideAmp, &tideAmp2, &area, &bayArea, &lossEntry, &lossExit,
           &channelLength, &manningN, &hydRadius, &period, &unitSystem,
           &relationSet, seaTide, bayTide, timeAxis, &perimeter, &ampRatio,
           velocity, &equil, &areaOut, &prismCoef, &prismExp);
  check(hydRadius == 5.0 && areaOut == 300.0, "ZefCalib: hydRadius and area echo");
  check(ampRatio > 0.9855 && ampRatio < 0.9862, "ZefCalib: ampRatio");
  check(timeAxis[0] == 0.0 && timeAxis[96] == 48.0, "ZefCalib: time axis in hours");

  /* The typical SI inlet: area scale 100 m2, perimeter 50 m. */
  area = 100;
  perimeter = 50;
  for (k = 0; k < M; ++k) sweepArea[k] = -1.0;
  ZefCalc(&tideAmp, &tideAmp2, &area, &bayArea, &lossEntry, &lossExit,
          &channelLength, &manningN, &hydRadius, &period, &unitSystem,
          &relationSet, sweepArea, peakVel, equilVel, seaTide, bayTide,
          timeAxis, &perimeter, &ampRatio, velocity, &crossVel, &crossArea,
          &prismCoef, &prismExp);
  while (steps < M && sweepArea[steps] != -1.0) ++steps;
  check(steps == 87, "ZefCalc: number of sweep steps");
  check(crossArea == wantCrossArea, "ZefCalc: crossArea");
  check(crossVel == wantCrossVel, "ZefCalc: crossVel");
  check(ampRatio == wantAmpRatio, "ZefCalc: ampRatio");
  check(hydRadius == wantHydRadius, "ZefCalc: hydRadius");

  if (failures == 0)
    printf("consumer-pkgconfig: ZefCalc %s, crossArea %.6f, crossVel %.6f: ok\n",
           ZEFCALC_VERSION_STRING, crossArea, crossVel);
  return failures == 0 ? 0 : 1;
}
