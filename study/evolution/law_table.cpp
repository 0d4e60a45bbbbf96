#include "study/evolution/law_table.h"

#include <algorithm>
#include <cmath>

#include <boost/math/interpolators/cardinal_cubic_b_spline.hpp>

#include "study/support/parallel.h"

namespace zef::study {

struct LawTable::Spline {
  boost::math::interpolators::cardinal_cubic_b_spline<double> rho;
};

LawTable::LawTable(const InletLaw& law, double lo, double hi) : law_(law), lo_(lo), hi_(hi) {
  const double h = std::log(10.0) / TableNodesPerDecade;
  const double s0 = std::log(lo);
  const auto n = static_cast<std::size_t>(std::ceil((std::log(hi) - s0) / h)) + 1;
  hi_ = std::exp(s0 + h * static_cast<double>(n - 1));
  // ln rho: a power law of the area is a straight line in ln A.
  auto ratio = [&](double s) {
    const LawPoint p = law.At(0.0, std::exp(s));
    return std::log(p.peakVel / p.equilVel);
  };
  std::vector<double> nodes(n), mids(n - 1);
  // Each sample by itself: the same bits on any number of threads.
  ParallelFor(2 * n - 1, 0, [&](std::size_t k) {
    if (k < n)
      nodes[k] = ratio(s0 + h * static_cast<double>(k));
    else
      mids[k - n] = ratio(s0 + h * (static_cast<double>(k - n) + 0.5));
  });
  evaluations_ = 2 * n - 1;
  nodes_ = n;
  spline_ = std::make_unique<Spline>(Spline{boost::math::interpolators::cardinal_cubic_b_spline<double>(
      nodes.begin(), nodes.end(), s0, h)});
  const double scale = law.Drift() / law.LengthAt(0.0);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double a = std::exp(s0 + h * (static_cast<double>(k) + 0.5));
    const double direct =
        law.Drift() / law.LengthAt(0.0) * (std::pow(std::exp(mids[k]), law.Exponent()) - 1.0);
    const double d = std::fabs(Rate(a) - direct);
    const double r = d / std::max(scale, std::fabs(direct));
    if (!(d <= error_)) error_ = std::isnan(d) ? HUGE_VAL : d;
    if (!(r <= relativeError_)) relativeError_ = std::isnan(r) ? HUGE_VAL : r;
  }
}

LawTable::~LawTable() = default;

double LawTable::Rate(double area) const {
  const double rho = std::exp(spline_->rho(std::log(area)));
  const double length = law_.LengthAt(0.0);
  return law_.Drift() / length * (std::pow(rho, law_.Exponent()) - 1.0);
}

}  // namespace zef::study
