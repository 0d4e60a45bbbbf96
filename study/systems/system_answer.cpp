#include "study/systems/system_answer.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "study/case/case_error.h"
#include "study/models/results.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

constexpr const char* Failed = "the network solve at the given areas failed: ";

std::string Quoted(const std::string& s) { return "\"" + ForMessage(s) + "\""; }

}  // namespace

std::string SolveFailure(const SystemModel& model, const SystemModel::Evaluation& given) {
  const SystemCase& c = model.Case();
  const nl::SolveInfo& info = given.result.info;
  if (!given.found)
    return std::string(Failed) + "no periodic state found: the shooting's last correction was " +
           FormatShortest(info.correction) + " (tolerance " +
           FormatShortest(model.Options().periodicTol) + ") after " +
           std::to_string(info.periods) +
           " main periods; the figures there would be the last iterate's, not the system's answer";
  std::size_t inlet = 0;
  for (std::size_t i = 0; i < c.channels.size(); ++i) {
    const SystemChannel& sc = c.channels[i];
    const int j = given.channelOf[i];
    const bool isInlet = sc.IsInlet();
    const double rate = isInlet ? given.rate[inlet++] : 0.0;
    if (j < 0) continue;
    const nl::ChannelResult& r = given.result.channels[static_cast<std::size_t>(j)];
    std::vector<std::pair<const char*, double>> figures = {
        {FigureName(Figure::FloodPeakVel).json, r.peakFloodVel},
        {FigureName(Figure::EbbPeakVel).json, r.peakEbbVel},
        {FigureName(Figure::TidalPrism).json, r.tidalPrism}};
    if (isInlet) {
      figures.emplace_back("equilVel", r.equilVel);
      figures.emplace_back("rate", rate);
    }
    for (const auto& [name, v] : figures)
      if (!std::isfinite(v))
        return std::string(Failed) + "[[channel]] " + Quoted(sc.name) + ": " + name + " is " +
               FormatShortest(v) + " (the figures overflowed; the channel's inputs are far "
               "outside any inlet's)";
  }
  for (std::size_t k = 0; k < c.basins.size(); ++k) {
    const int j = given.basinOf[k];
    if (j < 0) continue;
    const nl::BasinResult& b = given.result.basins[static_cast<std::size_t>(j)];
    for (const auto& [name, v] : {std::pair("ampRatio", b.ampRatio), std::pair("range", b.range)})
      if (!std::isfinite(v))
        return std::string(Failed) + "[[basin]] " + Quoted(c.basins[k].name) + ": " + name +
               " is " + FormatShortest(v) + " (the figures overflowed; the inputs are far "
               "outside any inlet's)";
  }
  return "";
}

std::string SolverExceptionFailure(const std::string& what, const std::exception& e) {
  return what + " failed: the solver stopped with \"" + e.what() +
         "\" (its linear algebra found no answer; the system's inputs are far from any "
         "inlet's: check the channels' and the tide's values)";
}

}  // namespace zef::study
