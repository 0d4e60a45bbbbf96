// The checked run of ZefCalib: every output written on every call, nothing
// else touched, the time axis in hours, areaOut a copy of the area, and the
// same bits from a second call.
#include "fail.h"
#include "float_mode.h"
#include "guarded_block.h"
#include "harness.h"

namespace zefcheck {

void CheckZefCalib(const std::uint8_t* data, std::size_t size) {
  using A = zeftest::SectionArg;
  static const char* const entry = "ZefCalib";
  const Scalars s = Decode(data, size);
  const FloatModeScope floatMode(FloatModeOf(data, size));

  zeftest::SectionBlock first(s);
  first.Call();
  Require(entry, first.CheckFrame());
  for (int arg : {A::HydRadius, A::SeaTide, A::BayTide, A::TimeAxis, A::AmpRatio,
                  A::Velocity, A::EquilVel, A::AreaOut}) {
    Require(entry, first.CheckWritten(arg, 0, first.regions()[static_cast<std::size_t>(arg)].count));
  }
  Require(entry, first.CheckHours(A::TimeAxis));
  if (first.Bits(A::AreaOut) != first.Bits(A::Area)) {
    Fail(entry, {"areaOut is not a copy of area", first.Bits(A::AreaOut), first.Bits(A::Area)});
  }

  zeftest::SectionBlock second(s, zeftest::SecondFillBits);
  second.Call();
  Require(entry, first.CheckSameOutputs(second));
}

}  // namespace zefcheck
