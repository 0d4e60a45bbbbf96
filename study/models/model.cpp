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

std::vector<CaseError> Model::Refusals(const CaseInputs& inputs) const {
  return RefusalsOf(inputs, *this);
}

}  // namespace zef::study
