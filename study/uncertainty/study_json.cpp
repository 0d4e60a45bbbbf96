#include "study/uncertainty/study_json.h"

#include <cmath>

#include "study/case/keys.h"
#include "study/runs/json_number.h"

namespace zef::study {

using nlohmann::ordered_json;

namespace {

ordered_json Pair(const std::array<double, 2>& v) {
  return ordered_json::array({JsonNumber(v[0]), JsonNumber(v[1])});
}

ordered_json Quantiles(const QuantileSet& q) {
  ordered_json j = ordered_json::object();
  for (std::size_t k = 0; k < q.values.size(); ++k) j[QuantileKey(k)] = JsonNumber(q.values[k]);
  return j;
}

ordered_json SectionInputs(const CaseInputs& c) {
  ordered_json j = ordered_json::object();
  for (Key key : AllKeys()) {
    if (!KeyRequired(key, Mode::Section, c.relationSet)) continue;
    if (key == Key::UnitSystem)
      j[KeyName(key)] = c.unitSystem;
    else if (key == Key::RelationSet)
      j[KeyName(key)] = c.relationSet;
    else
      j[KeyName(key)] = JsonNumber(GetValue(c, key));
  }
  return j;
}

}  // namespace

const char* QuantileKey(std::size_t level) {
  static const char* const keys[] = {"q05", "q25", "q50", "q75", "q95"};
  return level < 5 ? keys[level] : "";
}

ordered_json CalibrationJson(const CalibrationRequest& request, const CalibrationResult& r,
                             const std::string& model) {
  ordered_json j;
  j["command"] = "calibrate";
  j["model"] = model;
  ordered_json fitted = ordered_json::object(), achieved = ordered_json::object(),
               targets = ordered_json::object(), residual = ordered_json::object();
  for (std::size_t i = 0; i < request.fit.size(); ++i)
    fitted[FitInputName(request.fit[i])] = JsonNumber(r.values[i]);
  for (std::size_t k = 0; k < request.targets.size(); ++k) {
    const Target& t = request.targets[k];
    const char* name = QuantityName(t.quantity);
    achieved[name] = JsonNumber(r.achieved[k]);
    targets[name] = {{"value", JsonNumber(t.value)},
                     {"uncertainty", t.uncertainty ? JsonNumber(*t.uncertainty) : nullptr}};
    residual[name] = JsonNumber(r.residuals[k]);
  }
  j["fitted"] = fitted;
  j["achieved"] = achieved;
  j["targets"] = targets;
  j["residual"] = residual;
  j["iterations"] = r.iterations;
  j["evaluations"] = r.evaluations;
  j["method"] = r.method;
  if (r.standardErrors) {
    ordered_json se = ordered_json::object();
    for (std::size_t i = 0; i < request.fit.size(); ++i)
      se[FitInputName(request.fit[i])] = JsonNumber((*r.standardErrors)[i]);
    j["standardErrors"] = se;
  }
  j["notes"] = r.notes;
  j["misfits"] = r.misfits;
  j["inputs"] = SectionInputs(r.fitted);
  return j;
}

ordered_json RelationFitJson(const RelationFit& f) {
  ordered_json j;
  j["command"] = "fit-relation";
  j["points"] = f.points;
  j["prismCoef"] = JsonNumber(f.prismCoef);
  j["prismExp"] = JsonNumber(f.prismExp);
  j["interval"] = {{"confidence", f.confidence},
                   {"prismCoef", Pair(f.coefInterval)},
                   {"prismExp", Pair(f.expInterval)}};
  j["standardErrors"] = {{"lnPrismCoef", JsonNumber(f.seLogCoef)}, {"prismExp", JsonNumber(f.seExp)}};
  j["r2"] = JsonNumber(f.r2);
  j["residualSd"] = JsonNumber(f.residualSd);
  j["relationSet"] = FittedRelationSet;
  return j;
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
                         r.deterministicStable ? JsonNumber(r.deterministicVelocity) : nullptr}};
  if (o.sobol) {
    ordered_json s = ordered_json::object();
    for (std::size_t i = 0; i < r.sobolNames.size() && i < r.sobol.size(); ++i) {
      const SobolIndex& x = r.sobol[i];
      s[r.sobolNames[i]] = {{"first", JsonNumber(x.first)},
                                {"total", JsonNumber(x.total)},
                                {"firstInterval", Pair(x.firstInterval)},
                                {"totalInterval", Pair(x.totalInterval)}};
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
