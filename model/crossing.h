// The last crossing of two curves sampled over a common abscissa: of a
// sweep's peak velocity and equilibrium velocity against the trial area.
#ifndef ZEFCALC_MODEL_CROSSING_H
#define ZEFCALC_MODEL_CROSSING_H

#include <optional>

#include "model/crossing_interpolation.h"

namespace zef {

// FindCrossing - search V and E backward from the last of `count` samples
// for the last change of their order, and interpolate the crossing of the
// two bracketing segments (InterpolateCrossing).
// Given: abscissa X, curves V and E, `count` samples each.
// Returns: the crossing, or nothing (count <= 1, or no change of order).
// Notes: only the order at the last sample decides which change is sought
// (E > V there, strict), so the crossing nearest the end wins; all
// comparisons are strict and a NaN pair never matches. Equal abscissae or
// parallel segments give infinities or NaN, unreported.
std::optional<CrossingPoint> FindCrossing(const double* X, const double* V,
                                          const double* E, int count);

}  // namespace zef

#endif
