#include "study/runs/result_json.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "study/runs/sweep_end.h"
#include "study/models/model_registry.h"
#include "study/models/velocity_peaks.h"
#include "study/support/json_number.h"

namespace zef::study {

using nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinity: they become null.

template <typename Array>
ordered_json NumberArray(const Array& a, std::size_t count) {
  ordered_json arr = ordered_json::array();
  for (std::size_t i = 0; i < count; ++i) arr.push_back(JsonNumber(a[i]));
  return arr;
}

// A peak of velocity_peaks.h, null when the flow never runs that way.
ordered_json PeakJson(const std::optional<double>& peak) {
  return peak ? JsonNumber(*peak) : nullptr;
}

ordered_json UnitsJson(std::int32_t unitSystem, bool nonlinear) {
  ordered_json j{{"system", UnitSystemName(unitSystem)},
                 {"length", LengthUnit(unitSystem)},
                 {"area", AreaUnit(unitSystem)},
                 {"velocity", VelocityUnit(unitSystem)},
                 {"time", "h"}};
  if (nonlinear) {
    j["volume"] = VolumeUnit(unitSystem);
    j["flow"] = FlowUnit(unitSystem);
    j["angle"] = "deg";
  }
  return j;
}

// The figures of a section, every model's under the same names: the
// library's four, then the flood and ebb peaks (null when the model gives
// none), then those of the further figures the model gives, and whether
// its iteration converged where it iterates.
//
// Old names, kept for one release: the nonlinear model's section called
// its peaks peakFloodVel and peakEbbVel. A result with the full record of
// figures (a prism or a lag among them, as the nonlinear and the harmonic
// model give) carries those names too, beside floodPeakVel and ebbPeakVel,
// with the same values.
void SectionFigureJson(ordered_json& j, const SectionResult& r) {
  j["hydRadius"] = JsonNumber(r.hydRadius);
  j["ampRatio"] = JsonNumber(r.ampRatio);
  j["equilVel"] = JsonNumber(r.equilVel);
  j["areaOut"] = JsonNumber(r.areaOut);
  const bool aliases = HasFurtherUnits(r.figures);
  for (Figure f : ReportedFigures()) {
    const FigureNames& name = FigureName(f);
    const std::optional<double> v = r.figures.Get(f);
    const bool peak = f == Figure::FloodPeakVel || f == Figure::EbbPeakVel;
    if (!v && !peak) continue;
    j[name.json] = v ? JsonNumber(*v) : nullptr;
    if (aliases && name.jsonAlias != nullptr) j[name.jsonAlias] = j[name.json];
  }
  if (r.figures.converged) j["converged"] = *r.figures.converged;
  if (!r.figures.periodic) j["periodic"] = false;
}

// Whether a result is the default model's (or names none, as a record
// filled by hand): its documents never carried the model's name.
bool DefaultModelOf(const char* model) {
  return *model == '\0' || std::string_view(model) == DefaultModel().Name();
}

// The model's name, written for every model but the default one.
void ModelJson(ordered_json& j, const char* model) {
  if (!DefaultModelOf(model)) j["model"] = model;
}

}  // namespace

ordered_json InputsJson(const CaseInputs& inputs, Mode mode) {
  const CaseInputs& c = inputs;
  ordered_json j = ordered_json::object();
  for (Key key : AllKeys()) {
    if (!KeyListed(c, key, mode)) continue;
    const char* name = KeyName(key);
    switch (KindOf(key)) {
      case KeyKind::UnitSystem: j[name] = c.unitSystem; break;
      case KeyKind::Integer: j[name] = c.relationSet; break;
      case KeyKind::Path: j[name] = c.seaLevelFile; break;
      case KeyKind::Tables: {
        ordered_json list = ordered_json::array();
        for (const Constituent& t : c.constituents)
          list.push_back({{"amplitude", JsonNumber(t.amplitude)},
                          {"period", JsonNumber(t.period)},
                          {"phase", JsonNumber(t.phaseDeg)}});
        j[name] = list;
        break;
      }
      case KeyKind::Real: j[name] = JsonNumber(GetValue(c, key)); break;
    }
  }
  return j;
}

ordered_json SectionJson(const CaseInputs& inputs, const SectionResult& result) {
  const CaseInputs& c = inputs;
  const SectionResult& r = result;
  const std::size_t n = r.timeAxis.size();
  ordered_json j;
  j["command"] = "section";
  j["inputs"] = InputsJson(c, Mode::Section);
  j["units"] = UnitsJson(c.unitSystem, HasFurtherUnits(r.figures));
  ModelJson(j, r.model);
  SectionFigureJson(j, r);
  j["timeAxis"] = NumberArray(r.timeAxis, n);
  j["seaTide"] = NumberArray(r.seaTide, n);
  j["bayTide"] = NumberArray(r.bayTide, n);
  j["velocity"] = NumberArray(r.velocity, n);
  return j;
}

ordered_json SweepJson(const CaseInputs& inputs, const SweepResult& result) {
  const CaseInputs& c = inputs;
  const SweepResult& r = result;
  const std::size_t k = static_cast<std::size_t>(r.steps);
  const std::size_t n = r.timeAxis.size();
  ordered_json j;
  const bool library = DefaultModelOf(r.model);
  j["command"] = "sweep";
  j["inputs"] = InputsJson(c, Mode::Sweep);
  j["units"] = UnitsJson(c.unitSystem, r.crossing && HasFurtherUnits(r.crossing->figures));
  ModelJson(j, r.model);
  if (!library || r.criterion != Criterion::Flood)
    j["criterion"] = CriterionName(r.criterion);
  j["steps"] = r.steps;
  const SweepEnd end = HowSweepEnded(c.unitSystem, r);
  j["stop"] = ordered_json{
      {"reason", end.reason == SweepEndReason::StopVelocity ? "stopVelocity" : "sweepLimit"},
      {"step", end.step},
      {"stopVelocity", end.stopVelocity}};
  j["sweepArea"] = NumberArray(r.sweepArea, k);
  j["peakVel"] = NumberArray(r.peakVel, k);
  // The ebb peak of every step, named as the library names the flood peak
  // of every step (peakVel); a section's or a crossing's single peaks are
  // floodPeakVel and ebbPeakVel. The old names of those single peaks
  // (peakFloodVel, peakEbbVel) appear only inside a section's document or
  // the crossing object, never beside this array.
  if (r.hasEbbVel) j["peakEbbVel"] = NumberArray(r.ebbVel, k);
  j["equilVel"] = NumberArray(r.equilVel, k);
  j["crossingFound"] = r.crossingFound;
  j["crossArea"] = r.crossingFound ? JsonNumber(r.crossArea) : nullptr;
  j["crossVel"] = r.crossingFound ? JsonNumber(r.crossVel) : nullptr;
  j["ampRatio"] = r.crossingFound ? JsonNumber(r.ampRatio) : nullptr;
  j["hydRadius"] = JsonNumber(r.hydRadius);
  j["floodPeakVel"] = r.crossingFound ? PeakJson(FloodPeak(r.velocity)) : nullptr;
  j["ebbPeakVel"] = r.crossingFound ? PeakJson(EbbPeak(r.velocity)) : nullptr;
  ordered_json eq = ordered_json::array();
  for (const Equilibrium& e : r.equilibria)
    eq.push_back({{"area", JsonNumber(e.area)},
                  {"velocity", JsonNumber(e.velocity)},
                  {"kind", KindName(e.kind)},
                  {"refinedArea", JsonNumber(e.refinedArea)},
                  {"refinedVelocity", JsonNumber(e.refinedVelocity)},
                  {"jump", e.jump}});
  j["equilibria"] = eq;
  j["timeAxis"] = NumberArray(r.timeAxis, n);
  j["velocity"] = NumberArray(r.velocity, n);
  if (r.crossingFound) {
    j["seaTide"] = NumberArray(r.seaTide, n);
    j["bayTide"] = NumberArray(r.bayTide, n);
  } else {
    j["seaTide"] = nullptr;
    j["bayTide"] = nullptr;
  }
  // Per step, for a model that marks its steps (the nonlinear one): the
  // periodic state found to the tolerance, whether the area can carry the
  // river, and the head the bay would need to pass it.
  if (!r.stepConverged.empty()) {
    const auto flags = [k](const std::vector<bool>& f) {
      ordered_json a = ordered_json::array();
      for (std::size_t i = 0; i < k; ++i) a.push_back(i < f.size() ? static_cast<bool>(f[i]) : true);
      return a;
    };
    j["stepConverged"] = flags(r.stepConverged);
    j["carriesRiver"] = flags(r.carriesRiver);
    ordered_json head = ordered_json::array();
    for (std::size_t i = 0; i < k; ++i)
      head.push_back(i < r.riverHead.size() ? JsonNumber(r.riverHead[i]) : JsonNumber(0.0));
    j["riverHead"] = head;
  }
  // The section at the crossing in full, from a model that evaluates it.
  if (r.crossing) {
    if (r.crossing->figures.converged) j["converged"] = Converged(r);
    if (r.crossingFound) {
      ordered_json at = ordered_json::object();
      SectionFigureJson(at, *r.crossing);
      j["crossing"] = at;
    } else {
      j["crossing"] = nullptr;
    }
  }
  return j;
}

nlohmann::ordered_json ReadingJson(const Reading& reading) {
  const Reading& r = reading;
  nlohmann::ordered_json j;
  j["verdict"] = r.verdict;
  j["resolved"] = r.resolved;
  j["checkedAreaScale"] = JsonNumber(r.checkedScale);
  j["river"] = r.river.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.river);
  j["notes"] = r.notes;
  j["warnings"] = r.warnings;
  return j;
}

}  // namespace zef::study
