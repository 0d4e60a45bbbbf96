/*
 * Builds the nonlinear tests' inlets from the library tests' own inputs, so that both models run
 * on the same numbers; the caller supplies the area, in the unit system of the chosen inlet.
 */
#include "cases.h"

#include <algorithm>
#include <cmath>

#include "tests/support/cases.h"

namespace zef::nl::test {

namespace {

// The named case of the library's tests as the nonlinear model's inlet.
InletCase FromInputs(const zeftest::CaseInputs& in, double area) {
  InletCase c;
  c.unitSystem = in.unitSystem;
  c.sea.tideAmp = in.tideAmp;
  c.sea.tideAmp2 = in.tideAmp2;
  c.sea.period = in.period;
  c.area = area;
  c.perimeter = in.perimeter;
  c.channelLength = in.channelLength;
  c.manningN = in.manningN;
  c.lossEntry = in.lossEntry;
  c.lossExit = in.lossExit;
  c.bayArea = in.bayArea;
  return c;
}

}  // namespace

InletCase TypicalSI(double area) { return FromInputs(zeftest::TypicalInlet(), area); }

InletCase TypicalEnglish(double area) { return FromInputs(zeftest::EnglishInlet(), area); }

double RelDiff(double a, double b, double floor) {
  // The floor keeps the divisor above zero: two zeros give 0 / 1e-300 = 0 instead of NaN.
  return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), floor});
}

}  // namespace zef::nl::test
