#include "study/models/refined_equilibria.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <boost/math/tools/roots.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include "study/models/jump_rule.h"

namespace zef::study {

namespace {

// Enough for 2^-34 from a bracket of one sweep step: TOMS 748 needs a few
// steps for a smooth root, bisection about 40 from 0.1 areaScale.
constexpr std::uintmax_t MaxIterations = 100;

}  // namespace

void RefineEquilibria(const CaseInputs& inputs, const Model& model, Criterion criterion,
                      const SweepResult& sweep, std::vector<Equilibrium>& equilibria) {
  const SweepArray& sweepArea = sweep.sweepArea;
  for (Equilibrium& e : equilibria) {
    if (e.lower + 1 >= sweepArea.size()) continue;
    const auto peak = [&](double area) {
      return model.PeakBetween(inputs, area, criterion, sweep, e.lower);
    };
    const auto g = [&](double area) {
      const PeakPoint p = peak(area);
      return p.peak - p.equilVel;
    };
    const double lo = sweepArea[e.lower], hi = sweepArea[e.lower + 1];
    const double glo = g(lo), ghi = g(hi);
    if (!(std::isfinite(glo) && std::isfinite(ghi))) continue;
    double area;
    // The closed bracket, where TOMS 748 closed one (not where a trial
    // area is a root itself).
    double closedBelow = lo, closedAbove = lo;
    if (glo == 0.0) {
      area = lo;
    } else if (ghi == 0.0) {
      area = hi;
    } else if ((glo < 0.0) == (ghi < 0.0)) {
      continue;
    } else {
      std::uintmax_t iterations = MaxIterations;
      const std::pair<double, double> root = boost::math::tools::toms748_solve(
          g, lo, hi, glo, ghi, boost::math::tools::eps_tolerance<double>(RefinedAreaBits),
          iterations);
      area = 0.5 * (root.first + root.second);
      closedBelow = root.first;
      closedAbove = root.second;
    }
    const PeakPoint at = peak(area);
    if (!std::isfinite(at.equilVel)) continue;
    if (!MeetsZero(at.peak - at.equilVel, at.equilVel)) {
      // A curve that jumps across the equilibrium velocity closes the
      // bracket on the jump with the two curves still apart at both of its
      // ends (jump_rule.h): the equilibrium is the jump's area, where the
      // law of the sign change holds or repels an inlet as at a crossing.
      // Anything else (a NaN, a bracket that did not close) is left
      // unrefined.
      if (!(closedBelow < closedAbove) ||
          !boost::math::tools::eps_tolerance<double>(RefinedAreaBits)(closedBelow, closedAbove) ||
          !JumpsAcrossZero(g(closedBelow), g(closedAbove), at.equilVel))
        continue;
      e.jump = true;
    }
    e.refined = true;
    e.refinedArea = area;
    e.refinedVelocity = at.equilVel;
  }
}

}  // namespace zef::study
