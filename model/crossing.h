// The last crossing of two curves sampled over a common abscissa.
#ifndef ZEFCALC_MODEL_CROSSING_H
#define ZEFCALC_MODEL_CROSSING_H

#include <cstdint>

namespace zef {

constexpr std::int32_t LogicalTrue = -1;  // all bits set; callers test bit 0
constexpr std::int32_t LogicalFalse = 0;

// FindCrossing - search V and E backward from sample K for the last change
// of their order, and interpolate the crossing of the two bracketing segments.
// Given: abscissa X, curves V and E (K samples each), K by address.
// Returns: LogicalTrue with crossArea and crossVel written, or LogicalFalse
// with both untouched (K <= 1, or no change of order).
// Notes: only the order at sample K decides which change is sought
// (E(K) > V(K), strict), so the crossing nearest the end wins; all
// comparisons are strict and a NaN pair never matches. Equal abscissae or
// parallel segments give infinities or NaN, unreported.
std::int32_t FindCrossing(const double* X, const double* V, const double* E,
                          double* crossArea, double* crossVel,
                          const std::int32_t* K);

}  // namespace zef

#endif
