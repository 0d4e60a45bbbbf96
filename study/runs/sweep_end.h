// Why the library's area sweep ended where it did.
//
// The sweep (ZefCalc) tries the factors 0.001, 0.101, 0.201, ... of
// areaScale. After each step it applies the stop rule: once there are two
// steps, the sweep ends when the step's peak velocity is below the stop
// velocity of the unit system (0.33 m/s in SI, 1 ft/s in English units) and
// not above the previous step's, i.e. the peak has fallen below it and
// stopped rising. Otherwise it goes on until the next factor would pass 20:
// at most 200 steps, the last at 19.9 x areaScale. The library returns
// neither the reason nor the count; the study counts the steps (the model
// interface) and this reads the reason off the curve.
//
// The stop velocities are the library's constants, single-precision values
// widened to double; the study's tests check them against the library's.
#ifndef ZEFCALC_STUDY_SWEEP_END_H
#define ZEFCALC_STUDY_SWEEP_END_H

#include <cstdint>
#include <string>

#include "study/models/results.h"

namespace zef::study {

// The stop velocity of a unit system: 0.33000001311302185 m/s for SI (any
// selector but 0, as the library reads it), 1 ft/s for English.
constexpr double StopVelocity(std::int32_t unitSystem) {
  return unitSystem == 0 ? 1.0 : static_cast<double>(0.33f);
}

// The largest factor of areaScale a sweep reaches, as the tools print it.
constexpr const char* LastSweepFactor = "19.9";

enum class SweepEndReason {
  StopVelocity,  // the stop rule ended it at `step`
  SweepLimit,    // it ran all 200 steps, to the end of the swept range
};

struct SweepEnd {
  SweepEndReason reason = SweepEndReason::SweepLimit;
  int step = 0;               // the last step made (1-based)
  double peak = 0.0;          // the peak velocity at that step
  double stopVelocity = 0.0;  // of the case's unit system
};

// HowSweepEnded - the reason, from the curve of peak velocities.
SweepEnd HowSweepEnded(std::int32_t unitSystem, const SweepResult& result);

// SweepEndSentence - e.g. "stopped at step 87: the peak velocity (0.3283
// m/s) has fallen below the stop velocity (0.33 m/s) and stopped rising",
// or "ran all 200 steps, to the end of the swept range (19.9 x areaScale)".
std::string SweepEndSentence(const SweepEnd& end, std::int32_t unitSystem);

// CrossingEvaluationNote - what differs between the sweep's steps and the
// library's evaluation at the crossing area in a unit system, or "": in
// English units the steps use the friction constant 3.6 and the evaluation
// at the crossing 8 (as the single section does), so the flood peak of the
// series there is not the peak-velocity curve's value at that area.
std::string CrossingEvaluationNote(std::int32_t unitSystem);

}  // namespace zef::study

#endif
