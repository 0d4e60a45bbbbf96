// One inlet case: the caller's description of an inlet, all but its area,
// and the constants of a call that follow from it, formed once per call.
#ifndef ZEFCALC_MODEL_INLET_CASE_H
#define ZEFCALC_MODEL_INLET_CASE_H

#include <cstdint>

#include "model/area_prism.h"
#include "model/constants.h"

namespace zef {

// The caller's inputs, in the caller's unit system (lengths in m or ft,
// areas in their squares, the period in s). Nothing is checked.
struct InletInputs {
  double tideAmp;        // a0, sea amplitude of the main constituent
  double tideAmp2;       // a1, sea amplitude of the constituent at twice its frequency
  double bayArea;        // Ab, bay surface area
  double lossEntry;      // entrance loss coefficient
  double lossExit;       // exit loss coefficient
  double channelLength;  // L, inlet channel length
  double manningN;       // Manning's n, the same number in either unit system
  double perimeter;      // wetted perimeter; hydraulic radius R = area / perimeter
  double period;         // T, period of the main constituent, s
  std::int32_t unitSystem;   // 0 English, nonzero SI (see UnitConstants)
  std::int32_t relationSet;  // 0..3 built-in area-prism relation, else the caller's
  double prismCoef;      // c of the caller's relation A = c P^m
  double prismExp;       // m of the caller's relation
};

// The inputs with the constants of the call.
struct InletCase : InletInputs {
  UnitValues units;      // gravity, sweep friction constant, stop velocity
  AreaPrism relation;    // the area-prism relation of the call
  double omega;          // TwoPi / T, rad/s
  double omegaDays;      // TwoPi / (T / SecondsPerDay), rad/day
};

// MakeInletCase - the case of the caller's inputs: the unit constants of the
// selector, the area-prism relation, and the frequencies of the period.
InletCase MakeInletCase(const InletInputs& inputs);

}  // namespace zef

#endif
