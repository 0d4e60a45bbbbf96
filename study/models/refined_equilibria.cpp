#include "study/models/refined_equilibria.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <boost/math/tools/roots.hpp>
#include <boost/math/tools/toms748_solve.hpp>

namespace zef::study {

namespace {

// Enough for 2^-34 from a bracket of one sweep step: TOMS 748 needs a few
// steps for a smooth root, bisection about 40 from 0.1 areaScale.
constexpr std::uintmax_t MaxIterations = 100;

// The largest |peak - equilVel| / equilVel at a root found: far above what
// a continuous curve leaves over a bracket of 2^-34 of the area (about
// 1e-10 of the velocity, and the nonlinear model's own tolerance of about
// 1e-8), far below a jump of the curve (of the order of the velocity).
constexpr double JumpTolerance = 1e-6;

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
    }
    // A curve that jumps across the equilibrium velocity (the library's
    // peak does where 1 - 4 beta or 1 - beta changes sign and its
    // principal arctangent turns a lag by 180 degrees) closes the bracket
    // on the jump with the two curves still apart there: no equilibrium.
    const PeakPoint at = peak(area);
    if (!std::isfinite(at.equilVel) ||
        !(std::fabs(at.peak - at.equilVel) <= JumpTolerance * std::fabs(at.equilVel)))
      continue;
    e.refined = true;
    e.refinedArea = area;
    e.refinedVelocity = at.equilVel;
  }
}

}  // namespace zef::study
