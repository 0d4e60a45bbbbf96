// The period series (period_series.h) of a linearised model, whose sea
// level, bay level and velocity are tidal curves of the main phase x =
// omega t (tidal_curve.h): each sample the curve's value at x = omega t_k
// (t_k in seconds, k T / N), each peak a turning point of the curve, both
// to rounding.
#ifndef ZEFCALC_STUDY_MODELS_CURVE_SERIES_H
#define ZEFCALC_STUDY_MODELS_CURVE_SERIES_H

#include "study/models/period_series.h"
#include "study/models/tidal_curve.h"

namespace zef::study {

struct InletCurves {
  double omega = 0.0;  // rad/s
  TidalCurve sea;
  TidalCurve bay;
  TidalCurve velocity;
};

// CurvePeriodSeries - the curves at `points` + 1 times over the period of
// `periodSeconds`, and their turning points.
PeriodSeries CurvePeriodSeries(const InletCurves& curves, double periodSeconds, int points);

}  // namespace zef::study

#endif
