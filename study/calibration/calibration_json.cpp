#include "study/calibration/calibration_json.h"

#include <array>

#include "study/case/keys.h"
#include "study/support/json_number.h"

namespace zef::study {

using nlohmann::ordered_json;

namespace {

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
    const char* name = FigureName(t.quantity).json;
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
                   {"prismCoef", JsonPair(f.coefInterval)},
                   {"prismExp", JsonPair(f.expInterval)}};
  j["standardErrors"] = {{"lnPrismCoef", JsonNumber(f.seLogCoef)}, {"prismExp", JsonNumber(f.seExp)}};
  j["r2"] = JsonNumber(f.r2);
  j["residualSd"] = JsonNumber(f.residualSd);
  j["relationSet"] = FittedRelationSet;
  return j;
}

}  // namespace zef::study
