// The named cases of the tests, the fuzz seeds and the benchmarks, and the
// figures of the typical cases, pinned here once.
#ifndef ZEFCALC_TESTS_SUPPORT_CASES_H
#define ZEFCALC_TESTS_SUPPORT_CASES_H

#include <cstdint>
#include <vector>

#include "model/inlet_case.h"

namespace zeftest {

// The scalar inputs of either entry point. `size` is ZefCalib's area or
// ZefCalc's areaScale. The twelve doubles, then the two switches, are in the
// order of the entry points' argument lists (the fuzz input format too).
struct CaseInputs {
  double tideAmp;
  double tideAmp2;
  double size;
  double bayArea;
  double lossEntry;
  double lossExit;
  double channelLength;
  double manningN;
  double period;
  double perimeter;
  double prismCoef;
  double prismExp;
  std::int32_t unitSystem;
  std::int32_t relationSet;

  // The model's case of these inputs (all but size).
  zef::InletInputs Inlet() const;
  zef::InletCase Case() const { return zef::MakeInletCase(Inlet()); }
};

struct NamedCase {
  const char* name;  // also the fuzz seed's file name
  CaseInputs inputs;
};

// The typical SI section: a0 0.5 m, a1 0.05 m, area 300 m^2, bay 5e6 m^2,
// losses 0.1 and 1.0, L 500 m, n 0.03, T 44712 s, perimeter 60 m, set 0.
CaseInputs TypicalSection();
// The typical SI inlet: the same with areaScale 100 m^2 and perimeter 50 m.
CaseInputs TypicalInlet();
// The typical section and inlet in feet (unit selector 0): a0 1.64 ft,
// a1 0.164 ft, area 3229 ft^2 or areaScale 1076 ft^2, bay 5.38e7 ft^2,
// L 1640 ft, perimeter 197 or 164 ft.
CaseInputs EnglishSection();
CaseInputs EnglishInlet();
// The typical inlet with areaScale 1: the peak rises over all 200 steps.
CaseInputs AllStepsInlet();
// The typical inlet under a tide of 0.01 m: every peak lies below the stop
// velocity and far below the equilibrium velocity; no crossing.
CaseInputs WeakTideInlet();
// The typical inlet with the relation c = 1e-9, m = 1 of the caller (set 5):
// the equilibrium velocity pi / (c T) lies above every peak; no crossing.
CaseInputs NoCrossingInlet();

// Every named case of each entry point, the ones above first: typical and
// English units, unit selector 2, a relation of the caller's, no crossing,
// and degenerate inputs (zeros, NaN).
const std::vector<NamedCase>& SectionCases();
const std::vector<NamedCase>& InletCases();

// What the typical SI section gives (ZefCalib).
constexpr double TypicalSectionAmpRatio = 0x1.f8bded43427e3p-1;  // 0.98582...
constexpr double TypicalSectionEquilVel = 0x1.12e583d200d8ep+0;  // 1.07381... m/s
constexpr double TypicalSectionPeakVel = 0x1.f0c2203ac46p-1;     // 0.97023... m/s

// What the typical SI inlet gives (ZefCalc).
constexpr int TypicalInletSteps = 87;
constexpr double TypicalInletCrossArea = 0x1.0df7a0601d4edp+8;   // 269.96729088511967 m^2
constexpr double TypicalInletCrossVel = 0x1.1447eafbdc61ap+0;    // 1.07922... m/s
constexpr double TypicalInletAmpRatio = 0x1.f436300967e4cp-1;    // 0.97697...
constexpr double TypicalInletHydRadius = 0x1.598ee1c2b4dfcp+2;   // 5.39934... m

// What the English inlet gives.
constexpr int EnglishInletSteps = 94;
constexpr double EnglishInletCrossArea = 2903.8445796129367;     // ft^2
constexpr double EnglishInletCrossVel = 3.5412361091720017;      // ft/s
constexpr double EnglishInletAmpRatio = 0.93269342110793974;

}  // namespace zeftest

#endif
