#include "study/models/results.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "study/models/velocity_peaks.h"

namespace zef::study {

SweepSummary Summarize(const SweepResult& result) {
  const SweepResult& r = result;
  SweepSummary s;
  s.steps = r.steps;
  s.crossingFound = r.crossingFound;
  s.crossArea = r.crossArea;
  s.crossVel = r.crossVel;
  s.ampRatio = r.ampRatio;
  s.converged = Converged(r);
  return s;
}

SweepArray CriterionVelocity(const SweepResult& result) {
  const SweepResult& r = result;
  if (r.criterion == Criterion::Flood) return r.peakVel;
  if (r.criterion == Criterion::Ebb) return r.ebbVel;
  SweepArray v{};
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = LargerPeak(r.peakVel[i], r.ebbVel[i]);
  }
  return v;
}

bool Converged(const SectionResult& result) {
  return !result.nonlinear || result.nonlinear->info.converged;
}

bool Converged(const SweepResult& result) {
  return result.stepsConverged &&
         (!result.nonlinear || result.nonlinear->info.converged);
}

const char* ModelName(const SectionResult& result) {
  return result.nonlinear ? "nonlinear" : "linear";
}

const char* ModelName(const SweepResult& result) {
  return result.nonlinear ? "nonlinear" : "linear";
}

}  // namespace zef::study
