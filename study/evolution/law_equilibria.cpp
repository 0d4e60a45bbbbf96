#include "study/evolution/law_equilibria.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <boost/math/differentiation/finite_difference.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>

#include "study/models/jump_rule.h"

namespace zef::study {

namespace {

LawEquilibrium Refined(const InletLaw& law, double year, double a, double b, double ra,
                       double rb, bool& isRoot) {
  auto rate = [&](double area) { return law.RateAsRun(year, area); };
  std::uintmax_t iterations = 200;
  const auto bracket = boost::math::tools::toms748_solve(
      rate, a, b, ra, rb, boost::math::tools::eps_tolerance<double>(40), iterations);
  LawEquilibrium q;
  q.area = 0.5 * (bracket.first + bracket.second);
  q.kind = ra > 0.0 ? EquilibriumKind::Stable : EquilibriumKind::Unstable;
  const double scale = law.Drift() / law.LengthAt(year);
  // A root where the rate meets zero anywhere on the closed bracket
  // (jump_rule.h), else a jump across it.
  isRoot = MeetsZero(rate(q.area), scale) || MeetsZero(rate(bracket.first), scale) ||
           MeetsZero(rate(bracket.second), scale);
  // In the logarithm of the area, so that the difference's step (Boost's
  // choice for sixth order, 2.6e-3) is relative to the area.
  auto ofLog = [&](double s) { return rate(std::exp(s)); };
  q.eigenvalue =
      boost::math::differentiation::finite_difference_derivative<decltype(ofLog), double, 6>(
          ofLog, std::log(q.area)) /
      q.area;
  q.timeScale = std::fabs(1.0 / q.eigenvalue);
  return q;
}

// The largest rate at `year` over [lo, hi] (Brent, 2^-30 of the area), and
// where it is.
std::pair<double, double> LargestRate(const InletLaw& law, double year, double lo, double hi) {
  auto negated = [&](double s) { return -law.RateAsRun(year, std::exp(s)); };
  std::uintmax_t iterations = 200;
  const auto m = boost::math::tools::brent_find_minima(negated, std::log(lo), std::log(hi), 30,
                                                       iterations);
  return {-m.second, std::exp(m.first)};
}

}  // namespace

LawEquilibria EquilibriaAt(const InletLaw& law, double year, const LawSearchRange& range) {
  LawEquilibria out;
  out.year = year;
  const double step = std::pow(10.0, 1.0 / SamplesPerDecade);
  const double cap = MaxAreaFactor * range.areaScale;
  double top = range.highest;
  double a = range.lowest;
  double ra = law.RateAsRun(year, a);
  for (std::size_t k = 1;; ++k) {
    const double b = range.lowest * std::pow(step, static_cast<double>(k));
    const double rb = law.RateAsRun(year, b);
    if ((ra > 0.0 && rb <= 0.0) || (ra < 0.0 && rb >= 0.0)) {
      bool isRoot = false;
      const LawEquilibrium q = Refined(law, year, a, b, ra, rb, isRoot);
      if (isRoot) out.equilibria.push_back(q);
    }
    a = b;
    ra = rb == 0.0 ? -ra : rb;  // a zero sample counts once
    if (b >= top) {
      if (!(rb > 0.0)) break;
      if (top >= cap) {
        out.growsPast = true;
        break;
      }
      top = std::min(cap, top * 10.0);
    }
  }
  out.top = a;
  return out;
}

const LawEquilibrium* GoverningStable(const LawEquilibria& e) {
  for (auto it = e.equilibria.rbegin(); it != e.equilibria.rend(); ++it)
    if (it->kind == EquilibriumKind::Stable) return &*it;
  return nullptr;
}

const LawEquilibrium* ClosureThreshold(const LawEquilibria& e) {
  const LawEquilibrium* stable = GoverningStable(e);
  for (auto it = e.equilibria.rbegin(); it != e.equilibria.rend(); ++it)
    if (it->kind == EquilibriumKind::Unstable && (!stable || it->area < stable->area))
      return &*it;
  return nullptr;
}

EquilibriumTrack TrackEquilibria(const InletLaw& law, const std::vector<double>& times,
                                 const LawSearchRange& range) {
  EquilibriumTrack track;
  if (times.empty()) return track;
  if (!law.HasTrends()) {
    track.years.push_back(EquilibriaAt(law, times.front(), range));
    if (!GoverningStable(track.years.back())) track.stableLost = times.front();
    return track;
  }
  std::vector<double> chosen;
  if (times.size() <= MaxTrackedYears) {
    chosen = times;
  } else {
    const double last = static_cast<double>(times.size() - 1);
    for (std::size_t k = 0; k < MaxTrackedYears; ++k)
      chosen.push_back(times[static_cast<std::size_t>(
          std::lround(last * static_cast<double>(k) / static_cast<double>(MaxTrackedYears - 1)))]);
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  }
  for (double t : chosen) {
    track.years.push_back(EquilibriaAt(law, t, range));
    if (track.stableLost || GoverningStable(track.years.back())) continue;
    track.stableLost = t;
    if (track.years.size() < 2) continue;
    // Where the stable equilibrium of the year before met the unstable one
    // below it: the largest rate between them falls to zero.
    const LawEquilibria& before = track.years[track.years.size() - 2];
    const LawEquilibrium* s = GoverningStable(before);
    const LawEquilibrium* u = ClosureThreshold(before);
    const double lo = std::max(range.lowest, u ? u->area / 1.5 : range.lowest);
    const double hi = s->area * 1.5;
    auto largest = [&](double year) { return LargestRate(law, year, lo, hi).first; };
    const double t0 = before.year;
    const double f0 = largest(t0), f1 = largest(t);
    if (f0 > 0.0 && f1 < 0.0) {
      std::uintmax_t iterations = 100;
      const double width = 1e-9 * times.back();
      const auto year = boost::math::tools::toms748_solve(
          largest, t0, t, f0, f1,
          [width](double x, double y) { return std::fabs(y - x) <= width; }, iterations);
      track.stableLost = 0.5 * (year.first + year.second);
      track.lossRefined = true;
      track.lostArea = LargestRate(law, *track.stableLost, lo, hi).second;
    }
  }
  return track;
}

}  // namespace zef::study
