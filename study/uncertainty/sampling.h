// Sample designs whose every draw is a function of (seed, sample index,
// dimension) alone, so that a study may be computed in any order, on any
// number of threads, in chunks of any size, and give the same bits.
//
//   Counter   a counter-based generator: the draw for (seed, stream, index)
//             is SplitMix64's finaliser applied over the three words, a
//             bijective 64-bit mix whose outputs pass BigCrush (Steele, Lea
//             and Flood 2014); 53 of its bits make a uniform in (0, 1).
//   Permutation  a keyed permutation of 0 .. n-1: a balanced Feistel network
//             of six rounds over the smallest power of four at least n, its
//             round function the counter generator, restricted to 0 .. n-1
//             by cycle walking (Black and Rogaway 2002). Any entry is
//             computed on its own, in a few rounds on average.
//   SampleDesign  n points in the unit cube: plain Monte Carlo (independent
//             uniforms), or a Latin hypercube (McKay, Beckman and Conover
//             1979): in each dimension the point of index j falls in stratum
//             P_d(j) of n equal strata, P_d a keyed permutation, at a
//             uniform place inside it.
#ifndef ZEFCALC_STUDY_SAMPLING_H
#define ZEFCALC_STUDY_SAMPLING_H

#include <cstdint>

namespace zef::study {

// The 64-bit draw of the counter generator.
std::uint64_t CounterDraw(std::uint64_t seed, std::uint64_t stream, std::uint64_t index);

// A uniform in the open interval (0, 1) from a 64-bit draw.
inline double OpenUniform(std::uint64_t bits) {
  return (static_cast<double>(bits >> 11) + 0.5) * 0x1.0p-53;
}

class Permutation {
 public:
  Permutation(std::uint64_t size, std::uint64_t key);
  std::uint64_t operator()(std::uint64_t index) const;

 private:
  std::uint64_t Encrypt(std::uint64_t v) const;
  std::uint64_t size_;
  std::uint64_t key_;
  unsigned halfBits_;
  std::uint64_t halfMask_;
};

enum class Sampling { LatinHypercube, MonteCarlo };

class SampleDesign {
 public:
  // n points in `dimensions` dimensions; the seed picks the design.
  SampleDesign(Sampling sampling, std::uint64_t points, unsigned dimensions,
               std::uint64_t seed);
  // The coordinate of point `index` in dimension `dimension`, in (0, 1).
  double Uniform(std::uint64_t index, unsigned dimension) const;
  unsigned dimensions() const { return dimensions_; }

 private:
  Sampling sampling_;
  std::uint64_t points_;
  unsigned dimensions_;
  std::uint64_t seed_;
};

}  // namespace zef::study

#endif
