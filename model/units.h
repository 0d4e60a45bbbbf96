// Pi in double and the unit conversions, for every layer above the library.
//
// The library's own formulas use pi in single precision (PiF, TwoPi and
// ThreePi in constants.h) and must keep it; the study layer, the nonlinear
// model and the tools use the double nearest pi. Both are named here or in
// constants.h so that no other file holds a literal of its own.
#ifndef ZEFCALC_MODEL_UNITS_H
#define ZEFCALC_MODEL_UNITS_H

namespace zef {

// The double nearest pi (pi - Pi is about 1.2e-16).
constexpr double Pi = 0x1.921fb54442d18p+1;  // 3.141592653589793
// The international foot (1959): 0.3048 m exactly by definition, here
constexpr double MetresPerFoot = 0x1.381d7dbf487fdp-2;  // 0.3048, the double nearest
constexpr double SecondsPerHour = 3600.0;

static_assert(Pi == 3.14159265358979323846, "the double nearest pi");
static_assert(MetresPerFoot == 0.3048, "the decimal of the definition");

}  // namespace zef

#endif
