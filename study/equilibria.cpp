#include "study/equilibria.h"

#include <algorithm>

namespace zef::study {

const char* KindName(EquilibriumKind kind) {
  return kind == EquilibriumKind::Stable ? "stable" : "unstable";
}

std::vector<Equilibrium> FindEquilibria(const double* X, const double* V,
                                        const double* E, std::size_t count) {
  std::vector<Equilibrium> found;
  // `end` is the number of samples still searched: the backward search over
  // samples 0 .. end-1, as the library does it over all of them.
  std::size_t end = count;
  while (end >= 2) {
    const std::size_t last = end - 1;
    const bool above = E[last] > V[last];
    bool matched = false;
    for (std::size_t n = last; n-- > 0;) {
      const bool changed = above ? (V[n] > E[n]) : (V[n] < E[n]);
      if (!changed) continue;
      // The same arithmetic, in the same order, as the library's search.
      const double dX = X[n] - X[n + 1];
      const double slopeV = (V[n] - V[n + 1]) / dX;
      const double slopeE = (E[n] - E[n + 1]) / dX;
      const double interceptV = V[n] - slopeV * X[n];
      const double interceptE = E[n] - slopeE * X[n];
      const double area = (interceptV - interceptE) / (slopeE - slopeV);
      const double velocity = interceptV + slopeV * area;
      // Before the crossing V is above E: V falls through E, stable.
      found.push_back({area, velocity,
                       above ? EquilibriumKind::Stable
                             : EquilibriumKind::Unstable,
                       n});
      // Sample n has a strict order, so the next search from it looks for
      // the opposite change.
      end = n + 1;
      matched = true;
      break;
    }
    if (!matched) break;
  }
  std::reverse(found.begin(), found.end());
  return found;
}

}  // namespace zef::study
