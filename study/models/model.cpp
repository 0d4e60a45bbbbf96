#include "study/models/model.h"

#include <algorithm>

#include "study/models/refusals.h"

namespace zef::study {

const char* CostName(ModelCost cost) {
  return cost == ModelCost::Instant ? "instant" : "iterative";
}

bool Model::Takes(Key key) const {
  const std::vector<Key> refused = RefusedKeys();
  return std::find(refused.begin(), refused.end(), key) == refused.end();
}

TrialPeaks Model::PeaksAt(const CaseInputs& inputs, double area) const {
  const PeakPoint flood = PeakAt(inputs, area, Criterion::Flood);
  return {flood.peak, PeakAt(inputs, area, Criterion::Ebb).peak, flood.equilVel, true};
}

PeriodSeries Model::PeriodSeriesOf(const CaseInputs& inputs, int points) const {
  CheckPointsPerPeriod(points);
  return SampledPeriodSeries(Section(inputs), inputs.period);
}

std::vector<CaseError> Model::Refusals(const CaseInputs& inputs) const {
  return RefusalsOf(inputs, *this);
}

}  // namespace zef::study
