// The linear model's named numbers, as the study layer reads them.
//
// The study calls the library through its entry points (zefcalc.h), which
// carry no constants but the array sizes. The numbers below are the model's
// own rules and constants, which the study prints (the last trial area, the
// stop velocity, the relations' formulas) and reasons with; a copy of them in the study
// would drift from the model unseen. So this header is the one place the
// study includes model/ for numbers: it re-exports them, and everything in
// study/ and above reads them from here.
#ifndef ZEFCALC_STUDY_MODEL_NUMBERS_H
#define ZEFCALC_STUDY_MODEL_NUMBERS_H

#include <cstdint>
#include <string>

#include "model/constants.h"
#include "model/sweep_rule.h"
#include "model/units.h"

namespace zef::study {

// Pi in double and the unit conversions (model/units.h).
using zef::MetresPerFoot;
using zef::Pi;
using zef::SecondsPerDay;
using zef::SecondsPerHour;

// The sweep's trial areas and stop rule (model/sweep_rule.h).
using zef::LastSweepFactor;
using zef::MaxSweepSteps;
using zef::NextSweepFactor;
using zef::SweepFactor;
using zef::SweepGoesOn;
using zef::SweepStops;

// StopVelocity - the stop velocity of a unit system as the library selects
// it: 0.33000001311302185 m/s for any selector but 0, 1 ft/s for 0.
inline double StopVelocity(std::int32_t unitSystem) {
  return zef::UnitConstants(unitSystem).stopVelocity;
}

// The library's conventions that its answers depend on (model/constants.h):
// the bay overtide's fixed lag, and the friction constants of a section and
// of a sweep step in feet.
using zef::Lag2Offset;
using zef::PiF;
using zef::SectionFrictionConst;
using zef::SweepFrictionEnglish;

// The built-in area-prism relations in decimal, c and m (model/constants.h).
using zef::BuiltInRelationCount;
using zef::BuiltInRelationDecimals;
using zef::PrismRelationDecimals;

// The sweep's rule in words, from the model's numbers, for messages and help.
std::string SweepFactorsText();    // the first three factors of areaScale
std::string StopVelocitiesText();  // the stop velocity of each unit system
std::string MaxSweepStepsText();   // the most steps a sweep takes
std::string LastSweepFactorText(); // the last step's factor to 3 digits

}  // namespace zef::study

#endif
