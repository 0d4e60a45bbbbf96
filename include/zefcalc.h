/*
 * zefcalc.h - public interface of the ZefCalc tidal inlet library.
 *
 * Two entry points, each taking every argument by address in a fixed order.
 * Doubles are IEEE 754 binary64; the two switches are 32-bit signed integers.
 * Series and the time axis hold ZEFCALC_SERIES_LENGTH (97) doubles; the sweep
 * arrays hold ZEFCALC_MAX_SWEEP_STEPS (200). The library keeps no state,
 * checks no input and writes only the output cells listed for each call.
 *
 * Units: English (unitSystem 0: feet, seconds) or SI (nonzero: metres,
 * seconds); the built-in area-prism coefficients are SI only for exactly 1.
 */
#ifndef ZEFCALC_H
#define ZEFCALC_H

#include <stdint.h>
#include "zefcalc_version.h"

#define ZEFCALC_SERIES_LENGTH 97
#define ZEFCALC_MAX_SWEEP_STEPS 200
#define ZEFCALC_NO_CROSSING (-9999.0)

/* The Windows DLL uses stdcall (callee pops the arguments), as its host expects. */
#if defined(_WIN32) && !defined(_WIN64)
#define ZEFCALC_CALL __stdcall
#else
#define ZEFCALC_CALL
#endif

#if defined(_WIN32)
#define ZEFCALC_API /* exports come from the module definition file */
#elif defined(__GNUC__)
#define ZEFCALC_API __attribute__((visibility("default")))
#else
#define ZEFCALC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * ZefCalib - one inlet cross-section of the given area.
 *
 * Writes hydRadius (area / perimeter), ampRatio (bay/sea amplitude ratio of
 * the main constituent), the 97-sample series seaTide, bayTide and velocity
 * over two days, timeAxis (hours 0, 0.5, ..., 48 on return), equilVel (the
 * equilibrium velocity of the area-prism relation) and areaOut (= area).
 * prismCoef and prismExp are read only when relationSet is outside 0..3.
 */
ZEFCALC_API void ZEFCALC_CALL ZefCalib(
    double *tideAmp, double *tideAmp2, double *area, double *bayArea,
    double *lossEntry, double *lossExit, double *channelLength,
    double *manningN, double *hydRadius, double *period,
    int32_t *unitSystem, int32_t *relationSet, double *seaTide,
    double *bayTide, double *timeAxis, double *perimeter, double *ampRatio,
    double *velocity, double *equilVel, double *areaOut, double *prismCoef,
    double *prismExp);

/*
 * ZefCalc - sweep of the inlet area, last crossing of the peak-velocity and
 * equilibrium-velocity curves, and the inlet evaluated at the crossing.
 *
 * Trial areas are factor * areaScale for factors 0.001, 0.101, ... up to 20
 * (at most 200 steps). Entry k of sweepArea, peakVel and equilVel belongs to
 * step k; entries after the last step keep the caller's contents (the number
 * of steps is not returned). When a crossing exists, crossArea and crossVel
 * hold it and hydRadius, ampRatio, velocity, seaTide and bayTide belong to
 * the crossing area. Otherwise ampRatio, crossArea and crossVel are -9999,
 * hydRadius and velocity belong to the last sweep step, and seaTide and
 * bayTide are not written. timeAxis holds hours 0 ... 48 on return.
 */
ZEFCALC_API void ZEFCALC_CALL ZefCalc(
    double *tideAmp, double *tideAmp2, double *areaScale, double *bayArea,
    double *lossEntry, double *lossExit, double *channelLength,
    double *manningN, double *hydRadius, double *period,
    int32_t *unitSystem, int32_t *relationSet, double *sweepArea,
    double *peakVel, double *equilVel, double *seaTide, double *bayTide,
    double *timeAxis, double *perimeter, double *ampRatio, double *velocity,
    double *crossVel, double *crossArea, double *prismCoef,
    double *prismExp);

#ifdef __cplusplus
}
#endif

#endif /* ZEFCALC_H */
