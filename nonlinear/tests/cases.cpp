#include "cases.h"

#include <algorithm>
#include <cmath>

namespace zef::nl::test {

InletCase TypicalSI(double area) {
  InletCase c;
  c.unitSystem = 1;
  c.sea.tideAmp = 0.5;
  c.sea.tideAmp2 = 0.05;
  c.sea.period = 44712.0;
  c.area = area;
  c.perimeter = 50.0;
  c.channelLength = 500.0;
  c.manningN = 0.03;
  c.lossEntry = 0.1;
  c.lossExit = 1.0;
  c.bayArea = 5e6;
  return c;
}

InletCase TypicalEnglish(double area) {
  InletCase c = TypicalSI(area);
  c.unitSystem = 0;
  c.sea.tideAmp = 1.64;
  c.sea.tideAmp2 = 0.164;
  c.perimeter = 164.0;
  c.channelLength = 1640.0;
  c.bayArea = 5.38e7;
  return c;
}

double RelDiff(double a, double b, double floor) {
  return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), floor});
}

}  // namespace zef::nl::test
