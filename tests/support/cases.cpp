/*
 * Builds the fixed input sets that the tests share. Two constexpr bases, one in SI and one in
 * feet, take only the size and perimeter; the named functions supply those, and With derives
 * variants by changing a few fields. Two tables then gather the cases under names and are handed
 * out by reference.
 */
#include "cases.h"

#include <limits>

namespace zeftest {

// The braces fill by position, and this order is not that of CaseInputs: bayArea moves up to
// third, perimeter comes before period, and size is dropped.
zef::InletInputs CaseInputs::Inlet() const {
  return {tideAmp,  tideAmp2,  bayArea,    lossEntry,   lossExit,
          channelLength, manningN, perimeter, period, unitSystem,
          relationSet, prismCoef, prismExp};
}

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// tideAmp, tideAmp2, size, bayArea, lossEntry, lossExit, channelLength,
// manningN, period, perimeter, prismCoef, prismExp, unitSystem, relationSet
constexpr CaseInputs Typical(double size, double perimeter) {
  return {0.5, 0.05, size, 5e6, 0.1, 1.0, 500.0, 0.03, 44712.0, perimeter,
          0.0, 1.0,  1,    0};
}
constexpr CaseInputs English(double size, double perimeter) {
  // The SI base in feet: 0.5 m * 3.28 gives 1.64, and 5e6 m^2 * 10.76 gives 5.38e7. Losses,
  // manningN and period keep their numbers.
  return {1.64, 0.164, size, 5.38e7, 0.1, 1.0, 1640.0, 0.03, 44712.0, perimeter,
          0.0,  1.0,   0,    0};
}

template <typename Change>
CaseInputs With(CaseInputs c, Change change) {
  change(c);
  return c;
}

}  // namespace

CaseInputs TypicalSection() { return Typical(300.0, 60.0); }
CaseInputs TypicalInlet() { return Typical(100.0, 50.0); }
CaseInputs EnglishSection() { return English(3229.0, 197.0); }
CaseInputs EnglishInlet() { return English(1076.0, 164.0); }

CaseInputs AllStepsInlet() {
  // Swept areas scale with size, so each step has a hundredth of the typical inlet's area.
  return With(TypicalInlet(), [](CaseInputs& c) { c.size = 1.0; });
}

CaseInputs WeakTideInlet() {
  return With(TypicalInlet(), [](CaseInputs& c) {
    // Both amplitudes shrink 50-fold, which keeps the second at a tenth of the first.
    c.tideAmp = 0.01;
    c.tideAmp2 = 0.001;
  });
}

CaseInputs NoCrossingInlet() {
  return With(TypicalInlet(), [](CaseInputs& c) {
    c.relationSet = 5;
    // With T = 44712 s this puts pi / (c T) near 70000 m/s at every area.
    c.prismCoef = 1e-9;
    c.prismExp = 1.0;
  });
}

const std::vector<NamedCase>& SectionCases() {
  // Built once, on the first call; the language makes that initialisation thread-safe, and the
  // reference stays valid until program exit. The all-zero entry also sets unitSystem to 0, the
  // selector for feet.
  static const std::vector<NamedCase> cases = {
      {"typical-si", TypicalSection()},
      {"english-units", EnglishSection()},
      {"unit-system-2", With(TypicalSection(), [](CaseInputs& c) { c.unitSystem = 2; })},
      {"custom-relation", With(TypicalSection(),
                               [](CaseInputs& c) {
                                 c.relationSet = 5;
                                 c.prismCoef = 1e-4;
                                 c.prismExp = 0.9;
                               })},
      {"one-constituent", With(TypicalSection(), [](CaseInputs& c) { c.tideAmp2 = 0.0; })},
      {"custom-zero-exponent", With(TypicalSection(),
                                    [](CaseInputs& c) {
                                      // prismCoef is still 0.0 from the base, so coefficient and
                                      // exponent are both zero here.
                                      c.relationSet = -1;
                                      c.prismExp = 0.0;
                                    })},
      {"zero-perimeter", With(TypicalSection(), [](CaseInputs& c) { c.perimeter = 0.0; })},
      {"all-zero", CaseInputs{}},
      {"nan-perimeter", With(TypicalSection(),
                             [](CaseInputs& c) {
                               c.perimeter = NaN;
                               c.unitSystem = std::numeric_limits<std::int32_t>::min();
                             })},
  };
  return cases;
}

const std::vector<NamedCase>& InletCases() {
  static const std::vector<NamedCase> cases = {
      {"typical-si", TypicalInlet()},
      {"english-units", EnglishInlet()},
      {"unit-system-2", With(TypicalInlet(), [](CaseInputs& c) { c.unitSystem = 2; })},
      {"custom-relation", With(TypicalInlet(),
                               [](CaseInputs& c) {
                                 c.relationSet = 7;
                                 c.prismCoef = 1e-4;
                                 c.prismExp = 0.9;
                               })},
      {"no-crossing", NoCrossingInlet()},
      {"weak-tide", WeakTideInlet()},
      {"all-steps", AllStepsInlet()},
      {"one-constituent", With(TypicalInlet(), [](CaseInputs& c) { c.tideAmp2 = 0.0; })},
      {"all-zero", CaseInputs{}},
      {"nan-amplitude", With(TypicalInlet(), [](CaseInputs& c) { c.tideAmp = NaN; })},
      {"nan-bay-area", With(TypicalInlet(), [](CaseInputs& c) { c.bayArea = NaN; })},
  };
  return cases;
}

}  // namespace zeftest
