#include "study/uncertainty/sobol.h"

#include <algorithm>
#include <cmath>

#include "study/support/parallel.h"
#include "study/uncertainty/sampling.h"

namespace zef::study {

namespace {

// The low 32 bits stay clear because Add ORs the replicate number into them, giving each replicate
// its own stream.
constexpr std::uint64_t BootstrapStream = 0x424f4f54ull << 32;  // "BOOT"

// A Poisson(1) count by inversion of its distribution function.
int PoissonOne(double u) {
  // P(k) = e^-1 / k!
  double p = 0.36787944117144233, cumulative = p;
  int k = 0;
  // For u = 0.5 the sum goes 0.368, 0.736 and the count is 1. The cap at 20 ends the loop when
  // rounding keeps the sum below a u close to 1.
  while (u > cumulative && k < 20) {
    ++k;
    p /= k;
    cumulative += p;
  }
  return k;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  // Interpolates between order statistics: 200 values at q = 0.025 give h = 4.975, so 0.975 of the
  // way from v[4] to v[5].
  const double h = q * static_cast<double>(v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(std::floor(h));
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

}  // namespace

SobolSums::SobolSums(std::size_t inputs, unsigned replicates, std::uint64_t seed, double shift)
    : inputs_(inputs), seed_(seed), shift_(shift), sums_(replicates + 1u) {
  for (Sums& s : sums_) {
    s.first.assign(inputs, 0.0);
    s.total.assign(inputs, 0.0);
  }
}

void SobolSums::Add(std::uint64_t firstRow, std::size_t count, const double* fA,
                    const double* fB, const double* fAB, unsigned threads) {
  const std::size_t D = inputs_;
  // One NaN among the D + 2 outputs drops the whole row, so every input's index rests on the same
  // rows.
  auto usable = [&](std::size_t j) {
    if (std::isnan(fA[j]) || std::isnan(fB[j])) return false;
    for (std::size_t i = 0; i < D; ++i)
      if (std::isnan(fAB[j * D + i])) return false;
    return true;
  };
  for (std::size_t j = 0; j < count; ++j) rows_ += usable(j) ? 1u : 0u;
  // The tasks are replicates, not rows: each writes only sums_[r], so no lock is needed and the
  // order of addition stays fixed.
  ParallelFor(sums_.size(), threads, [&](std::size_t r) {
    Sums& s = sums_[r];
    for (std::size_t j = 0; j < count; ++j) {
      if (!usable(j)) continue;
      double w = 1.0;
      if (r > 0) {
        w = PoissonOne(OpenUniform(CounterDraw(seed_, BootstrapStream | r, firstRow + j)));
        if (w == 0.0) continue;
      }
      const double a = fA[j] - shift_, b = fB[j] - shift_;
      s.w += w;
      s.a += w * a;
      s.b += w * b;
      s.aa += w * a * a;
      s.bb += w * b * b;
      for (std::size_t i = 0; i < D; ++i) {
        const double ab = fAB[j * D + i] - shift_;
        s.first[i] += w * b * (ab - a);
        s.total[i] += w * (a - ab) * (a - ab);
      }
    }
  });
}

void SobolSums::Estimate(const Sums& s, std::size_t i, double& first, double& total) {
  const double mean = (s.a + s.b) / (2.0 * s.w);
  const double variance = (s.aa + s.bb) / (2.0 * s.w) - mean * mean;
  first = (s.first[i] / s.w) / variance;
  total = (s.total[i] / (2.0 * s.w)) / variance;
}

std::vector<SobolIndex> SobolSums::Indices(double confidence) const {
  std::vector<SobolIndex> out(inputs_);
  const double lo = 0.5 - 0.5 * confidence, hi = 0.5 + 0.5 * confidence;
  for (std::size_t i = 0; i < inputs_; ++i) {
    Estimate(sums_[0], i, out[i].first, out[i].total);
    std::vector<double> first, total;
    for (std::size_t r = 1; r < sums_.size(); ++r) {
      double f = 0.0, t = 0.0;
      Estimate(sums_[r], i, f, t);
      // A replicate whose weights were all zero divides by w = 0 and gives NaN; it is left out,
      // since NaN would break the sort in Percentile.
      if (std::isfinite(f)) first.push_back(f);
      if (std::isfinite(t)) total.push_back(t);
    }
    out[i].firstInterval = {Percentile(first, lo), Percentile(first, hi)};
    out[i].totalInterval = {Percentile(total, lo), Percentile(total, hi)};
  }
  return out;
}

}  // namespace zef::study
