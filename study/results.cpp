/*
 * Copies a sweep's scalar figures and leaves its arrays behind; without a crossing the -9999
 * values are copied too.
 */
#include "study/results.h"

namespace zef::study {

SweepSummary Summarize(const SweepResult& r) {
  SweepSummary s;
  s.steps = r.steps;
  s.crossingFound = r.crossingFound;
  s.crossArea = r.crossArea;
  s.crossVel = r.crossVel;
  s.ampRatio = r.ampRatio;
  return s;
}

}  // namespace zef::study
