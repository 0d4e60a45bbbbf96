/*
 * Builds the JSON object of a section or a sweep from the case and its result. The result's
 * doubles go through Number, singly or by way of NumberArray, while InputsJson and UnitsJson
 * supply the blocks that both objects share. ordered_json keeps insertion order, so moving an
 * assignment moves its key in the output. In a sweep, crossingFound decides which figures are
 * written and which become null.
 */
#include "study/result_json.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "study/sweep_end.h"
#include "study/velocity_peaks.h"

namespace zef::study {

using nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinity: they become null.
ordered_json Number(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

// A template because the series and the sweep arrays are std::array types of different lengths.
// The count must not exceed the array's size, since a[i] is unchecked.
template <typename Array>
ordered_json NumberArray(const Array& a, std::size_t count) {
  // Starting from an explicit array makes a count of 0 give [] where a default-constructed value
  // would give null.
  ordered_json arr = ordered_json::array();
  for (std::size_t i = 0; i < count; ++i) arr.push_back(Number(a[i]));
  return arr;
}

// The ebb peak, null when the velocity is never negative.
ordered_json EbbPeakJson(const Series& velocity) {
  const std::optional<double> ebb = EbbPeak(velocity);
  return ebb ? Number(*ebb) : nullptr;
}

ordered_json UnitsJson(std::int32_t unitSystem) {
  return ordered_json{{"system", UnitSystemName(unitSystem)},
                      {"length", LengthUnit(unitSystem)},
                      {"area", AreaUnit(unitSystem)},
                      {"velocity", VelocityUnit(unitSystem)},
                      {"time", "h"}};
}

}  // namespace

ordered_json InputsJson(const CaseInputs& inputs, Mode mode) {
  const CaseInputs& c = inputs;
  ordered_json j = ordered_json::object();
  for (Key key : AllKeys()) {
    // KeyRequired depends on the relation set as well as the mode, so two cases of the same mode
    // can list different inputs.
    if (!KeyRequired(key, mode, c.relationSet)) continue;
    const char* name = KeyName(key);
    if (key == Key::UnitSystem)
      j[name] = c.unitSystem;
    else if (key == Key::RelationSet)
      j[name] = c.relationSet;
    else
      j[name] = Number(GetValue(c, key));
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
  j["units"] = UnitsJson(c.unitSystem);
  j["hydRadius"] = Number(r.hydRadius);
  j["ampRatio"] = Number(r.ampRatio);
  j["equilVel"] = Number(r.equilVel);
  j["areaOut"] = Number(r.areaOut);
  j["floodPeakVel"] = Number(FloodPeak(r.velocity));
  j["ebbPeakVel"] = EbbPeakJson(r.velocity);
  j["timeAxis"] = NumberArray(r.timeAxis, n);
  j["seaTide"] = NumberArray(r.seaTide, n);
  j["bayTide"] = NumberArray(r.bayTide, n);
  j["velocity"] = NumberArray(r.velocity, n);
  return j;
}

ordered_json SweepJson(const CaseInputs& inputs, const SweepResult& result) {
  const CaseInputs& c = inputs;
  const SweepResult& r = result;
  // The sweep arrays have a fixed capacity and only the first steps entries are filled: a sweep of
  // 37 steps writes 37 numbers to each list.
  const std::size_t k = static_cast<std::size_t>(r.steps);
  const std::size_t n = r.timeAxis.size();
  ordered_json j;
  j["command"] = "sweep";
  j["inputs"] = InputsJson(c, Mode::Sweep);
  j["units"] = UnitsJson(c.unitSystem);
  j["steps"] = r.steps;
  const SweepEnd end = HowSweepEnded(c.unitSystem, r);
  j["stop"] = ordered_json{
      {"reason", end.reason == SweepEndReason::StopVelocity ? "stopVelocity" : "sweepLimit"},
      {"step", end.step},
      {"stopVelocity", end.stopVelocity}};
  j["sweepArea"] = NumberArray(r.sweepArea, k);
  j["peakVel"] = NumberArray(r.peakVel, k);
  j["equilVel"] = NumberArray(r.equilVel, k);
  j["crossingFound"] = r.crossingFound;
  // The flag must decide here: the -9999 of a sweep without a crossing is finite, so Number alone
  // would let it through as a result.
  j["crossArea"] = r.crossingFound ? Number(r.crossArea) : nullptr;
  j["crossVel"] = r.crossingFound ? Number(r.crossVel) : nullptr;
  j["ampRatio"] = r.crossingFound ? Number(r.ampRatio) : nullptr;
  // Written with or without a crossing, because it then describes the last step, as the velocity
  // series below does.
  j["hydRadius"] = Number(r.hydRadius);
  // Without a crossing the velocity is that of the last step, so its peaks are held back although
  // the series itself is written.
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
  return j;
}

}  // namespace zef::study
