// Replays inputs through the checked runs without libFuzzer, so the native
// test suite covers the harness and any corpus can be re-checked by hand:
//   zefcalc_replay calib|calc [--builtin] [--specials] [PATH...]
// --builtin adds the seed cases; --specials also runs every input with each
// field in turn set to each special value, and under every floating-point
// environment the input format can ask for; PATH is a file or a directory of
// files (for example a fuzzing corpus or a crash artifact). A violation
// aborts with a message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using Input = std::vector<std::uint8_t>;

bool ReadFile(const std::filesystem::path& path, Input* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zefcalc_replay calib|calc [--builtin] [--specials] [PATH...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string entry = argv[1];
  if (entry != "calib" && entry != "calc") return Usage();
  void (*check)(const std::uint8_t*, std::size_t) =
      entry == "calib" ? zefcheck::CheckZefCalib : zefcheck::CheckZefCalc;

  bool specials = false;
  std::vector<Input> inputs;
  for (int a = 2; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--specials") {
      specials = true;
    } else if (arg == "--builtin") {
      for (const zefcheck::Seed& seed :
           entry == "calib" ? zefcheck::SectionSeeds() : zefcheck::InletSeeds()) {
        inputs.push_back(zefcheck::Encode(seed.scalars));
      }
    } else {
      std::vector<std::filesystem::path> files;
      std::error_code ec;
      if (std::filesystem::is_directory(arg, ec)) {
        for (const auto& e : std::filesystem::directory_iterator(arg)) {
          if (e.is_regular_file()) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
      } else {
        files.emplace_back(arg);
      }
      for (const auto& f : files) {
        Input in;
        if (!ReadFile(f, &in)) {
          std::fprintf(stderr, "zefcalc_replay: cannot read %s\n", f.string().c_str());
          return 2;
        }
        inputs.push_back(std::move(in));
      }
    }
  }
  if (inputs.empty()) return Usage();

  std::size_t runs = 0;
  for (const Input& in : inputs) {
    check(in.data(), in.size());
    ++runs;
    if (!specials) continue;
    for (int mode = 1; mode < zefcheck::FloatModeCount; ++mode) {
      Input variant = in;
      zefcheck::SetFloatMode(&variant, static_cast<std::uint8_t>(mode));
      check(variant.data(), variant.size());
      ++runs;
    }
    for (int field = 0; field < zefcheck::FieldCount; ++field) {
      const std::size_t n = field < zefcheck::DoubleFieldCount
                                ? zefcheck::SpecialDoubles().size()
                                : zefcheck::SpecialInts().size();
      for (std::size_t k = 0; k < n; ++k) {
        Input variant = in;
        zefcheck::SetSpecial(&variant, field, k);
        check(variant.data(), variant.size());
        ++runs;
      }
    }
  }
  std::printf("zefcalc_replay %s: %zu inputs checked\n", entry.c_str(), runs);
  return 0;
}
