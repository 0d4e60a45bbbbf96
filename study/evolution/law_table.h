// The law of a plan without trends, tabulated once so that the Monte Carlo's
// histories evaluate a spline instead of the model (storms.h): where the law
// depends on the area alone, ln rho(A), rho = uhat / ueq at A, is sampled
// at TableNodesPerDecade areas per factor of ten in ln A over the areas a
// history reaches (a power law of the area a straight line), and
// interpolated by a cubic B-spline (Boost.Math's
// cardinal_cubic_b_spline, the second derivative taken from the samples at
// either end); the rate is then M / L (rho^p - 1) as the law forms it
// (InletLaw::At; the dredging per year is the history's to add).
//
// Error: O(h^4) of ln rho's fourth derivative for a smooth rho, h the node
// spacing in ln A (0.58 %); where rho has a corner (the library's peak is
// the largest of its series' samples) it is only O(h) near it. So it is not
// assumed: the table is checked against the direct law at every midpoint
// between its nodes, and its largest difference in the rate, `error`, is
// stated, with the largest relative to the larger of M / L and the rate
// there; a table whose relative error is above TableTolerance is not used
// (the histories then evaluate the law). Areas outside the table's range
// are evaluated directly.
#ifndef ZEFCALC_STUDY_EVOLUTION_LAW_TABLE_H
#define ZEFCALC_STUDY_EVOLUTION_LAW_TABLE_H

#include <memory>
#include <vector>

#include "study/evolution/inlet_law.h"

namespace zef::study {

constexpr int TableNodesPerDecade = 400;
constexpr double TableTolerance = 1e-5;

class LawTable {
 public:
  // The table of `law` (no trends) from `lo` to `hi` (areas, lo > 0).
  LawTable(const InletLaw& law, double lo, double hi);
  ~LawTable();
  LawTable(const LawTable&) = delete;
  LawTable& operator=(const LawTable&) = delete;

  bool Covers(double area) const { return area >= lo_ && area <= hi_; }
  // InletLaw::At's rate at `area` (covered) [L^2/year].
  double Rate(double area) const;
  std::size_t Nodes() const { return nodes_; }
  // The largest |table - law| of the rate over the midpoints [L^2/year],
  // and the largest of it over the larger of M / L and |rate|.
  double Error() const { return error_; }
  double RelativeError() const { return relativeError_; }
  bool Accurate() const { return relativeError_ <= TableTolerance; }
  std::size_t Evaluations() const { return evaluations_; }  // of the law, to build and check

 private:
  struct Spline;
  InletLaw law_;
  double lo_, hi_;
  std::size_t nodes_ = 0;
  std::unique_ptr<Spline> spline_;
  double error_ = 0.0, relativeError_ = 0.0;
  std::size_t evaluations_ = 0;
};

}  // namespace zef::study

#endif
