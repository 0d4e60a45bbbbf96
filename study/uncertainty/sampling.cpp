#include "study/uncertainty/sampling.h"

namespace zef::study {

namespace {

std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The streams of the draws, kept apart by their top word.
constexpr std::uint64_t PermutationStream = 0x5045524dull << 32;  // "PERM"
constexpr std::uint64_t JitterStream = 0x4a495454ull << 32;       // "JITT"
constexpr std::uint64_t PlainStream = 0x504c4149ull << 32;        // "PLAI"

constexpr int FeistelRounds = 6;

}  // namespace

std::uint64_t CounterDraw(std::uint64_t seed, std::uint64_t stream, std::uint64_t index) {
  return Mix(Mix(Mix(seed) ^ stream) ^ index);
}

Permutation::Permutation(std::uint64_t size, std::uint64_t key) : size_(size), key_(key) {
  // The smallest power of four, 2^(2 halfBits), that holds 0 .. size-1.
  halfBits_ = 1;
  while (halfBits_ < 32 && (std::uint64_t{1} << (2 * halfBits_)) < size) ++halfBits_;
  halfMask_ = (std::uint64_t{1} << halfBits_) - 1;
}

std::uint64_t Permutation::Encrypt(std::uint64_t v) const {
  std::uint64_t left = v >> halfBits_, right = v & halfMask_;
  for (int round = 0; round < FeistelRounds; ++round) {
    const std::uint64_t f =
        CounterDraw(key_, static_cast<std::uint64_t>(round), right) & halfMask_;
    const std::uint64_t next = left ^ f;
    left = right;
    right = next;
  }
  return (left << halfBits_) | right;
}

std::uint64_t Permutation::operator()(std::uint64_t index) const {
  // The network permutes the whole power of four; walking the cycle from
  // an index below `size` reaches another below it first, which makes the
  // restriction a permutation of 0 .. size-1.
  std::uint64_t v = Encrypt(index);
  while (v >= size_) v = Encrypt(v);
  return v;
}

SampleDesign::SampleDesign(Sampling sampling, std::uint64_t points, unsigned dimensions,
                           std::uint64_t seed)
    : sampling_(sampling), points_(points), dimensions_(dimensions), seed_(seed) {}

double SampleDesign::Uniform(std::uint64_t index, unsigned dimension) const {
  if (sampling_ == Sampling::MonteCarlo)
    return OpenUniform(CounterDraw(seed_, PlainStream | dimension, index));
  // Each call builds the dimension's permutation anew: it is a key and two
  // numbers, cheaper than any table of it.
  const Permutation stratum(points_, CounterDraw(seed_, PermutationStream | dimension, 0));
  const double jitter = OpenUniform(CounterDraw(seed_, JitterStream | dimension, index));
  const double u = (static_cast<double>(stratum(index)) + jitter) / static_cast<double>(points_);
  // (stratum + jitter) / n is below 1 for every stratum but may round to 1
  // for very large n; keep it inside the open interval.
  return u < 1.0 ? u : 0x1.fffffffffffffp-1;
}

}  // namespace zef::study
