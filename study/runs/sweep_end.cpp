#include "study/runs/sweep_end.h"

#include <cstddef>

#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

SweepEnd HowSweepEnded(std::int32_t unitSystem, const SweepResult& r) {
  SweepEnd end;
  end.step = r.steps;
  end.stopVelocity = StopVelocity(unitSystem);
  if (r.steps < 1) return end;
  const std::size_t last = static_cast<std::size_t>(r.steps) - 1;
  end.peak = r.peakVel[last];
  // The library's stop test, in its order: below the stop velocity
  // (strictly), at least two steps, and no rise from the step before.
  const bool stopped = r.steps >= 2 && end.peak < end.stopVelocity &&
                       end.peak - r.peakVel[last - 1] <= 0.0;
  end.reason = stopped || r.steps < ZEFCALC_MAX_SWEEP_STEPS ? SweepEndReason::StopVelocity
                                                            : SweepEndReason::SweepLimit;
  return end;
}

std::string SweepEndSentence(const SweepEnd& end, std::int32_t unitSystem) {
  const char* v = VelocityUnit(unitSystem);
  if (end.reason == SweepEndReason::SweepLimit)
    return "ran all " + std::to_string(end.step) +
           " steps, to the end of the swept range (" + LastSweepFactor + " x " +
           KeyName(Key::AreaScale) + ")";
  return "stopped at step " + std::to_string(end.step) + ": the peak velocity (" +
         FormatForReading(end.peak) + " " + v + ") has fallen below the stop velocity (" +
         FormatForReading(end.stopVelocity) + " " + v + ") and stopped rising";
}

std::string CrossingEvaluationNote(std::int32_t unitSystem) {
  if (unitSystem != EnglishUnits) return {};
  return "in English units the library evaluates the crossing area with the friction "
         "constant 8 and the sweep's steps with 3.6, so these peaks are not the curve's";
}

}  // namespace zef::study
