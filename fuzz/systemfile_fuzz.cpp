// libFuzzer target: the study layer's system-file reader (TOML) on
// arbitrary file contents. Beyond crashes and sanitizer reports it checks
// the reader's contract: a refused text comes with messages that name it;
// an accepted one has an inlet and gives a network, at the given areas,
// that the nonlinear model accepts with every basin in it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "study/systems/system.h"
#include "study/systems/system_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "system-file reader: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string origin = "fuzz.toml";
  std::vector<std::string> errors;
  const auto c = zef::study::ReadSystemText(text, origin, errors);
  if (c) {
    if (!errors.empty()) Fail("accepted with errors", errors.front());
    const zef::study::SystemModel model(*c, zef::study::PeakCriterion::Flood);
    if (model.InletCount() == 0) Fail("accepted without an inlet", origin);
    std::vector<int> basinOf;
    const zef::nl::Network net = model.NetworkAt(model.GivenAreas(), nullptr, &basinOf);
    try {
      zef::nl::CheckNetwork(net);
    } catch (const std::invalid_argument& e) {
      Fail("accepted a network the model refuses", e.what());
    }
    if (net.basins.size() != c->basins.size()) Fail("accepted a basin cut off from the sea", origin);
  } else {
    if (errors.empty()) Fail("refused without a message", origin);
    for (const std::string& e : errors)
      if (e.compare(0, origin.size(), origin) != 0) Fail("message does not name the file", e);
  }
  return 0;
}
