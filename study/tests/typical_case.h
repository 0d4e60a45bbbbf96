// The typical inlets of the examples, as case records for the tests.
#ifndef ZEFCALC_STUDY_TESTS_TYPICAL_CASE_H
#define ZEFCALC_STUDY_TESTS_TYPICAL_CASE_H

#include "study/case/case_inputs.h"

namespace zef::study::testing {

inline CaseInputs TypicalInlet() {
  CaseInputs c;
  c.tideAmp = 0.5;
  c.tideAmp2 = 0.05;
  c.areaScale = 100;
  c.area = 300;
  c.bayArea = 5e6;
  c.lossEntry = 0.1;
  c.lossExit = 1.0;
  c.channelLength = 500;
  c.manningN = 0.03;
  c.period = 44712;
  c.perimeter = 50;
  c.unitSystem = 1;
  c.relationSet = 0;
  return c;
}

// The same inlet in feet (examples/typical_english_inlet.toml).
inline CaseInputs TypicalEnglishInlet() {
  CaseInputs c = TypicalInlet();
  c.unitSystem = 0;
  c.tideAmp = 1.64;
  c.tideAmp2 = 0.164;
  c.areaScale = 1076;
  c.perimeter = 164;
  c.channelLength = 1640;
  c.bayArea = 5.38e7;
  return c;
}

}  // namespace zef::study::testing

#endif
