// Every fixed number of the inlet model, and the unit-dependent constants.
//
// The model's literals are single-precision values widened to double; each
// constant below is that exact double, written as a hex-float literal with
// its decimal form beside it. Nothing else in the library holds a literal of
// its own, except the small integers of the formulas (2, 4, 5, 8, 10, 16,
// 25, 64, 0.5), which are exact in binary.
//
// Units: the caller's unit system throughout, English (feet, seconds) or SI
// (metres, seconds); angles in radians; times in seconds, except the time
// axis, which is in days while a call computes.
#ifndef ZEFCALC_MODEL_CONSTANTS_H
#define ZEFCALC_MODEL_CONSTANTS_H

#include <cstdint>

namespace zef {

constexpr double TwoPi = 0x1.921fb6p+2;            // 6.2831854820251465, float 2*pi
constexpr double PiF = 0x1.921fb6p+1;              // 3.1415927410125732, float pi
// 3 pi, formed in double from PiF. The response forms its friction
// parameter as theta = (16 beta / 3pi) K a0 Ab / (2 A L) and uses theta r / 2
// as the linear friction of the flow: 8 / (3 pi) is Lorentz's factor, the
// linear friction that dissipates over a sinusoidal cycle what the quadratic
// loss K |u| u / 2g does.
constexpr double ThreePi = 0x1.2d97c88p+3;         // 9.42477822303772 = 3 * PiF in double
// 184 degrees in radians (PiF * 184 / 180 in double): the offset of the
// phase of the bay's second constituent as the response forms it.
constexpr double Lag2Offset = 0x1.9b0f595555555p+1; // 3.2114059130350747 = PiF * 184 / 180
// The exponent of the hydraulic radius in Manning's friction factor.
constexpr double OneThird = 0x1.555556p-2;         // 0.3333333432674408, float 1/3
constexpr double SecondsPerDay = 86400.0;

// The sweep factors: trial area = factor * areaScale for factor =
// SweepStart, SweepStart + SweepStep, ... (added in double, so the factors
// drift slightly from exact tenths) while factor <= SweepLimit.
constexpr double SweepStart = 0x1.0624dep-10;  // 0.0010000000474974513, float 0.001
constexpr double SweepStep = 0x1.99999ap-4;    // 0.10000000149011612, float 0.1
constexpr double SweepLimit = 20.0;
// Written to the crossing area, crossing velocity and amplitude ratio when
// the sweep's curves do not cross.
constexpr double NoCrossing = -9999.0;

// Samples of a series: two days in half-hour steps, 0 ... 96.
constexpr int SeriesLength = 97;
// The largest number of sweep steps (the factors up to SweepLimit).
constexpr int MaxSweepSteps = 200;

// Friction constant of the single-section evaluation and of the evaluation
// at the crossing area, in both unit systems: f = 8 g n^2 / R^(1/3), the
// Darcy-Weisbach factor of Manning's n in SI units. In feet it is kept too
// (not the sweep's 3.6), so there these evaluations take 8 / 3.6, about 2.2
// times the friction factor of the sweep steps.
constexpr double SectionFrictionConst = 8.0;

// Unit table, SI column (selector nonzero) and English column (selector 0).
constexpr double GravitySI = 0x1.39eb86p+3;          // 9.8100004196167, float 9.81 m/s^2
constexpr double GravityEnglish = 0x1.01999ap+5;     // 32.20000076293945, float 32.2 ft/s^2
// Friction constants of the sweep steps: 8 in SI; in feet 3.6, about
// 8 / 1.486^2, Manning's formula with its English factor 1.486.
constexpr double SweepFrictionSI = 8.0;
constexpr double SweepFrictionEnglish = 0x1.ccccccp+1; // 3.5999999046325684, float 3.6
// The sweep may stop once the peak velocity has fallen below these.
constexpr double StopVelocitySI = 0x1.51eb86p-2;     // 0.33000001311302185, float 0.33 m/s
constexpr double StopVelocityEnglish = 1.0;          // ft/s

// Built-in area-prism relations A = c * P^m (A in m^2 or ft^2, P in m^3 or
// ft^3), used inverted as P = (A/c)^e. Sets 0, 1 and 2 are Jarrett's (1976)
// fits for all inlets on the Atlantic, Gulf and Pacific coasts of the United
// States; set 3 is A = 7.489e-4 P^0.86 (SI), 3.76e-4 P^0.86 (feet). The SI
// coefficient of each set is its English one times 0.3048^(2 - 3m), to the
// four digits given. The inverse exponents e are float quotients 1/m of
// float m.
struct PrismRelation {
  double coefSI;       // c when the unit selector equals 1
  double coefEnglish;  // c for every other selector
  double invExponent;  // e = 1/m
};

constexpr int BuiltInRelationCount = 4;
constexpr PrismRelation BuiltInRelations[BuiltInRelationCount] = {
    {0x1.fddc0ep-16, 0x1.040bfep-17, 0x1.e79e7cp-1},   // 3.039e-5, 7.75e-6, 1/1.05
    {0x1.e82a2p-11, 0x1.07314cp-11, 0x1.30c30cp+0},    // 9.311e-4, 5.02e-4, 1/0.84
    {0x1.290fc4p-12, 0x1.f31f46p-14, 0x1.195194p+0},   // 2.833e-4, 1.19e-4, 1/0.91
    {0x1.88a3a8p-11, 0x1.8a43bcp-12, 0x1.29aca6p+0},   // 7.489e-4, 3.76e-4, 1/0.86
};

// The same relations as published, in decimal: c in SI and English units
// and the exponent m. The library's constants above are these in single
// precision (e the float quotient 1/m), widened to double; the check below
// holds the two tables together. The layers above print and reason with
// these decimals.
struct PrismRelationDecimals {
  double coefSI;       // c, A in m^2 and P in m^3
  double coefEnglish;  // c, A in ft^2 and P in ft^3
  double exponent;     // m
};

constexpr PrismRelationDecimals BuiltInRelationDecimals[BuiltInRelationCount] = {
    {3.039e-5, 7.75e-6, 1.05},
    {9.311e-4, 5.02e-4, 0.84},
    {2.833e-4, 1.19e-4, 0.91},
    {7.489e-4, 3.76e-4, 0.86},
};

constexpr bool RelationTablesAgree() {
  for (int i = 0; i < BuiltInRelationCount; ++i) {
    const PrismRelationDecimals& d = BuiltInRelationDecimals[i];
    const PrismRelation& r = BuiltInRelations[i];
    if (static_cast<double>(static_cast<float>(d.coefSI)) != r.coefSI ||
        static_cast<double>(static_cast<float>(d.coefEnglish)) != r.coefEnglish ||
        static_cast<double>(1.0f / static_cast<float>(d.exponent)) != r.invExponent)
      return false;
  }
  return true;
}
static_assert(RelationTablesAgree(), "the relations' constants are their decimals in float");

// The constants that the unit selector decides.
struct UnitValues {
  double g;              // gravity, m/s^2 or ft/s^2
  double frictionConst;  // friction constant of the sweep steps
  double stopVelocity;   // the sweep may stop once the peak falls below this, m/s or ft/s
};

// UnitConstants - gravity, sweep friction constant and stop velocity.
// Given: the caller's unit selector. Returns the SI values for any nonzero
// selector and the English values for 0. (The area-prism coefficients use a
// different test, selector == 1; see SelectAreaPrism.)
UnitValues UnitConstants(std::int32_t unitSystem);

}  // namespace zef

#endif
