/*
 * Writes a model's section at the last equilibrium into a sweep's crossing fields, and derives the
 * batch summary, the criterion's curve and the convergence from a filled sweep. Converged looks
 * into the section that SetCrossing may keep, and Summarize calls Converged, so the crossing has
 * to be set before a sweep is summarized. Figure names and the list of figures both follow the
 * enum's order.
 */
#include "study/models/results.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

const FigureNames& FigureName(Figure figure) {
  // One row per figure, in the order of the enum.
  static const FigureNames names[FigureCount] = {
      {"floodPeakVel", "flood_peak_vel", "peakFloodVel", "peak_flood_vel"},
      {"ebbPeakVel", "ebb_peak_vel", "peakEbbVel", "peak_ebb_vel"},
      {"tidalPrism", "tidal_prism", nullptr, nullptr},
      {"lagHighWater", "lag_high_water", nullptr, nullptr},
      {"keuleganK", "keulegan_k", nullptr, nullptr},
      {"kingK1", "king_k1", nullptr, nullptr},
      {"kingK2", "king_k2", nullptr, nullptr},
      {"bayRange", "bay_range", nullptr, nullptr},
      {"seaRange", "sea_range", nullptr, nullptr},
      {"rangeRatio", "range_ratio", nullptr, nullptr},
      {"meanBayLevel", "mean_bay_level", nullptr, nullptr},
      {"meanVelocity", "mean_velocity", nullptr, nullptr},
      {"riverFlow", "river_flow", nullptr, nullptr},
  };
  // The enum value is the row: RangeRatio is 9 and gives "rangeRatio". A figure inserted in the
  // enum needs its row at the same place.
  return names[static_cast<std::size_t>(figure)];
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

bool HasFurtherUnits(const SectionFigures& figures) {
  return figures.Has(Figure::TidalPrism) || figures.Has(Figure::LagHighWater) ||
         figures.Has(Figure::RiverFlow);
}

}  // namespace zef::study
