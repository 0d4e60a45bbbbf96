// The equilibria of an inlet's law as run (inlet_law.h), found on the law
// itself: the areas where dA/dt = (M ((uhat/ueq)^p - 1) + V) / L is zero at
// a given year, with the dredging per year V and the trends of the year, and
// how they move through time.
//
// Search: the rate is sampled at SamplesPerDecade areas per factor of ten
// in ln A from the closed area up to ten times the top of the sweep's range
// (the larger of LastSweepFactor areaScale, the start area and
// dredgeToArea), and on by factors of ten while the rate there is still positive (the
// inlet grows past it), up to MaxAreaFactor areaScale. Every change of sign
// between two samples is refined by TOMS 748 (Boost.Math) to 2^-40 of the
// area; one where the rate jumps across zero rather than passing through
// it (|rate| above 1e-6 M / L where the bracket closes: the library's peak
// curve jumps where its lag turns) is not an equilibrium. What the search
// guarantees: every root whose neighbours are more than a sample step
// (5.9 % of the area) away, between the closed area and the top; two roots
// closer than that, with a sign change between them, may be missed as a
// pair. Above the top the rate is negative (or the top is MaxAreaFactor
// areaScale, said by `growsPast`).
//
// Kind: stable where the rate falls through zero as the area grows (a
// larger inlet silts back, a smaller scours back), unstable where it rises.
// Near one, A*, the law is linear, dA/dt ~ lambda (A - A*), lambda = the
// rate's slope at A*: a stable equilibrium recovers with the e-folding time
// -1/lambda years, an unstable one is left with the growth time 1/lambda.
// lambda is a sixth-order central difference of the rate in ln A
// (Boost.Math, steps of 0.26 % of the area), good to about 1e-7 relative
// where the peak is smooth (the library's peak is the largest of its
// series' samples, so its slope jumps where another sample becomes the
// largest: within 0.8 % of such an area lambda blends the two sides').
//
// Through time (trends): the equilibria at up to MaxTrackedYears years of
// the reported ones, and the first year with no stable equilibrium left.
// That year is where the stable equilibrium meets the unstable one below it
// (a fold): the largest rate between them, found by Brent's method, falls
// to zero there, and TOMS 748 finds that year between the two tracked
// years that bracket it, to 1e-9 of the horizon. Where the largest rate
// does not bracket it (the stable equilibrium leaves another way), the
// first tracked year without one is given (`lossRefined` false).
//
// No mutable state; safe from several threads.
#ifndef ZEFCALC_STUDY_EVOLUTION_LAW_EQUILIBRIA_H
#define ZEFCALC_STUDY_EVOLUTION_LAW_EQUILIBRIA_H

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "study/evolution/inlet_law.h"
#include "study/models/equilibria.h"

namespace zef::study {

constexpr int SamplesPerDecade = 40;
constexpr double MaxAreaFactor = 1e6;
constexpr std::size_t MaxTrackedYears = 201;

struct LawEquilibrium {
  double area = 0.0;  // the root of the law's rate
  EquilibriumKind kind = EquilibriumKind::Stable;
  double eigenvalue = 0.0;  // lambda [1/year]
  // -1/lambda for a stable equilibrium (recovery), 1/lambda for an unstable
  // one (departure) [year].
  double timeScale = 0.0;
};

// The range of areas searched.
struct LawSearchRange {
  double lowest = 0.0;   // the closed area
  double highest = 0.0;  // the top, before it is extended
  double areaScale = 0.0;
};

struct LawEquilibria {
  double year = 0.0;
  std::vector<LawEquilibrium> equilibria;  // in increasing area
  bool growsPast = false;  // the rate still positive at MaxAreaFactor areaScale
  double top = 0.0;        // the largest area searched
};

// EquilibriaAt - the law's equilibria at `year`.
LawEquilibria EquilibriaAt(const InletLaw& law, double year, const LawSearchRange& range);

// The stable equilibrium that governs an inlet: the largest. Null if none.
const LawEquilibrium* GoverningStable(const LawEquilibria& e);
// The unstable equilibrium below it (the threshold of closure), or the
// largest unstable one when there is no stable one. Null if none.
const LawEquilibrium* ClosureThreshold(const LawEquilibria& e);

struct EquilibriumTrack {
  std::vector<LawEquilibria> years;  // in increasing year
  // The first year with no stable equilibrium (a trend taking it away).
  std::optional<double> stableLost;
  bool lossRefined = false;
  double lostArea = 0.0;  // where the two met (refined only)
};

// TrackEquilibria - the equilibria at `times` (every one up to
// MaxTrackedYears, else an even selection with the first and last), and
// the year the stable one is lost. A law without trends gives its one set.
EquilibriumTrack TrackEquilibria(const InletLaw& law, const std::vector<double>& times,
                                 const LawSearchRange& range);

}  // namespace zef::study

#endif
