// libFuzzer target: the study layer's evolution case reader (TOML: an inlet
// case with its [evolution] and [[event]] tables) on arbitrary file
// contents. Beyond crashes and sanitizer reports it checks the reader's
// contract: a refused text comes with messages that name it; an accepted one
// passes the case checks and the evolution's own, and asks for bounded work
// (the reported times and the histories within their caps, and, for the
// nonlinear model's inputs, the span a solve integrates within
// run_cost.h's).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/case_check.h"
#include "study/case/run_cost.h"
#include "study/evolution/evolution_case.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "evolution case reader: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace study = zef::study;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string origin = "fuzz.toml";
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  const auto c = study::ReadEvolutionText(text, origin, {}, errors, &warnings);
  if (!c) {
    if (errors.empty()) Fail("refused without a message", origin);
    for (const std::string& e : errors)
      if (e.compare(0, origin.size(), origin) != 0) Fail("message does not name the file", e);
    return 0;
  }
  if (!errors.empty()) Fail("accepted with errors", errors.front());
  const std::vector<study::CaseError> problems = study::CheckCase(c->inputs, study::Mode::Sweep);
  if (!problems.empty()) Fail("accepted a case that fails its checks", problems.front().Text());
  const std::vector<study::CaseError> evolution = study::CheckEvolution(c->settings, c->inputs);
  if (!evolution.empty())
    Fail("accepted an evolution that fails its checks", evolution.front().Text());
  const study::EvolutionSettings& s = c->settings;
  if (s.histories < 1 || s.histories > study::MaxHistories)
    Fail("accepted histories beyond the cap", std::to_string(s.histories));
  const double step = s.outputStep.value_or(s.years / 100.0);
  if (!(s.years / step + 1.0 <= study::MaxOutputTimes * (1.0 + 1e-12)))
    Fail("accepted more reported times than the cap", std::to_string(s.years / step));
  const study::CaseInputs& in = c->inputs;
  if (study::SeaForcingOf(in) == study::SeaForcing::Constituents) {
    if (!(1.0 + std::floor(in.duration / in.period) <= study::MaxMainPeriods))
      Fail("accepted a duration beyond the span cap", std::to_string(in.duration));
    for (const auto& k : in.constituents)
      if (k.period < study::MinConstituentPeriodFraction * in.period)
        Fail("accepted a constituent period below the floor", std::to_string(k.period));
  }
  return 0;
}
