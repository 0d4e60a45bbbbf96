#include "study/evolution/evolution_output.h"

#include <cmath>

#include "study/case/number_format.h"
#include "study/runs/result_json.h"
#include "study/support/json_number.h"
#include "study/systems/system_json.h"

namespace zef::study {

namespace {

// The study's one JSON number (null for what is not finite).
nlohmann::ordered_json Number(double v) { return JsonNumber(v); }

// Takes startArea and closedArea from the plan, where defaults are already resolved, so the areas
// really used are shown even if the case left them out. Rates and trends of zero are left out.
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
  // A positive rate must come with a stormVolume, as CheckEvolution requires, because it is
  // dereferenced here.
  if (s.stormRate > 0.0) {
    put(EvolutionKey::StormRate, s.stormRate);
    j[EvolutionKeyName(EvolutionKey::StormVolume)] = s.stormVolume->Text();
    j[EvolutionKeyName(EvolutionKey::Histories)] = s.histories;
    j[EvolutionKeyName(EvolutionKey::Seed)] = s.seed;
  }
  return j;
}

}  // namespace

namespace {

std::string EventText(const EvolutionEvent& e, const std::string& area, const std::string& volume) {
  return e.setsArea ? "the event of year " + FormatShortest(e.year) + " (toArea " +
                          FormatShortest(e.toArea) + " " + area + ")"
                    : "the deposit of " + FormatShortest(e.volume) + " " + volume +
                          " in year " + FormatShortest(e.year);
}

}  // namespace

std::vector<std::string> HistoryNotes(const EvolutionCase& c, const EvolutionPlan& plan,
                                      const History& history) {
  std::vector<std::string> notes;
  const std::string area = AreaUnit(c.inputs.unitSystem), volume = VolumeUnit(c.inputs.unitSystem);
  for (const History::Overfill& o : history.overfilled)
    notes.push_back(EventText(o.event, area, volume) + " is more than the channel held (" +
                    FormatForReading(o.area * plan.law.LengthAt(o.event.year)) + " " + volume +
                    ", its area " + FormatForReading(o.area) + " " + area +
                    " over its length): it filled the channel, the rest stayed outside");
  for (const History::JumpHold& j : history.heldAtJump)
    notes.push_back("from year " + FormatForReading(j.year) + " the area is held at " +
                    FormatForReading(j.area) + " " + area + ", where the model's peak velocity "
                    "jumps across the equilibrium velocity: the law scours a smaller inlet up "
                    "to it and silts a larger one down to it, though the curves do not meet "
                    "there (no equilibrium of the law)");
  for (const EvolutionEvent& e : history.unapplied)
    notes.push_back(EventText(e, area, volume) + " comes after the inlet closed in year " +
                    FormatForReading(*history.closureYear) +
                    ": not applied, as a closed inlet stays closed");
  return notes;
}

double SweepCrossing(const EvolutionPlan& plan, const LawEquilibrium& e) {
  if (plan.law.DredgedPerYear() != 0.0) return std::nan("");
  for (const Equilibrium& q : plan.sweep.equilibria)
    if (q.kind == e.kind && std::fabs(BestArea(q) - e.area) <= 1e-6 * e.area) return q.area;
  return std::nan("");
}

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
  for (const LawEquilibrium& e : plan.equilibria) {
    const double between = SweepCrossing(plan, e);
    eq.push_back({{"area", e.area},
                  {"sweepArea", Number(between)},
                  {"kind", KindName(e.kind)},
                  {"eigenvalue", Number(e.eigenvalue)},
                  {"timeScale", Number(e.timeScale)}});
  }
  j["equilibria"] = eq;
  if (plan.law.HasTrends()) {
    nlohmann::ordered_json track = nlohmann::ordered_json::array();
    for (const LawEquilibria& y : plan.track.years) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const LawEquilibrium& e : y.equilibria)
        list.push_back({{"area", e.area},
                        {"kind", KindName(e.kind)},
                        {"eigenvalue", Number(e.eigenvalue)},
                        {"timeScale", Number(e.timeScale)}});
      track.push_back({{"year", y.year}, {"equilibria", list}});
    }
    j["equilibriaThroughTime"] = track;
  }
  j["stableLostYear"] = plan.track.stableLost ? nlohmann::ordered_json(*plan.track.stableLost)
                                              : nlohmann::ordered_json(nullptr);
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
  j["notes"] = HistoryNotes(c, plan, history);
  if (storms) {
    nlohmann::ordered_json mc;
    mc["histories"] = storms->histories;
    mc["seed"] = storms->seed;
    mc["stormRate"] = storms->stormRate;
    mc["meanStorms"] = storms->meanStorms;
    mc["probabilityClosed"] = storms->probabilityClosed;
    nlohmann::ordered_json se = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < storms->times.size(); ++k)
      se.push_back(ClosureStandardError(*storms, k));
    mc["probabilityClosedError"] = se;
    for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
      mc[StormQuantileName(q)] = storms->quantiles[q];
    mc["expectedDredged"] = storms->expectedDredged;
    mc["lawTable"] = storms->tableNodes > 0
                         ? nlohmann::ordered_json{{"nodes", storms->tableNodes},
                                                  {"error", storms->tableError}}
                         : nlohmann::ordered_json(nullptr);
    j["monteCarlo"] = mc;
  }
  return j;
}

std::string EvolutionCsv(const History& history, const std::optional<StormStudy>& storms) {
  std::string out = "time,area,peakVel,equilVel,closed,volumeDredged";
  if (storms) {
    out += ",probabilityClosed,probabilityClosedError";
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
      field(ClosureStandardError(*storms, k));
      for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q) field(storms->quantiles[q][k]);
      field(storms->expectedDredged[k]);
    }
    out += "\r\n";
  }
  return out;
}

namespace {

const std::string& InletName(const SystemModel& model, std::size_t k) {
  return model.Case().channels[model.Inlets()[k]].name;
}

// A CSV field: quoted, its quotes doubled, where it holds a comma, a quote
// or a line break.
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

}  // namespace

std::vector<std::string> SystemHistoryNotes(const SystemModel& model, const SystemHistory& h) {
  std::vector<std::string> notes;
  const std::string area = AreaUnit(model.Case().unitSystem),
                    volume = VolumeUnit(model.Case().unitSystem);
  for (const SystemEvent& e : h.unapplied)
    notes.push_back(EventText(e.event, area, volume) + " in " + InletName(model, e.inlet) +
                    " comes after that inlet closed in year " +
                    FormatForReading(*h.closureYear[e.inlet]) +
                    ": not applied, as a closed inlet stays closed");
  return notes;
}

nlohmann::ordered_json SystemEvolutionJson(const SystemModel& model,
                                           const SystemEvolutionSettings& s,
                                           const SystemHistory& h,
                                           const SystemEquilibria& equilibria,
                                           const std::optional<SystemStormStudy>& storms,
                                           const SystemEquilibriumTrack* track) {
  nlohmann::ordered_json j;
  j["study"] = "systemEvolution";
  j["criterion"] = CriterionName(model.Criterion());
  j["unitSystem"] = UnitSystemName(model.Case().unitSystem);
  nlohmann::ordered_json drift;
  for (std::size_t k = 0; k < model.InletCount(); ++k)
    drift[InletName(model, k)] = model.DriftGiven() ? Number(model.Drift(k)) : nlohmann::ordered_json(nullptr);
  j["law"] = {{"transportExponent", model.Case().transportExponent}, {"littoralDrift", drift}};
  nlohmann::ordered_json ev;
  ev["years"] = s.years;
  if (s.outputStep) ev["outputStep"] = *s.outputStep;
  if (s.closedArea) ev["closedArea"] = *s.closedArea;
  j["evolution"] = ev;
  j["time"] = h.times;
  nlohmann::ordered_json area, closure;
  for (std::size_t k = 0; k < model.InletCount(); ++k) {
    area[InletName(model, k)] = h.areas[k];
    closure[InletName(model, k)] =
        h.closureYear[k] ? nlohmann::ordered_json(*h.closureYear[k]) : nlohmann::ordered_json(nullptr);
  }
  j["area"] = area;
  j["closureYear"] = closure;
  if (Dredged(s)) {
    // Per dredged inlet: its rule (a volume a year, or an area it is kept
    // at or above), the volume over the run, and the volume by year.
    nlohmann::ordered_json dredging = nlohmann::ordered_json::object(),
                           byYear = nlohmann::ordered_json::object();
    for (std::size_t k = 0; k < model.InletCount(); ++k) {
      nlohmann::ordered_json rule;
      if (k < s.dredgeVolumePerYear.size() && s.dredgeVolumePerYear[k] > 0.0)
        rule["volumePerYear"] = s.dredgeVolumePerYear[k];
      else if (k < s.dredgeToArea.size() && s.dredgeToArea[k] > 0.0)
        rule["toArea"] = s.dredgeToArea[k];
      else
        continue;
      rule["volumeDredged"] = h.volumeDredged[k];
      dredging[InletName(model, k)] = rule;
      byYear[InletName(model, k)] = h.dredged[k];
    }
    j["dredging"] = dredging;
    j["volumeDredged"] = byYear;
  }
  const SystemModel::Evaluation given = model.Evaluate(model.GivenAreas());
  j["equilibria"] = SystemJson(model, given, equilibria)["equilibria"];
  if (track && HasTrends(s)) {
    const SystemCase& c = model.Case();
    nlohmann::ordered_json trends, bays = nlohmann::ordered_json::object(),
                                   lengths = nlohmann::ordered_json::object();
    trends["tideAmpTrend"] = s.tideAmpTrend;
    for (std::size_t b = 0; b < s.bayAreaTrend.size() && b < c.basins.size(); ++b)
      if (s.bayAreaTrend[b] != 0.0) bays[c.basins[b].name] = s.bayAreaTrend[b];
    for (std::size_t k = 0; k < s.channelLengthTrend.size() && k < model.InletCount(); ++k)
      if (s.channelLengthTrend[k] != 0.0) lengths[InletName(model, k)] = s.channelLengthTrend[k];
    trends["bayAreaTrend"] = bays;
    trends["channelLengthTrend"] = lengths;
    j["trends"] = trends;
    nlohmann::ordered_json years = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < track->years.size(); ++k)
      years.push_back({{"year", track->years[k]},
                       {"equilibria", SystemJson(model, given, track->equilibria[k])["equilibria"]}});
    j["equilibriaThroughTime"] = years;
    nlohmann::ordered_json lost = nlohmann::ordered_json::array();
    for (const SystemEquilibriumTrack::Stable& st : track->stable) {
      nlohmann::ordered_json areas = nlohmann::ordered_json::object();
      for (std::size_t k = 0; k < model.InletCount(); ++k) areas[InletName(model, k)] = st.areas[k];
      lost.push_back({{"areas", areas},
                      {"year", st.lostYear ? nlohmann::ordered_json(*st.lostYear)
                                           : nlohmann::ordered_json(nullptr)}});
    }
    j["stableLost"] = lost;
  }
  j["notes"] = SystemHistoryNotes(model, h);
  if (storms) {
    nlohmann::ordered_json mc;
    mc["histories"] = s.histories;
    mc["seed"] = s.seed;
    mc["stormRate"] = s.stormRate;
    mc["stormVolume"] = s.stormVolume ? s.stormVolume->Text() : std::string();
    nlohmann::ordered_json p, lo, mid, hi;
    for (std::size_t k = 0; k < model.InletCount(); ++k) {
      p[InletName(model, k)] = storms->probabilityClosed[k];
      lo[InletName(model, k)] = storms->q05[k];
      mid[InletName(model, k)] = storms->median[k];
      hi[InletName(model, k)] = storms->q95[k];
    }
    mc["probabilityClosed"] = p;
    mc["probabilityAllButOneClosed"] = storms->probabilityAllButOneClosed;
    mc["q05"] = lo;
    mc["median"] = mid;
    mc["q95"] = hi;
    if (!storms->expectedDredged.empty()) {
      nlohmann::ordered_json dredged = nlohmann::ordered_json::object();
      for (std::size_t k = 0; k < model.InletCount(); ++k)
        if (!storms->expectedDredged[k].empty()) dredged[InletName(model, k)] = storms->expectedDredged[k];
      mc["expectedDredged"] = dredged;
    }
    j["monteCarlo"] = mc;
  }
  return j;
}

std::string SystemEvolutionCsv(const SystemModel& model, const SystemHistory& h,
                               const std::optional<SystemStormStudy>& storms) {
  std::string out = "time";
  for (std::size_t k = 0; k < model.InletCount(); ++k) out += "," + CsvField(InletName(model, k));
  // The dredged inlets' volumes by year, after the areas.
  std::vector<std::size_t> dredged;
  for (std::size_t k = 0; k < h.dredged.size(); ++k)
    if (!h.dredged[k].empty()) dredged.push_back(k);
  for (std::size_t k : dredged) out += "," + CsvField("volumeDredged(" + InletName(model, k) + ")");
  if (storms) {
    for (std::size_t k = 0; k < model.InletCount(); ++k)
      out += "," + CsvField("P(" + InletName(model, k) + ")");
    out += ",P(all but one)";
    for (std::size_t k : dredged) out += "," + CsvField("expectedDredged(" + InletName(model, k) + ")");
  }
  out += "\r\n";
  for (std::size_t i = 0; i < h.times.size(); ++i) {
    AppendShortest(out, h.times[i]);
    for (std::size_t k = 0; k < model.InletCount(); ++k) {
      out += ',';
      AppendShortest(out, h.areas[k][i]);
    }
    for (std::size_t k : dredged) {
      out += ',';
      AppendShortest(out, h.dredged[k][i]);
    }
    if (storms) {
      for (std::size_t k = 0; k < model.InletCount(); ++k) {
        out += ',';
        AppendShortest(out, storms->probabilityClosed[k][i]);
      }
      out += ',';
      AppendShortest(out, storms->probabilityAllButOneClosed[i]);
      for (std::size_t k : dredged) {
        out += ',';
        AppendShortest(out, storms->expectedDredged[k][i]);
      }
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace zef::study
