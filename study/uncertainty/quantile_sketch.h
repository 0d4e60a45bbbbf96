// Quantiles of a stream of positive values in memory that does not grow
// with the stream, and that do not depend on the order the values came in.
//
// Values are counted in bins of equal width in log2, 2^-16 of an octave
// (1.06e-5 relative), each bin keeping its count and its smallest and
// largest value. A quantile is the sample quantile of type 7 (Hyndman and
// Fan 1996: linear between the order statistics at rank (n - 1) q), with an
// order statistic inside a bin placed linearly between the bin's smallest
// and largest value by its rank there. So it is exact where each bin holds
// one distinct value (a point distribution, a small sample) and within the
// bin width, 1.1e-5 relative, otherwise. Memory is a bin per occupied
// 1/65536 of an octave: at most 65536 per octave the values span.
#ifndef ZEFCALC_STUDY_QUANTILE_SKETCH_H
#define ZEFCALC_STUDY_QUANTILE_SKETCH_H

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zef::study {

class QuantileSketch {
 public:
  // Counts a value; values that are not positive and finite are not counted.
  void Add(double v);
  std::uint64_t count() const { return count_; }
  // The type-7 quantile at q in [0, 1]; NaN when nothing was counted.
  double Quantile(double q) const;

  struct Bin {
    std::uint64_t count = 0;
    double low = 0.0, high = 0.0;
  };
  // The occupied bins in increasing order of value.
  std::vector<Bin> Bins() const;

 private:
  double OrderStatistic(const std::vector<Bin>& bins, std::uint64_t rank) const;
  std::unordered_map<std::int64_t, Bin> bins_;
  std::uint64_t count_ = 0;
};

}  // namespace zef::study

#endif
