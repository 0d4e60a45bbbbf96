#include "study/models/results.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "study/case/keys.h"

namespace zef::study {

void SetCrossing(SweepResult& result, const Equilibrium* last, const SectionResult& at,
                 bool keepSection) {
  SweepResult& r = result;
  const bool found = last != nullptr;
  r.crossingFound = found;
  r.crossArea = found ? last->area : ZEFCALC_NO_CROSSING;
  r.crossVel = found ? last->velocity : ZEFCALC_NO_CROSSING;
  r.ampRatio = found ? at.ampRatio : ZEFCALC_NO_CROSSING;
  r.hydRadius = at.hydRadius;
  r.timeAxis = at.timeAxis;
  r.velocity = at.velocity;
  r.seaTide = found ? at.seaTide : Series{};
  r.bayTide = found ? at.bayTide : Series{};
  // Otherwise the field is left as it was, which is absent in a fresh result.
  if (keepSection) r.crossing = at;
}

SweepSummary Summarize(const SweepResult& result) {
  const SweepResult& r = result;
  SweepSummary s;
  s.steps = r.steps;
  s.crossingFound = r.crossingFound;
  s.crossArea = r.crossArea;
  s.crossVel = r.crossVel;
  s.ampRatio = r.ampRatio;
  s.converged = Converged(r);
  return s;
}

SweepArray CriterionVelocity(const SweepResult& result) {
  const SweepResult& r = result;
  if (r.criterion == Criterion::Flood) return r.peakVel;
  if (r.criterion == Criterion::Ebb) return r.ebbVel;
  // Left for Max: the two curves are combined step by step over the whole array, past r.steps too,
  // so readers must still stop at steps.
  SweepArray v{};
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = CriterionPeak(Criterion::Max, r.peakVel[i], r.ebbVel[i]);
  return v;
}

// An absent flag means the model does not iterate, and counts as converged.
bool Converged(const SectionResult& result) { return result.figures.converged.value_or(true); }

// A sweep whose steps all converged can still return false, because the kept section is a separate
// evaluation at the crossing's area.
bool Converged(const SweepResult& result) {
  return result.stepsConverged && (!result.crossing || Converged(*result.crossing));
}

const char* ModelName(const SectionResult& result) { return result.model; }

const char* ModelName(const SweepResult& result) { return result.model; }

namespace {

// What a figure's value is measured in.
enum class Dimension { None, Length, Velocity, Volume, Flow, Angle };

struct FigureInfo {
  Figure figure;
  FigureNames names;
  Dimension dimension;
  const char* meaning;
};

// The one table of the figures' names, in the order of the enum.
constexpr std::array<FigureInfo, FigureCount> kFigures = {{
    {Figure::FloodPeakVel, {"floodPeakVel", "flood_peak_vel", "peakFloodVel", "peak_flood_vel"},
     Dimension::Velocity, "peak flood velocity (into the bay)"},
    {Figure::EbbPeakVel, {"ebbPeakVel", "ebb_peak_vel", "peakEbbVel", "peak_ebb_vel"},
     Dimension::Velocity, "peak ebb speed (out of the bay)"},
    {Figure::TidalPrism, {"tidalPrism", "tidal_prism", nullptr, nullptr}, Dimension::Volume,
     "volume flowing into the bay per main period"},
    {Figure::LagHighWater, {"lagHighWater", "lag_high_water", nullptr, nullptr},
     Dimension::Angle, "bay high water after sea high water, degrees of the main period"},
    {Figure::KeuleganK, {"keuleganK", "keulegan_k", nullptr, nullptr}, Dimension::None,
     "Keulegan's repletion coefficient"},
    {Figure::KingK1, {"kingK1", "king_k1", nullptr, nullptr}, Dimension::None,
     "King's friction number"},
    {Figure::KingK2, {"kingK2", "king_k2", nullptr, nullptr}, Dimension::None,
     "King's inertia number"},
    {Figure::BayRange, {"bayRange", "bay_range", nullptr, nullptr}, Dimension::Length,
     "tidal range in the bay, high water minus low water"},
    {Figure::SeaRange, {"seaRange", "sea_range", nullptr, nullptr}, Dimension::Length,
     "tidal range of the sea"},
    {Figure::RangeRatio, {"rangeRatio", "range_ratio", nullptr, nullptr}, Dimension::None,
     "bay range over sea range"},
    {Figure::MeanBayLevel, {"meanBayLevel", "mean_bay_level", nullptr, nullptr},
     Dimension::Length, "mean bay level"},
    {Figure::MeanVelocity, {"meanVelocity", "mean_velocity", nullptr, nullptr},
     Dimension::Velocity, "mean inlet velocity"},
    {Figure::RiverFlow, {"riverFlow", "river_flow", nullptr, nullptr}, Dimension::Flow,
     "river flow into the bay"},
    {Figure::AmpRatio, {"ampRatio", "amp_ratio", nullptr, nullptr}, Dimension::None,
     "bay/sea amplitude of the main constituent"},
    {Figure::PeakVel, {"peakVel", "peak_vel", nullptr, nullptr}, Dimension::Velocity,
     "largest half-hourly sample of the velocity curve"},
}};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kFigures.size(); ++i)
    if (static_cast<std::size_t>(kFigures[i].figure) != i) return false;
  return true;
}
static_assert(InEnumOrder(), "one row per figure, in the order of the enum");
static_assert(static_cast<std::size_t>(Figure::PeakVel) + 1 == FigureCount);
static_assert(static_cast<std::size_t>(Figure::RiverFlow) + 1 == ReportedFigureCount);

const FigureInfo& Info(Figure figure) { return kFigures[static_cast<std::size_t>(figure)]; }

}  // namespace

const FigureNames& FigureName(Figure figure) { return Info(figure).names; }

const char* FigureMeaning(Figure figure) { return Info(figure).meaning; }

const char* FigureUnit(Figure figure, std::int32_t unitSystem) {
  switch (Info(figure).dimension) {
    case Dimension::None: return "";
    case Dimension::Length: return LengthUnit(unitSystem);
    case Dimension::Velocity: return VelocityUnit(unitSystem);
    case Dimension::Volume: return VolumeUnit(unitSystem);
    case Dimension::Flow: return FlowUnit(unitSystem);
    case Dimension::Angle: return "deg";
  }
  return "";
}

std::optional<NamedFigure> FigureFromName(std::string_view name) {
  for (const FigureInfo& f : kFigures) {
    if (name == f.names.json || name == f.names.python) return NamedFigure{f.figure, false};
    const bool old = (f.names.jsonAlias != nullptr && name == f.names.jsonAlias) ||
                     (f.names.pythonAlias != nullptr && name == f.names.pythonAlias);
    if (old) return NamedFigure{f.figure, true};
  }
  return std::nullopt;
}

std::string OldNameNote(std::string_view given, Figure figure) {
  const FigureNames& n = FigureName(figure);
  const bool python = n.pythonAlias != nullptr && given == n.pythonAlias;
  const std::string now = python ? n.python : n.json;
  return std::string(given) + " is the old name of " + now +
         ", still read in this release; use " + now;
}

const std::array<Figure, FigureCount>& AllFigures() {
  static const std::array<Figure, FigureCount> all = [] {
    std::array<Figure, FigureCount> a{};
    // The cast relies on the enum running from 0 without gaps.
    for (std::size_t i = 0; i < FigureCount; ++i) a[i] = static_cast<Figure>(i);
    return a;
  }();
  return all;
}

const std::array<Figure, ReportedFigureCount>& ReportedFigures() {
  static const std::array<Figure, ReportedFigureCount> reported = [] {
    std::array<Figure, ReportedFigureCount> a{};
    for (std::size_t i = 0; i < ReportedFigureCount; ++i) a[i] = static_cast<Figure>(i);
    return a;
  }();
  return reported;
}

bool HasFurtherUnits(const SectionFigures& figures) {
  return figures.Has(Figure::TidalPrism) || figures.Has(Figure::LagHighWater) ||
         figures.Has(Figure::RiverFlow);
}

}  // namespace zef::study
