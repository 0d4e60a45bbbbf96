// The typical inlets of the examples, as case records for the tests: the
// named cases of the library's tests (tests/support/cases.h), with the
// section's area and the inlet's perimeter.
#ifndef ZEFCALC_STUDY_TESTS_TYPICAL_CASE_H
#define ZEFCALC_STUDY_TESTS_TYPICAL_CASE_H

#include "study/case/case_inputs.h"
#include "tests/support/cases.h"

namespace zef::study::testing {

// A case record of a named case: its inputs, the area of `section` and the
// areaScale and perimeter of `inlet`.
inline CaseInputs FromNamedCases(const zeftest::CaseInputs& section,
                                 const zeftest::CaseInputs& inlet) {
  CaseInputs c;
  c.tideAmp = inlet.tideAmp;
  c.tideAmp2 = inlet.tideAmp2;
  c.areaScale = inlet.size;
  c.area = section.size;
  c.bayArea = inlet.bayArea;
  c.lossEntry = inlet.lossEntry;
  c.lossExit = inlet.lossExit;
  c.channelLength = inlet.channelLength;
  c.manningN = inlet.manningN;
  c.period = inlet.period;
  c.perimeter = inlet.perimeter;
  c.unitSystem = inlet.unitSystem;
  c.relationSet = inlet.relationSet;
  return c;
}

// Area 300 m^2, areaScale 100 m^2, perimeter 50 m.
inline CaseInputs TypicalInlet() {
  return FromNamedCases(zeftest::TypicalSection(), zeftest::TypicalInlet());
}

// The same inlet in feet (examples/typical_english_inlet.toml): area
// 300 m^2 as in SI (the section's 3229 ft^2 is not what these tests take),
// areaScale 1076 ft^2, perimeter 164 ft.
inline CaseInputs TypicalEnglishInlet() {
  CaseInputs c = FromNamedCases(zeftest::TypicalSection(), zeftest::EnglishInlet());
  c.area = zeftest::TypicalSection().size;
  return c;
}

}  // namespace zef::study::testing

#endif
