/*
 * Reads why a finished sweep ended off its peak-velocity curve and words the answer: HowSweepEnded
 * fills the SweepEnd that SweepEndSentence turns into text.
 */
#include "study/runs/sweep_end.h"

#include <cstddef>

#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

SweepEnd HowSweepEnded(std::int32_t unitSystem, const SweepResult& r) {
  SweepEnd end;
  end.step = r.steps;
  end.stopVelocity = StopVelocity(unitSystem);
  // With no steps there is no last peak, and the unsigned index below would wrap round; the
  // defaults SweepLimit and peak 0 stand.
  if (r.steps < 1) return end;
  const std::size_t last = static_cast<std::size_t>(r.steps) - 1;
  end.peak = r.peakVel[last];
  // The model's own stop rule, applied to the last step.
  const bool stopped = SweepStops(r.peakVel.data(), r.steps, end.stopVelocity);
  // A sweep of 87 steps out of 200 counts as stopped whatever the rule says; one of all 200 does
  // only if the rule holds at its last step.
  end.reason = stopped || r.steps < MaxSweepSteps ? SweepEndReason::StopVelocity
                                                  : SweepEndReason::SweepLimit;
  return end;
}

// `unitSystem` only picks the unit label, with no conversion, so pass the one HowSweepEnded was
// given.
std::string SweepEndSentence(const SweepEnd& end, std::int32_t unitSystem) {
  const char* v = VelocityUnit(unitSystem);
  if (end.reason == SweepEndReason::SweepLimit)
    return "ran all " + std::to_string(end.step) +
           " steps, to the end of the swept range (" + LastSweepFactorText() + " x " +
           KeyName(Key::AreaScale) + ")";
  return "stopped at step " + std::to_string(end.step) + ": the peak velocity (" +
         FormatForReading(end.peak) + " " + v + ") has fallen below the stop velocity (" +
         FormatForReading(end.stopVelocity) + " " + v + ") and stopped rising";
}

std::string CrossingEvaluationNote(std::int32_t unitSystem) {
  if (unitSystem != EnglishUnits) return {};
  // The 8 and 3.6 are literal text and do not follow the model's constants.
  return "in English units the library evaluates the crossing area with the friction "
         "constant 8 and the sweep's steps with 3.6, so these peaks are not the curve's";
}

}  // namespace zef::study
