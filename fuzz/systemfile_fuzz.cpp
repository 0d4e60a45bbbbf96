// libFuzzer target: the study layer's system-file reader (TOML) on
// arbitrary file contents. Beyond crashes and sanitizer reports it checks
// the reader's contract: a refused text comes with messages that name it;
// an accepted one has an inlet and gives a network, at the given areas,
// that the nonlinear model accepts with every basin in it, within the
// network's size cap, with every channel's area within its basins'
// surfaces and the tide and the channels within their physical bounds; its
// search's cost is counted without overflow and, when not
// refused, is within the cap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/physical_bounds.h"
#include "study/case/run_cost.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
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
    if (c->basins.size() + c->channels.size() > zef::study::MaxNetworkSize)
      Fail("accepted a network beyond the size cap", std::to_string(c->channels.size()));
    for (const zef::study::SystemChannel& sc : c->channels)
      for (const int end : {sc.channel.from, sc.channel.to})
        if (end != zef::nl::Sea &&
            sc.channel.area > c->basins[static_cast<std::size_t>(end)].basin.surfaceArea)
          Fail("accepted a channel larger than its basin", sc.name);
    // Within the physical bounds the nonlinear solver handles.
    using zef::study::Key;
    const auto bounded = [&](Key key, double v, const std::string& where) {
      if (zef::study::PhysicalBoundProblem(key, v, c->unitSystem))
        Fail("accepted a value beyond its physical bound", where);
    };
    bounded(Key::TideAmp, c->sea.tideAmp, "tideAmp");
    bounded(Key::TideAmp2, c->sea.tideAmp2, "tideAmp2");
    for (const zef::nl::Constituent& k : c->sea.constituents)
      if (zef::study::AmplitudeBoundProblem(k.amplitude, c->unitSystem))
        Fail("accepted a value beyond its physical bound", "amplitude");
    for (const zef::study::SystemChannel& sc : c->channels) {
      bounded(Key::ChannelLength, sc.channel.length, sc.name);
      bounded(Key::Perimeter, sc.channel.perimeter, sc.name);
      bounded(Key::LossEntry, sc.channel.lossEntry, sc.name);
      bounded(Key::LossExit, sc.channel.lossExit, sc.name);
    }
    const zef::study::EquilibriumSearchOptions search;
    if (zef::study::SearchCostRefusal(model, search).empty()) {
      const double solves = zef::study::ScanSolves(model.InletCount(), [](std::size_t k) {
        return static_cast<double>(zef::study::DefaultPoints(k));
      });
      if (!(solves <= zef::study::MaxSearchSolves)) Fail("a search beyond the cap not refused", origin);
    }
  } else {
    if (errors.empty()) Fail("refused without a message", origin);
    for (const std::string& e : errors)
      if (e.compare(0, origin.size(), origin) != 0) Fail("message does not name the file", e);
  }
  return 0;
}
