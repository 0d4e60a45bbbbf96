/*
 * Runs the model's own sweep of a case into a FullSweep, then compares what a block holds after
 * its call with that result, bit for bit. RunFullSweep must have filled the FullSweep before
 * DifferenceFromFullSweep reads it, and both must be given the same case. The comparison returns
 * the first difference it meets; an empty Violation means that it found none.
 */
#include "full_sweep.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "model/time_axis.h"

namespace zeftest {

namespace {

// Comparing bits lets a NaN match an identical NaN and keeps -0 apart from 0; == on doubles does
// neither.
std::uint64_t BitsOf(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Cells [0, count) of an output hold the reference's bits.
Violation Same(const SweepBlock& block, int arg, const char* name,
               const double* want, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t got = block.Bits(arg, static_cast<int>(k));
    if (got != BitsOf(want[k])) {
      return {std::string(name) + "[" + std::to_string(k) + "] is not the full sweep's",
              got, BitsOf(want[k])};
    }
  }
  return {};
}

}  // namespace

void RunFullSweep(const CaseInputs& inputs, FullSweep* out) {
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  out->result = zef::Sweep(inputs.Case(), inputs.size, days, zef::PeakMode::Full,
                           {out->sweepArea, out->peakVel, out->equilVel},
                           {out->velocity, out->seaTide, out->bayTide});
}

Violation DifferenceFromFullSweep(const SweepBlock& block, const FullSweep& full) {
  using A = SweepArg;
  const zef::SweepResult& r = full.result;
  const auto steps = static_cast<std::size_t>(r.steps);
  const std::size_t series = zef::SeriesLength;
  // Without a crossing the count is 0, so Same reads nothing from full.seaTide and full.bayTide,
  // which are unwritten then.
  const std::size_t curves = r.crossed ? series : 0;
  // The count is settled first because the comparisons below use steps as the length of the
  // block's sweep arrays too.
  if (block.Steps() != r.steps) {
    return {"the sweep wrote " + std::to_string(block.Steps()) + " entries, the full sweep " +
                std::to_string(r.steps),
            static_cast<std::uint64_t>(block.Steps()), static_cast<std::uint64_t>(r.steps)};
  }
  const struct {
    int arg;
    const char* name;
    const double* want;
    std::size_t count;
  } arrays[] = {
      {A::SweepArea, "sweepArea", full.sweepArea, steps},
      {A::PeakVel, "peakVel", full.peakVel, steps},
      {A::EquilVel, "equilVel", full.equilVel, steps},
      {A::HydRadius, "hydRadius", &r.hydRadius, 1},
      {A::AmpRatio, "ampRatio", &r.ampRatio, 1},
      {A::CrossArea, "crossArea", &r.crossArea, 1},
      {A::CrossVel, "crossVel", &r.crossVel, 1},
      {A::Velocity, "velocity", full.velocity, series},
      {A::SeaTide, "seaTide", full.seaTide, curves},
      {A::BayTide, "bayTide", full.bayTide, curves},
  };
  for (const auto& a : arrays) {
    if (Violation v = Same(block, a.arg, a.name, a.want, a.count)) return v;
  }
  for (int arg : {A::SweepArea, A::PeakVel, A::EquilVel}) {
    // If steps is 3, cells 3 to MaxSweepSteps - 1 must still hold the block's fill.
    if (Violation v = block.CheckKept(arg, steps, zef::MaxSweepSteps)) return v;
  }
  if (!r.crossed) {
    for (int arg : {A::SeaTide, A::BayTide}) {
      if (Violation v = block.CheckKept(arg, 0, series)) return v;
    }
  }
  return block.CheckHours(A::TimeAxis);
}

}  // namespace zeftest
