// The nonlinear model's section called directly, for the front ends' tests:
// they check that a section through the zefcalc tool or the Python package
// carries these numbers to the bit (the study layer adds no physics).
//
//   zefcalc_nl_reference KEY=VALUE ...
//
// Keys: the fields of nonlinear::InletCase (area, perimeter, channelLength,
// manningN, lossEntry, lossExit, bayArea, riverFlow, unitSystem,
// relationSet) and of its sea tide (tideAmp, tideAmp2, period). Prints the
// section's figures and series as JSON under their record's names.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "nonlinear/inlet.h"

namespace {

int Run(int argc, char** argv) {
  namespace nl = zef::nl;
  nl::InletCase c;
  std::map<std::string, double*> fields = {
      {"tideAmp", &c.sea.tideAmp},   {"tideAmp2", &c.sea.tideAmp2},
      {"period", &c.sea.period},     {"area", &c.area},
      {"perimeter", &c.perimeter},   {"channelLength", &c.channelLength},
      {"manningN", &c.manningN},     {"lossEntry", &c.lossEntry},
      {"lossExit", &c.lossExit},     {"bayArea", &c.bayArea},
      {"riverFlow", &c.riverFlow}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const double value = eq == std::string::npos ? 0.0 : std::strtod(arg.c_str() + eq + 1, nullptr);
    if (key == "unitSystem") {
      c.unitSystem = static_cast<std::int32_t>(value);
    } else if (key == "relationSet") {
      c.prism.relationSet = static_cast<std::int32_t>(value);
    } else if (fields.count(key) != 0) {
      *fields[key] = value;
    } else {
      std::fprintf(stderr, "unknown key %s\n", key.c_str());
      return 2;
    }
  }
  const nl::SectionResult s = nl::EvaluateSection(c);
  nlohmann::ordered_json j;
  j["area"] = s.area;
  // ampRatio is every model's main-constituent ratio; the range ratio is
  // the nonlinear model's rangeRatio.
  j["ampRatio"] = s.mainAmpRatio;
  j["bayRange"] = s.bayRange;
  j["seaRange"] = s.seaRange;
  j["rangeRatio"] = s.ampRatio;
  j["peakFloodVel"] = s.peakFloodVel;
  j["peakEbbVel"] = s.peakEbbVel;
  j["tidalPrism"] = s.tidalPrism;
  j["lagHighWater"] = s.lagHighWater;
  j["keuleganK"] = s.keuleganK;
  j["kingK1"] = s.kingK1;
  j["kingK2"] = s.kingK2;
  j["hydRadius"] = s.hydRadius;
  j["equilVel"] = s.equilVel;
  j["riverFlow"] = s.riverFlow;
  j["meanBayLevel"] = s.meanBayLevel;
  j["meanVelocity"] = s.meanVelocity;
  j["converged"] = s.info.converged;
  j["timeAxis"] = s.timeAxis;
  j["seaTide"] = s.seaTide;
  j["bayTide"] = s.bayTide;
  j["velocity"] = s.velocity;
  std::cout << j.dump() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zefcalc_nl_reference: %s\n", e.what());
    return 1;
  }
}
