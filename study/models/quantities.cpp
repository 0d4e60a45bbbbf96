/*
 * Keeps one table row per quantity, with its two spellings and its meaning, and answers the name,
 * meaning and listing lookups from it. Parsing a name scans the same table and then falls back on
 * the section figures' names. FigureQuantities turns a filled section into the set of quantities
 * it offers, and OfferedQuantities writes such a set out as text.
 */
#include "study/models/quantities.h"

#include <utility>

#include "study/case/keys.h"
#include "study/models/results.h"
#include "study/models/velocity_peaks.h"

namespace zef::study {

namespace {

struct QuantityInfo {
  Quantity q;
  const char* camel;
  const char* snake;
  const char* meaning;
};

// The rows must stand in the order of the enum, because QuantityName and QuantityMeaning use the
// enum value as the index: LagHighWater is 6 and reads the seventh row. Raising QuantityCount
// without adding a row would leave null names, which the comparison in QuantityFromName cannot
// take.
constexpr std::array<QuantityInfo, QuantityCount> kQuantities = {{
    {Quantity::AmpRatio, "ampRatio", "amp_ratio",
     "bay/sea amplitude of the main constituent"},
    {Quantity::BayRange, "bayRange", "bay_range",
     "tidal range in the bay, high water minus low water"},
    {Quantity::PeakVel, "peakVel", "peak_vel",
     "largest half-hourly sample of the velocity curve"},
    {Quantity::PeakFloodVel, "peakFloodVel", "peak_flood_vel",
     "peak flood velocity (into the bay)"},
    {Quantity::PeakEbbVel, "peakEbbVel", "peak_ebb_vel",
     "peak ebb speed (out of the bay)"},
    {Quantity::TidalPrism, "tidalPrism", "tidal_prism",
     "volume flowing into the bay per main period"},
    {Quantity::LagHighWater, "lagHighWater", "lag_high_water",
     "bay high water after sea high water, degrees of the main period"},
}};

}  // namespace

const std::array<Quantity, QuantityCount>& AllQuantities() {
  static const std::array<Quantity, QuantityCount> all = [] {
    std::array<Quantity, QuantityCount> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = kQuantities[i].q;
    return a;
  }();
  return all;
}

const char* QuantityName(Quantity q) {
  return kQuantities[static_cast<std::size_t>(q)].camel;
}

const char* QuantityMeaning(Quantity q) {
  return kQuantities[static_cast<std::size_t>(q)].meaning;
}

// The match is exact, case included. "floodPeakVel" is in no table row, so it passes the first
// loop and is resolved to PeakFloodVel by the second.
std::optional<Quantity> QuantityFromName(std::string_view name) {
  for (const QuantityInfo& info : kQuantities)
    if (name == info.camel || name == info.snake) return info.q;
  // The continuous peaks are also the figures floodPeakVel and ebbPeakVel
  // of a section (results.h): a target may name them so.
  for (const auto& [figure, q] : {std::pair{Figure::FloodPeakVel, Quantity::PeakFloodVel},
                                  std::pair{Figure::EbbPeakVel, Quantity::PeakEbbVel}})
    if (name == FigureName(figure).json || name == FigureName(figure).python) return q;
  return std::nullopt;
}

const char* QuantityUnit(Quantity q, std::int32_t unitSystem) {
  const bool english = unitSystem == EnglishUnits;
  switch (q) {
    case Quantity::AmpRatio: return "";
    case Quantity::BayRange: return LengthUnit(unitSystem);
    case Quantity::PeakVel:
    case Quantity::PeakFloodVel:
    case Quantity::PeakEbbVel: return VelocityUnit(unitSystem);
    case Quantity::TidalPrism: return english ? "ft^3" : "m^3";
    case Quantity::LagHighWater: return "deg";
  }
  // Reached only by a value outside the enum, since the switch has a case for each enumerator.
  return "";
}

std::string OfferedQuantities(const SectionQuantities& probe) {
  std::string out;
  for (Quantity q : AllQuantities()) {
    if (!probe.Offers(q)) continue;
    if (!out.empty()) out += ", ";
    out += QuantityName(q);
  }
  return out;
}

SectionQuantities FigureQuantities(const SectionResult& section) {
  const SectionResult& s = section;
  SectionQuantities q;
  q.Set(Quantity::AmpRatio, s.ampRatio);
  // Taken from the sampled series rather than from the figures, so this quantity and ampRatio are
  // set for every section.
  q.Set(Quantity::PeakVel, PeakOrZero(FloodPeak(s.velocity)));
  // A figure the model left absent stays unset here, so Offers can tell it from a figure that is
  // zero: an ebb peak of 0 is still offered.
  for (const auto& [quantity, figure] :
       {std::pair{Quantity::BayRange, Figure::BayRange},
        std::pair{Quantity::PeakFloodVel, Figure::FloodPeakVel},
        std::pair{Quantity::PeakEbbVel, Figure::EbbPeakVel},
        std::pair{Quantity::TidalPrism, Figure::TidalPrism},
        std::pair{Quantity::LagHighWater, Figure::LagHighWater}})
    if (const std::optional<double> v = s.figures.Get(figure)) q.Set(quantity, *v);
  return q;
}

}  // namespace zef::study
