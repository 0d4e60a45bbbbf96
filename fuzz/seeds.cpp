// The seed cases of both entry points: the named cases of the test support.
#include "harness.h"

namespace zefcheck {

namespace {

std::vector<Seed> SeedsOf(const std::vector<zeftest::NamedCase>& cases) {
  std::vector<Seed> seeds;
  for (const zeftest::NamedCase& c : cases) seeds.push_back({c.name, c.inputs});
  return seeds;
}

}  // namespace

std::vector<Seed> SectionSeeds() { return SeedsOf(zeftest::SectionCases()); }
std::vector<Seed> InletSeeds() { return SeedsOf(zeftest::InletCases()); }

}  // namespace zefcheck
