// The measurable figures of a section (quantities.h) for the library's
// linear model.
//
// The linear model's answer is harmonic: with x = omega t, the sea tide is
// a0 sin x + a1 sin 2x, the bay tide a0 r sin(x - lag1) + a0 r2 sin(2x -
// lag2), and the inlet velocity the bay's rate of rise times bayArea / area,
// F (a0 r cos(x - lag1) + 2 a0 r2 cos(2x - lag2)) with F = omega bayArea /
// area (the library's series are these curves sampled every half hour).
// r, r2, lag1 and lag2 come from the model's own response at the section
// (model/, friction constant 8 as the section's), so every figure belongs to
// exactly the inlet that ZefCalib evaluates; ampRatio and peakVel are read
// from the section's result itself. The continuous figures are those of
// tidal_curve.h, accurate to about 1e-13 relative (lagHighWater to about
// 1e-12 degrees).
#ifndef ZEFCALC_STUDY_LINEAR_QUANTITIES_H
#define ZEFCALC_STUDY_LINEAR_QUANTITIES_H

#include "study/case/case_inputs.h"
#include "study/models/quantities.h"
#include "study/models/results.h"
#include "study/models/tidal_curve.h"

namespace zef::study {

// The linear model's continuous answer at the case's section (its `area`).
struct LinearHarmonics {
  double omega = 0.0;   // 2 pi / T, rad/s
  TidalCurve sea;       // sea level [m or ft] against x = omega t
  TidalCurve bay;       // bay level
  TidalCurve velocity;  // inlet velocity [m/s or ft/s], + into the bay
  double ampRatio = 0.0;  // r of the response
};

// HarmonicsOf - the answer at the section of a checked section case.
LinearHarmonics HarmonicsOf(const CaseInputs& inputs);

// LinearQuantities - every figure of quantities.h for the section whose
// library result is `section` (the same case).
SectionQuantities LinearQuantities(const CaseInputs& inputs,
                                   const SectionResult& section);

}  // namespace zef::study

#endif
