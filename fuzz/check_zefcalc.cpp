// The checked run of ZefCalc: nothing but the outputs touched, and every
// output what the model's sweep gives with every step's velocity series
// formed in full: the peaks, whatever way the entry point finds them, are the
// largest samples of the full series bit for bit, the crossing and the
// curves at it, or the sentinels and the last step's curve without one, the
// caller's contents wherever nothing is written; and the same bits from a
// second call.
#include "fail.h"
#include "float_mode.h"
#include "full_sweep.h"
#include "guarded_block.h"
#include "harness.h"

namespace zefcheck {

void CheckZefCalc(const std::uint8_t* data, std::size_t size) {
  static const char* const entry = "ZefCalc";
  const Scalars s = Decode(data, size);
  const FloatModeScope floatMode(FloatModeOf(data, size));

  zeftest::SweepBlock first(s);
  first.Call();
  Require(entry, first.CheckFrame());
  if (first.Steps() == 0) Fail(entry, {"no sweep step written", 0, 0});
  // Every output that is written is written with defined values.
  const std::size_t steps = static_cast<std::size_t>(first.Steps());
  using A = zeftest::SweepArg;
  for (int arg : {A::SweepArea, A::PeakVel, A::EquilVel}) {
    Require(entry, first.CheckWritten(arg, 0, steps));
  }
  for (int arg : {A::HydRadius, A::AmpRatio, A::CrossArea, A::CrossVel}) {
    Require(entry, first.CheckWritten(arg, 0, 1));
  }
  Require(entry, first.CheckWritten(A::Velocity, 0, ZEFCALC_SERIES_LENGTH));

  zeftest::FullSweep full;
  zeftest::RunFullSweep(s, &full);
  Require(entry, zeftest::DifferenceFromFullSweep(first, full));
  if (full.result.crossed) {
    for (int arg : {A::SeaTide, A::BayTide}) {
      Require(entry, first.CheckWritten(arg, 0, ZEFCALC_SERIES_LENGTH));
    }
  }

  zeftest::SweepBlock second(s, zeftest::SecondFillBits);
  second.Call();
  Require(entry, first.CheckSameOutputs(second));
}

}  // namespace zefcheck
