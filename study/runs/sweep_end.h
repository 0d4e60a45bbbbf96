// Why the library's area sweep ended where it did.
//
// The sweep (ZefCalc) tries the factors 0.001, 0.101, 0.201, ... of
// areaScale and applies the model's stop rule after each step (both in
// model/sweep_rule.h, read through study/case/model_numbers.h): once there
// are two steps, it ends when the step's peak velocity is below the stop
// velocity of the unit system and not above the previous step's, i.e. the
// peak has fallen below it and stopped rising. Otherwise it goes on to the
// last factor. The library returns neither the reason nor the count; the
// study counts the steps (the model interface) and this reads the reason off
// the curve with the same rule.
#ifndef ZEFCALC_STUDY_SWEEP_END_H
#define ZEFCALC_STUDY_SWEEP_END_H

#include <cstdint>
#include <string>

#include "study/case/model_numbers.h"
#include "study/models/results.h"

namespace zef::study {

// The stop velocity of a unit system (the model's), m/s or ft/s.
using zef::study::StopVelocity;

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
