#include "study/models/equilibria.h"

#include <algorithm>

#include "study/models/library.h"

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
      // The library's own interpolation, so the last one is its crossing.
      const CrossingPoint p =
          InterpolateCrossing(X[n], V[n], E[n], X[n + 1], V[n + 1], E[n + 1]);
      // Before the crossing V is above E: V falls through E, stable.
      found.push_back({p.area, p.velocity,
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

std::vector<Equilibrium> FindEquilibriaFrom(const double* X, const double* V,
                                            const double* E, std::size_t count,
                                            std::size_t first) {
  if (first >= count) return {};
  std::vector<Equilibrium> eq =
      FindEquilibria(X + first, V + first, E + first, count - first);
  for (Equilibrium& e : eq) e.lower += first;
  return eq;
}

}  // namespace zef::study
