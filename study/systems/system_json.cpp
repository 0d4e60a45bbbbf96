#include "study/systems/system_json.h"

#include <cmath>
#include <utility>

#include "study/case/keys.h"
#include "study/models/results.h"
#include "study/support/json_number.h"

namespace zef::study {

using nlohmann::ordered_json;

ordered_json SystemJson(const SystemModel& model, const SystemModel::Evaluation& given,
                        const SystemEquilibria& equilibria) {
  const SystemCase& c = model.Case();
  ordered_json j;
  j["command"] = "system";
  j["criterion"] = CriterionName(model.Criterion());
  j["units"] = ordered_json{{"system", UnitSystemName(c.unitSystem)},
                            {"length", LengthUnit(c.unitSystem)},
                            {"area", AreaUnit(c.unitSystem)},
                            {"velocity", VelocityUnit(c.unitSystem)},
                            {"rate", model.DriftGiven()
                                         ? std::string(AreaUnit(c.unitSystem)) + "/year"
                                         : std::string(AreaUnit(c.unitSystem)) + "/year per " +
                                               VolumeUnit(c.unitSystem) + "/year of drift"},
                            {"eigenvalue", model.DriftGiven()
                                               ? std::string("1/year")
                                               : "1/year per " + std::string(VolumeUnit(c.unitSystem)) +
                                                     "/year of drift"}};
  j["law"] = ordered_json{{"transportExponent", c.transportExponent},
                          {"driftGiven", model.DriftGiven()}};
  ordered_json channels = ordered_json::object();
  std::size_t inlet = 0;
  for (std::size_t i = 0; i < c.channels.size(); ++i) {
    const SystemChannel& sc = c.channels[i];
    const nl::ChannelResult& r = given.result.channels[static_cast<std::size_t>(given.channelOf[i])];
    ordered_json o;
    o["kind"] = sc.IsInlet() ? "inlet" : "connection";
    o["area"] = JsonNumber(sc.channel.area);
    // The peaks under their one name, and for one release the names they
    // had before, with the same values.
    for (const auto& [figure, v] : {std::pair{Figure::FloodPeakVel, r.peakFloodVel},
                                    std::pair{Figure::EbbPeakVel, r.peakEbbVel}}) {
      o[FigureName(figure).json] = JsonNumber(v);
      o[FigureName(figure).jsonAlias] = JsonNumber(v);
    }
    o["tidalPrism"] = JsonNumber(r.tidalPrism);
    o["equilVel"] = sc.IsInlet() ? JsonNumber(r.equilVel) : ordered_json(nullptr);
    // The law's dA/dt, its drift and uhat / ueq - 1.
    if (sc.IsInlet()) {
      o["littoralDrift"] = model.DriftGiven() ? JsonNumber(model.Drift(inlet)) : ordered_json(nullptr);
      o["excess"] = JsonNumber(given.rate[inlet]);
      o["rate"] = JsonNumber(given.areaRate[inlet]);
      ++inlet;
    } else {
      o["rate"] = ordered_json(nullptr);
    }
    channels[sc.name] = o;
  }
  j["channels"] = channels;
  ordered_json basins = ordered_json::object();
  for (std::size_t k = 0; k < c.basins.size(); ++k) {
    const nl::BasinResult& b = given.result.basins[static_cast<std::size_t>(given.basinOf[k])];
    basins[c.basins[k].name] = ordered_json{{"ampRatio", JsonNumber(b.ampRatio)}, {"range", JsonNumber(b.range)}};
  }
  j["basins"] = basins;
  ordered_json list = ordered_json::array();
  for (const SystemEquilibrium& e : equilibria.equilibria) {
    ordered_json areas = ordered_json::object();
    for (std::size_t k = 0; k < model.InletCount(); ++k)
      areas[c.channels[model.Inlets()[k]].name] = JsonNumber(e.areas[k]);
    ordered_json values = ordered_json::array();
    for (const std::complex<double>& l : e.eigenvalues)
      values.push_back(ordered_json{{"re", JsonNumber(l.real())}, {"im", JsonNumber(l.imag())}});
    list.push_back(ordered_json{{"areas", areas},
                                {"kind", SystemKindName(e.kind)},
                                {"eigenvalues", values},
                                {"residual", JsonNumber(e.residual)}});
  }
  j["equilibria"] = list;
  j["search"] = ordered_json{{"evaluations", equilibria.evaluations},
                             {"unconverged", equilibria.unconverged},
                             {"candidatesLost", equilibria.candidatesLost}};
  return j;
}

}  // namespace zef::study
