#include "model/crossing.h"

namespace zef {

std::int32_t FindCrossing(const double* X, const double* V, const double* E,
                          double* crossArea, double* crossVel,
                          const std::int32_t* K) {
  const std::int32_t n = *K;
  if (n <= 1) return LogicalFalse;
  // 0-based from here: sample i of the description is index i - 1.
  const bool above = E[n - 1] > V[n - 1];
  for (std::int32_t i = n - 2; i >= 0; --i) {
    const bool changed = above ? (V[i] > E[i]) : (V[i] < E[i]);
    if (!changed) continue;
    const double dX = X[i] - X[i + 1];
    const double slopeV = (V[i] - V[i + 1]) / dX;
    const double slopeE = (E[i] - E[i + 1]) / dX;
    const double interceptV = V[i] - slopeV * X[i];
    const double interceptE = E[i] - slopeE * X[i];
    const double area = (interceptV - interceptE) / (slopeE - slopeV);
    *crossArea = area;
    *crossVel = interceptV + slopeV * area;
    return LogicalTrue;
  }
  return LogicalFalse;
}

}  // namespace zef
