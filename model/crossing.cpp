/*
 * Scans two sampled curves from the end for their last change of order.
 */
#include "model/crossing.h"

namespace zef {

std::optional<CrossingPoint> FindCrossing(const double* X, const double* V,
                                          const double* E, int count) {
  if (count <= 1) return std::nullopt;
  const bool above = E[count - 1] > V[count - 1];
  for (int i = count - 2; i >= 0; --i) {
    // With V = 3, 2, 1 and E = 1, 1.5, 2, i = 1 matches first and samples 1 and 2 bracket the
    // crossing.
    const bool changed = above ? (V[i] > E[i]) : (V[i] < E[i]);
    if (changed) {
      return InterpolateCrossing(X[i], V[i], E[i], X[i + 1], V[i + 1], E[i + 1]);
    }
  }
  return std::nullopt;
}

}  // namespace zef
