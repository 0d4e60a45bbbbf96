#include "study/evolution/evolution_output.h"

#include <cmath>

#include "study/case/number_format.h"
#include "study/runs/result_json.h"
#include "study/support/json_number.h"

namespace zef::study {

namespace {

// The study's one JSON number (null for what is not finite).
nlohmann::ordered_json Number(double v) { return JsonNumber(v); }

nlohmann::ordered_json SettingsJson(const EvolutionSettings& s, const EvolutionPlan& plan) {
  nlohmann::ordered_json j;
  auto put = [&](EvolutionKey k, double v) { j[EvolutionKeyName(k)] = v; };
  put(EvolutionKey::LittoralDrift, s.littoralDrift);
  put(EvolutionKey::TransportExponent, s.transportExponent);
  put(EvolutionKey::StartArea, plan.startArea);
  put(EvolutionKey::ClosedArea, plan.closedArea);
  put(EvolutionKey::Years, s.years);
  if (s.dredgeToArea) put(EvolutionKey::DredgeToArea, *s.dredgeToArea);
  if (s.dredgeVolumePerYear != 0.0) put(EvolutionKey::DredgeVolumePerYear, s.dredgeVolumePerYear);
  if (s.tideAmpTrend != 0.0) put(EvolutionKey::TideAmpTrend, s.tideAmpTrend);
  if (s.bayAreaTrend != 0.0) put(EvolutionKey::BayAreaTrend, s.bayAreaTrend);
  if (s.channelLengthTrend != 0.0) put(EvolutionKey::ChannelLengthTrend, s.channelLengthTrend);
  if (s.stormRate > 0.0) {
    put(EvolutionKey::StormRate, s.stormRate);
    j[EvolutionKeyName(EvolutionKey::StormVolume)] = s.stormVolume->Text();
    j[EvolutionKeyName(EvolutionKey::Histories)] = s.histories;
    j[EvolutionKeyName(EvolutionKey::Seed)] = s.seed;
  }
  return j;
}

}  // namespace

nlohmann::ordered_json EvolutionJson(const EvolutionCase& c, const EvolutionPlan& plan,
                                     const History& history,
                                     const std::optional<StormStudy>& storms) {
  nlohmann::ordered_json j;
  j["study"] = "evolution";
  j["model"] = ModelName(plan.sweep);
  j["criterion"] = CriterionName(plan.law.CriterionUsed());
  j["unitSystem"] = UnitSystemName(c.inputs.unitSystem);
  j["inputs"] = InputsJson(c.inputs, Mode::Sweep);
  j["evolution"] = SettingsJson(c.settings, plan);
  nlohmann::ordered_json eq = nlohmann::ordered_json::array();
  for (const LawEquilibrium& e : plan.equilibria)
    eq.push_back({{"area", e.area},
                  {"sweepArea", e.sweepArea},
                  {"kind", KindName(e.kind)},
                  {"eigenvalue", Number(e.eigenvalue)},
                  {"timeScale", Number(e.timeScale)}});
  j["equilibria"] = eq;
  nlohmann::ordered_json time = nlohmann::ordered_json::array(), area = time, peak = time,
                         equil = time, closed = time, dredged = time;
  for (const HistoryPoint& p : history.points) {
    time.push_back(p.time);
    area.push_back(p.area);
    peak.push_back(Number(p.peakVel));
    equil.push_back(Number(p.equilVel));
    closed.push_back(p.closed);
    dredged.push_back(p.volumeDredged);
  }
  j["time"] = time;
  j["area"] = area;
  j["peakVel"] = peak;
  j["equilVel"] = equil;
  j["closed"] = closed;
  j["volumeDredged"] = dredged;
  j["closureYear"] = history.closureYear ? nlohmann::ordered_json(*history.closureYear)
                                         : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const EvolutionEvent& e : plan.events) {
    if (e.setsArea)
      events.push_back({{"year", e.year}, {"toArea", e.toArea}});
    else
      events.push_back({{"year", e.year}, {"volume", e.volume}});
  }
  j["events"] = events;
  if (storms) {
    nlohmann::ordered_json mc;
    mc["histories"] = storms->histories;
    mc["seed"] = storms->seed;
    mc["stormRate"] = storms->stormRate;
    mc["meanStorms"] = storms->meanStorms;
    mc["probabilityClosed"] = storms->probabilityClosed;
    for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
      mc[StormQuantileName(q)] = storms->quantiles[q];
    mc["expectedDredged"] = storms->expectedDredged;
    j["monteCarlo"] = mc;
  }
  return j;
}

std::string EvolutionCsv(const History& history, const std::optional<StormStudy>& storms) {
  std::string out = "time,area,peakVel,equilVel,closed,volumeDredged";
  if (storms) {
    out += ",probabilityClosed";
    for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
      out += std::string(",") + StormQuantileName(q);
    out += ",expectedDredged";
  }
  out += "\r\n";
  auto field = [&](double v) {
    out += ',';
    if (std::isfinite(v)) AppendShortest(out, v);
  };
  for (std::size_t k = 0; k < history.points.size(); ++k) {
    const HistoryPoint& p = history.points[k];
    AppendShortest(out, p.time);
    field(p.area);
    field(p.peakVel);
    field(p.equilVel);
    out += p.closed ? ",1" : ",0";
    field(p.volumeDredged);
    if (storms) {
      field(storms->probabilityClosed[k]);
      for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q) field(storms->quantiles[q][k]);
      field(storms->expectedDredged[k]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace zef::study
