/*
 * Cases that the Windows test host replays against ZefCalc.dll, with what
 * the Linux build computes for them. The data lives in reference_values.h,
 * written by zef_windows_refgen; this header only describes its layout.
 *
 * Every output cell and array is filled with RefUnwritten before a call, so
 * an output the library leaves alone keeps that value in the reference too.
 */
#ifndef ZEFCALC_TESTS_WINDOWS_REFERENCE_CASES_H
#define ZEFCALC_TESTS_WINDOWS_REFERENCE_CASES_H

#include <stdint.h>

#include "zefcalc.h"

#define REF_N ZEFCALC_SERIES_LENGTH
#define REF_M ZEFCALC_MAX_SWEEP_STEPS

/* A value the library never writes (exact in binary). */
#define RefUnwritten (-4321.0625)

/* The scalar inputs shared by both entry points; "size" is area for
 * ZefCalib and areaScale for ZefCalc. */
struct RefInputs {
  double tideAmp, tideAmp2, size, bayArea, lossEntry, lossExit;
  double channelLength, manningN, period, perimeter, prismCoef, prismExp;
  int32_t unitSystem, relationSet;
};

/* ZefCalib: one cross-section. */
struct RefSection {
  const char *name;
  struct RefInputs in;
  double hydRadius, ampRatio, equilVel, areaOut;
  double seaTide[REF_N], bayTide[REF_N], timeAxis[REF_N], velocity[REF_N];
};

/* ZefCalc: the sweep. sweepCount entries of the sweep arrays are written;
 * the entries after them keep RefUnwritten and are not listed. */
struct RefSweep {
  const char *name;
  struct RefInputs in;
  int sweepCount;
  double hydRadius, ampRatio, crossVel, crossArea;
  double seaTide[REF_N], bayTide[REF_N], timeAxis[REF_N], velocity[REF_N];
  double sweepArea[REF_M], peakVel[REF_M], equilVel[REF_M];
};

#endif
