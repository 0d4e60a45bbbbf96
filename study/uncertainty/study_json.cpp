#include "study/uncertainty/study_json.h"

#include <cmath>

#include "study/case/keys.h"
#include "study/support/json_number.h"

namespace zef::study {

using nlohmann::ordered_json;

namespace {

// Takes its keys from QuantileKey by position, so values[k] must be the quantile at
// QuantileSet::Levels[k].
ordered_json Quantiles(const QuantileSet& q) {
  ordered_json j = ordered_json::object();
  for (std::size_t k = 0; k < q.values.size(); ++k) j[QuantileKey(k)] = JsonNumber(q.values[k]);
  return j;
}

}  // namespace

// The order must follow QuantileSet::Levels: level 0 is 0.05 and so "q05", level 4 is 0.95 and so
// "q95". A new level needs a new name here and a new bound in the test.
const char* QuantileKey(std::size_t level) {
  static const char* const keys[] = {"q05", "q25", "q50", "q75", "q95"};
  return level < 5 ? keys[level] : "";
}

ordered_json UncertaintyJson(const CaseInputs& inputs,
                             const std::vector<UncertainInput>& uncertain,
                             const UncertaintyOptions& options, const UncertaintyResult& result,
                             const std::string& model) {
  const CaseInputs& c = inputs;
  const UncertaintyOptions& o = options;
  const UncertaintyResult& r = result;
  ordered_json j;
  j["command"] = "uncertainty";
  j["model"] = model;
  j["samples"] = r.samples;
  j["sampling"] = o.sampling == Sampling::LatinHypercube ? "lhs" : "mc";
  j["seed"] = o.seed;
  ordered_json dists = ordered_json::object();
  for (const UncertainInput& u : uncertain) dists[u.Name()] = u.distribution.Text();
  j["distributions"] = dists;
  j["criterion"] = CriterionName(o.criterion);
  j["refused"] = r.refused;
  j["unresolved"] = r.unresolved;
  j["probabilityStable"] = JsonNumber(r.probabilityStable);
  j["stableSamples"] = r.stableSamples;
  j["probabilityLastCrossingStable"] = JsonNumber(r.probabilityLastCrossingStable);
  j["lastCrossingStableSamples"] = r.lastCrossingStableSamples;
  j["unconverged"] = r.unconverged;
  j["stableArea"] = Quantiles(r.stableArea);
  j["stableVelocity"] = Quantiles(r.stableVelocity);
  j["deterministic"] = {{"resolved", r.deterministicResolved},
                        {"reading", r.deterministicVerdict},
                        {"stable", r.deterministicStable},
                        {"area", r.deterministicStable ? JsonNumber(r.deterministicArea) : nullptr},
                        {"velocity",
                         r.deterministicStable ? JsonNumber(r.deterministicVelocity) : nullptr},
                        {"river", r.deterministicRiver},
                        {"notes", r.deterministicNotes},
                        {"warnings", r.deterministicWarnings}};
  if (o.sobol) {
    ordered_json s = ordered_json::object();
    for (std::size_t i = 0; i < r.sobolNames.size() && i < r.sobol.size(); ++i) {
      const SobolIndex& x = r.sobol[i];
      s[r.sobolNames[i]] = {{"first", JsonNumber(x.first)},
                                {"total", JsonNumber(x.total)},
                                {"firstInterval", JsonPair(x.firstInterval)},
                                {"totalInterval", JsonPair(x.totalInterval)}};
    }
    j["sobol"] = s;
    j["sobolRows"] = r.sobolRows;
    j["confidence"] = o.confidence;
  }
  j["units"] = {{"system", UnitSystemName(c.unitSystem)},
                {"area", AreaUnit(c.unitSystem)},
                {"velocity", VelocityUnit(c.unitSystem)}};
  return j;
}

}  // namespace zef::study
