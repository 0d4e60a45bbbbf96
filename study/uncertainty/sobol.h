// Sobol sensitivity indices by Saltelli's sampling, streamed.
//
// With two independent sample matrices A and B of the inputs (N rows, D
// columns) and, for each input i, the matrix A_B^i (A with its column i
// from B), the model output f on every row gives (Saltelli et al. 2010,
// "Variance based sensitivity analysis of model output", Table 2):
//
//   first order  S_i  = (1/N) sum f(B) (f(A_B^i) - f(A)) / V    (Saltelli)
//   total        ST_i = (1/2N) sum (f(A) - f(A_B^i))^2 / V       (Jansen)
//
// V the variance of f over the rows of A and B together. The sums are kept
// of f less a fixed shift (the outputs' rough centre), which changes no
// index but keeps the sums' digits. Rows are added in index order; a row
// with a NaN output (no stable area, say) is passed over in every sum, so
// the indices are those of the rows where the output exists.
//
// Confidence intervals by the Poisson bootstrap (Hanley and MacGibbon
// 2006): replicate r weighs row j by a Poisson(1) count drawn from the
// counter generator at (seed, r, j), which needs no resampling of stored
// rows; an interval is the percentile interval of the replicates' indices.
// Memory is a few sums per replicate, whatever N; the sums of each
// replicate run over the rows in index order, so the result does not depend
// on how the rows were chunked or on the thread count.
#ifndef ZEFCALC_STUDY_SOBOL_H
#define ZEFCALC_STUDY_SOBOL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zef::study {

struct SobolIndex {
  double first = 0.0;
  double total = 0.0;
  std::array<double, 2> firstInterval{};
  std::array<double, 2> totalInterval{};
};

class SobolSums {
 public:
  SobolSums(std::size_t inputs, unsigned replicates, std::uint64_t seed, double shift);

  // Rows firstRow .. firstRow+count-1: fA[j], fB[j] and fAB[j * inputs + i].
  // Called with consecutive blocks of rows, in order.
  void Add(std::uint64_t firstRow, std::size_t count, const double* fA, const double* fB,
           const double* fAB, unsigned threads);

  // The indices with intervals of the given confidence (e.g. 0.95).
  std::vector<SobolIndex> Indices(double confidence) const;

  std::uint64_t rows() const { return rows_; }  // rows used (no NaN)

 private:
  struct Sums {
    double w = 0, a = 0, b = 0, aa = 0, bb = 0;
    std::vector<double> first, total;  // per input
  };
  static void Estimate(const Sums& s, std::size_t i, double& first, double& total);

  std::size_t inputs_;
  std::uint64_t seed_;
  double shift_;
  std::vector<Sums> sums_;  // [0] the sample itself, [1..] the replicates
  std::uint64_t rows_ = 0;
};

}  // namespace zef::study

#endif
