// The named inlets of the nonlinear tests.
#ifndef ZEFCALC_NONLINEAR_TESTS_CASES_H
#define ZEFCALC_NONLINEAR_TESTS_CASES_H

#include "nonlinear/inlet.h"

namespace zef::nl::test {

// examples/typical_si_inlet.toml at one area (perimeter 50).
InletCase TypicalSI(double area);
// The same inlet in feet (examples/typical_english_inlet.toml).
InletCase TypicalEnglish(double area);

// Relative difference |a - b| / max(|a|, |b|, floor).
double RelDiff(double a, double b, double floor = 1e-300);

}  // namespace zef::nl::test

#endif
