// Writes the seed corpus of both fuzz targets:
//   zefcalc_write_seeds OUTDIR   -> OUTDIR/zefcalib/NAME, OUTDIR/zefcalc/NAME
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "harness.h"

namespace {

// Stops at the first failure and leaves the files already written in place.
bool WriteAll(const std::filesystem::path& dir, const std::vector<zefcheck::Seed>& seeds) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // An existing directory is not an error, so the error code is tested and not the return value,
  // which is false in that case.
  if (ec) return false;
  for (const zefcheck::Seed& seed : seeds) {
    const std::vector<std::uint8_t> bytes = zefcheck::Encode(seed.scalars);
    std::ofstream out(dir / seed.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both opening
    // and writing.
    if (!out) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zefcalc_write_seeds OUTDIR\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // If the first directory fails, the second is not attempted.
  if (!WriteAll(root / "zefcalib", zefcheck::SectionSeeds()) ||
      !WriteAll(root / "zefcalc", zefcheck::InletSeeds())) {
    std::fprintf(stderr, "zefcalc_write_seeds: cannot write under %s\n", argv[1]);
    return 1;
  }
  return 0;
}
