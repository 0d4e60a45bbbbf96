// Every equilibrium of a stability diagram.
//
// The sweep (ZefCalc) samples two curves over the trial areas: the peak inlet
// velocity V and the equilibrium velocity E of the area-prism relation. The
// library reports one crossing only, the one nearest the end of the sweep.
// An inlet usually has two: an unstable one at a small area and a stable one
// at a larger area. FindEquilibria lists all of them.
//
// Kind, as the area grows:
//  - Stable: V falls through E (V > E before, V <= E after). A slightly
//    larger inlet runs slower than its equilibrium velocity and silts back;
//    a slightly smaller one runs faster and scours back.
//  - Unstable: V rises through E (V < E before, V >= E after). A disturbance
//    drives the area away: smaller closes, larger grows to the stable area.
//
// The search is the library's backward crossing search applied again and
// again: from the last sample, find the nearest earlier sample whose order
// (V above or below E, strictly) differs from the order at the current end,
// interpolate between that sample and the next, then continue from that
// sample. The first equilibrium found is therefore exactly the library's
// crossing, with the same arithmetic in the same order, bit for bit; samples
// where V equals E or either is NaN never start a bracket, as in the library.
//
// Plain C++17 standard library only; safe to call from several threads.
#ifndef ZEFCALC_STUDY_EQUILIBRIA_H
#define ZEFCALC_STUDY_EQUILIBRIA_H

#include <cstddef>
#include <limits>
#include <vector>

namespace zef::study {

enum class EquilibriumKind { Stable, Unstable };

// "stable" / "unstable".
const char* KindName(EquilibriumKind kind);

struct Equilibrium {
  double area;      // interpolated crossing area
  double velocity;  // both interpolating lines' value at that area
  EquilibriumKind kind;
  std::size_t lower;  // 0-based index of the sample before the crossing;
                      // the crossing lies between lower and lower + 1
  // The root of the model's own curves between those two trial areas
  // (refined_equilibria.h); `refined` false, and the two values NaN, until
  // it is found.
  bool refined = false;
  double refinedArea = std::numeric_limits<double>::quiet_NaN();
  double refinedVelocity = std::numeric_limits<double>::quiet_NaN();
  // Refined, but no root: the model's peak curve jumps across the
  // equilibrium velocity at refinedArea (the curves do not meet; the sign
  // change holds an inlet there, or drives it off, as a crossing would).
  // refinedVelocity is the equilibrium velocity there.
  bool jump = false;
};

// The equilibrium's area and velocity as a reader is given them: the
// refined ones where found, else the interpolated ones.
inline double BestArea(const Equilibrium& e) { return e.refined ? e.refinedArea : e.area; }
inline double BestVelocity(const Equilibrium& e) {
  return e.refined ? e.refinedVelocity : e.velocity;
}

// FindEquilibria - all crossings of V and E over the abscissa X (count
// samples each, X growing), in order of increasing area. The last entry, if
// any, is the library's crossing. Fewer than two samples give none.
std::vector<Equilibrium> FindEquilibria(const double* X, const double* V,
                                        const double* E, std::size_t count);

// FindEquilibriaFrom - FindEquilibria over the samples first .. count - 1
// only (the earlier ones left out: areas that cannot carry a river), with
// `lower` still counted from sample 0.
std::vector<Equilibrium> FindEquilibriaFrom(const double* X, const double* V,
                                            const double* E, std::size_t count,
                                            std::size_t first);

}  // namespace zef::study

#endif
