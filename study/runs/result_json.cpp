#include "study/runs/result_json.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "study/runs/sweep_end.h"
#include "study/models/velocity_peaks.h"

namespace zef::study {

using nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinity: they become null.
ordered_json Number(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

template <typename Array>
ordered_json NumberArray(const Array& a, std::size_t count) {
  ordered_json arr = ordered_json::array();
  for (std::size_t i = 0; i < count; ++i) arr.push_back(Number(a[i]));
  return arr;
}

// The ebb peak, null when the velocity is never negative.
ordered_json EbbPeakJson(const Series& velocity) {
  const std::optional<double> ebb = EbbPeak(velocity);
  return ebb ? Number(*ebb) : nullptr;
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

// The nonlinear model's figures of a section, in the order of its record.
void NonlinearFigures(ordered_json& j, const nl::SectionResult& s) {
  j["ampRatio"] = Number(s.ampRatio);
  j["peakFloodVel"] = Number(s.peakFloodVel);
  j["peakEbbVel"] = Number(s.peakEbbVel);
  j["tidalPrism"] = Number(s.tidalPrism);
  j["lagHighWater"] = Number(s.lagHighWater);
  j["keuleganK"] = Number(s.keuleganK);
  j["kingK1"] = Number(s.kingK1);
  j["kingK2"] = Number(s.kingK2);
  j["hydRadius"] = Number(s.hydRadius);
  j["equilVel"] = Number(s.equilVel);
  j["areaOut"] = Number(s.area);
  j["bayRange"] = Number(s.bayRange);
  j["seaRange"] = Number(s.seaRange);
  j["meanBayLevel"] = Number(s.meanBayLevel);
  j["meanVelocity"] = Number(s.meanVelocity);
  if (s.riverFlow != 0.0) j["riverFlow"] = Number(s.riverFlow);
  j["converged"] = s.info.converged;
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
        for (const nl::Constituent& t : c.constituents)
          list.push_back({{"amplitude", Number(t.amplitude)},
                          {"period", Number(t.period)},
                          {"phase", Number(t.phaseDeg)}});
        j[name] = list;
        break;
      }
      case KeyKind::Real: j[name] = Number(GetValue(c, key)); break;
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
  j["units"] = UnitsJson(c.unitSystem, r.nonlinear.has_value());
  if (r.nonlinear) {
    j["model"] = "nonlinear";
    NonlinearFigures(j, *r.nonlinear);
  } else {
    j["hydRadius"] = Number(r.hydRadius);
    j["ampRatio"] = Number(r.ampRatio);
    j["equilVel"] = Number(r.equilVel);
    j["areaOut"] = Number(r.areaOut);
    j["floodPeakVel"] = Number(FloodPeak(r.velocity));
    j["ebbPeakVel"] = EbbPeakJson(r.velocity);
  }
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
  const bool nonlinear = r.nonlinear.has_value();
  j["command"] = "sweep";
  j["inputs"] = InputsJson(c, Mode::Sweep);
  j["units"] = UnitsJson(c.unitSystem, nonlinear);
  if (nonlinear) j["model"] = "nonlinear";
  if (nonlinear || r.criterion != Criterion::Flood)
    j["criterion"] = CriterionName(r.criterion);
  j["steps"] = r.steps;
  const SweepEnd end = HowSweepEnded(c.unitSystem, r);
  j["stop"] = ordered_json{
      {"reason", end.reason == SweepEndReason::StopVelocity ? "stopVelocity" : "sweepLimit"},
      {"step", end.step},
      {"stopVelocity", end.stopVelocity}};
  j["sweepArea"] = NumberArray(r.sweepArea, k);
  j["peakVel"] = NumberArray(r.peakVel, k);
  if (r.hasEbbVel && (nonlinear || r.criterion != Criterion::Flood))
    j["peakEbbVel"] = NumberArray(r.ebbVel, k);
  j["equilVel"] = NumberArray(r.equilVel, k);
  j["crossingFound"] = r.crossingFound;
  j["crossArea"] = r.crossingFound ? Number(r.crossArea) : nullptr;
  j["crossVel"] = r.crossingFound ? Number(r.crossVel) : nullptr;
  j["ampRatio"] = r.crossingFound ? Number(r.ampRatio) : nullptr;
  j["hydRadius"] = Number(r.hydRadius);
  j["floodPeakVel"] = r.crossingFound ? Number(FloodPeak(r.velocity)) : nullptr;
  j["ebbPeakVel"] = r.crossingFound ? EbbPeakJson(r.velocity) : nullptr;
  ordered_json eq = ordered_json::array();
  for (const Equilibrium& e : r.equilibria)
    eq.push_back({{"area", Number(e.area)},
                  {"velocity", Number(e.velocity)},
                  {"kind", KindName(e.kind)}});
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
  if (nonlinear) {
    j["converged"] = Converged(r);
    // Per step: the periodic state found to the tolerance, and whether the
    // area can carry the river (the head the bay would need to pass it).
    const auto flags = [k](const std::vector<bool>& f) {
      ordered_json a = ordered_json::array();
      for (std::size_t i = 0; i < k; ++i) a.push_back(i < f.size() ? static_cast<bool>(f[i]) : true);
      return a;
    };
    j["stepConverged"] = flags(r.stepConverged);
    j["carriesRiver"] = flags(r.carriesRiver);
    ordered_json head = ordered_json::array();
    for (std::size_t i = 0; i < k; ++i)
      head.push_back(i < r.riverHead.size() ? Number(r.riverHead[i]) : Number(0.0));
    j["riverHead"] = head;
    if (r.crossingFound) {
      ordered_json at = ordered_json::object();
      NonlinearFigures(at, *r.nonlinear);
      j["crossing"] = at;
    } else {
      j["crossing"] = nullptr;
    }
  }
  return j;
}

}  // namespace zef::study
