/*
 * Counts positive values into logarithmic bins and answers quantiles from the bins alone. Adding
 * updates one bin and the total, by operations whose result does not depend on order. Each query
 * sorts the occupied bins anew, walks their cumulative counts to two neighbouring ranks and
 * interpolates between them.
 */
#include "study/uncertainty/quantile_sketch.h"

#include <algorithm>
#include <cmath>

namespace zef::study {

namespace {
constexpr double BinsPerOctave = 65536.0;
}

void QuantileSketch::Add(double v) {
  if (!(std::isfinite(v) && v > 0.0)) return;
  // Values below 1 have negative logarithms; floor keeps the bins equally wide there, where
  // truncation would merge the two bins beside 1.
  const auto key = static_cast<std::int64_t>(std::floor(std::log2(v) * BinsPerOctave));
  Bin& b = bins_[key];
  if (b.count == 0) {
    b.low = b.high = v;
  } else {
    b.low = std::min(b.low, v);
    b.high = std::max(b.high, v);
  }
  ++b.count;
  ++count_;
}

std::vector<QuantileSketch::Bin> QuantileSketch::Bins() const {
  std::vector<std::pair<std::int64_t, Bin>> sorted(bins_.begin(), bins_.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Bin> out;
  out.reserve(sorted.size());
  for (const auto& kv : sorted) out.push_back(kv.second);
  return out;
}

double QuantileSketch::OrderStatistic(const std::vector<Bin>& bins, std::uint64_t rank) const {
  std::uint64_t below = 0;
  for (const Bin& b : bins) {
    if (rank < below + b.count) {
      if (b.count == 1) return b.low;
      const double at = static_cast<double>(rank - below) / static_cast<double>(b.count - 1);
      return b.low + (b.high - b.low) * at;
    }
    below += b.count;
  }
  return bins.empty() ? std::nan("") : bins.back().high;
}

double QuantileSketch::Quantile(double q) const {
  if (count_ == 0) return std::nan("");
  const std::vector<Bin> bins = Bins();
  const double h = q * static_cast<double>(count_ - 1);
  const auto lo = static_cast<std::uint64_t>(std::floor(h));
  const std::uint64_t hi = std::min(lo + 1, count_ - 1);
  const double a = OrderStatistic(bins, lo), b = OrderStatistic(bins, hi);
  // For 1, 2, 2, 3 at q = 0.25, h is 0.75, so the result lies three quarters from 1 to 2: 1.75.
  return a + (h - static_cast<double>(lo)) * (b - a);
}

}  // namespace zef::study
