/*
 * Example host: calls both entry points through the public header on the
 * typical SI section and inlet, and prints what they return.
 */
#include <stdio.h>

#include "zefcalc.h"

/* Both are compile-time constants from the header, so the arrays in the callers can be sized with
   them. */
enum { N = ZEFCALC_SERIES_LENGTH, M = ZEFCALC_MAX_SWEEP_STEPS };

/* Prints every fourth sample, which with a half-hour axis gives rows at 0, 2, 4 h and so on. */
static void print_series(const double *timeAxis, const double *a,
                         const double *b, const double *c) {
  printf("  %6s %12s %12s %12s\n", "t [h]", "sea [m]", "bay [m]", "vel [m/s]");
  for (int j = 0; j < N; j += 4)
    printf("  %6.1f %12.6f %12.6f %12.6f\n", timeAxis[j], a[j], b[j], c[j]);
}

static void run_section(void) {
  /* Every argument is passed by address, inputs included, so each constant needs a variable of its
     own. */
  double tideAmp = 0.5, tideAmp2 = 0.05, area = 300, bayArea = 5e6;
  double lossEntry = 0.1, lossExit = 1.0, channelLength = 500, manningN = 0.03;
  double period = 44712, perimeter = 60, prismCoef = 0, prismExp = 1;
  int32_t unitSystem = 1, relationSet = 0;
  double hydRadius, ampRatio, equilVel, areaOut;
  /* These can stay uninitialised, as the call fills all N cells of each. */
  double seaTide[N], bayTide[N], timeAxis[N], velocity[N];

  ZefCalib(&tideAmp, &tideAmp2, &area, &bayArea, &lossEntry, &lossExit,
           &channelLength, &manningN, &hydRadius, &period, &unitSystem,
           &relationSet, seaTide, bayTide, timeAxis, &perimeter, &ampRatio,
           velocity, &equilVel, &areaOut, &prismCoef, &prismExp);

  printf("ZefCalib, typical SI section (area 300 m2, perimeter 60 m)\n");
  printf("  hydRadius %.6f m\n  ampRatio  %.6f\n  equilVel  %.6f m/s\n"
         "  areaOut   %.1f m2\n", hydRadius, ampRatio, equilVel, areaOut);
  print_series(timeAxis, seaTide, bayTide, velocity);
}

static void run_sweep(void) {
  /* The scale is multiplied by factors 0.001, 0.101 and so on, so the trial areas here start at
     0.1 and 10.1 m2. */
  double tideAmp = 0.5, tideAmp2 = 0.05, areaScale = 100, bayArea = 5e6;
  double lossEntry = 0.1, lossExit = 1.0, channelLength = 500, manningN = 0.03;
  double period = 44712, perimeter = 50, prismCoef = 0, prismExp = 1;
  int32_t unitSystem = 1, relationSet = 0;
  double hydRadius, ampRatio, crossVel, crossArea;
  double sweepArea[M], peakVel[M], equilVel[M];
  double seaTide[N], bayTide[N], timeAxis[N], velocity[N];
  /* The marker -1.0 cannot be mistaken for a result here, since a positive scale gives positive
     trial areas. */
  int steps = 0;

  /* The number of steps is not returned: mark the entries and count. */
  for (int k = 0; k < M; ++k) sweepArea[k] = -1.0;

  ZefCalc(&tideAmp, &tideAmp2, &areaScale, &bayArea, &lossEntry, &lossExit,
          &channelLength, &manningN, &hydRadius, &period, &unitSystem,
          &relationSet, sweepArea, peakVel, equilVel, seaTide, bayTide,
          timeAxis, &perimeter, &ampRatio, velocity, &crossVel, &crossArea,
          &prismCoef, &prismExp);

  while (steps < M && sweepArea[steps] != -1.0) ++steps;

  printf("\nZefCalc, typical SI inlet (area scale 100 m2, perimeter 50 m)\n");
  printf("  sweep steps %d\n", steps);
  printf("  %4s %12s %12s %12s\n", "k", "area [m2]", "peak [m/s]", "equil [m/s]");
  /* Every fifth step is shown, numbered from one: 1, 6, 11. */
  for (int k = 0; k < steps; k += 5)
    printf("  %4d %12.4f %12.6f %12.6f\n", k + 1, sweepArea[k], peakVel[k],
           equilVel[k]);
  /* Without a crossing the call leaves seaTide and bayTide unwritten and ampRatio and crossVel at
     the sentinel, so the return must come before they are printed. */
  if (crossArea == ZEFCALC_NO_CROSSING) {
    printf("  no crossing\n");
    return;
  }
  printf("  crossArea %.6f m2\n  crossVel  %.6f m/s\n  ampRatio  %.6f\n"
         "  hydRadius %.6f m\n", crossArea, crossVel, ampRatio, hydRadius);
  printf("  curves at the crossing area:\n");
  print_series(timeAxis, seaTide, bayTide, velocity);
}

int main(void) {
  run_section();
  run_sweep();
  return 0;
}
