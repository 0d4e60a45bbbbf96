#include "study/models/curve_series.h"

#include <cstddef>

#include "study/case/model_numbers.h"

namespace zef::study {

namespace {

// The highest and lowest turning points of a curve, as marks in hours.
void MarkExtremes(const TidalCurve& curve, double omega, std::optional<SeriesMark>& high,
                  std::optional<SeriesMark>& low) {
  for (const TurningPoint& p : TurningPoints(curve)) {
    const SeriesMark mark{p.phase / omega / SecondsPerHour, p.value};
    std::optional<SeriesMark>& slot = p.high ? high : low;
    if (!slot || (p.high ? mark.value > slot->value : mark.value < slot->value)) slot = mark;
  }
}

}  // namespace

PeriodSeries CurvePeriodSeries(const InletCurves& curves, double periodSeconds, int points) {
  CheckPointsPerPeriod(points);
  PeriodSeries s;
  s.continuous = true;
  s.periodHours = periodSeconds / SecondsPerHour;
  const std::size_t count = static_cast<std::size_t>(points) + 1;
  s.hours.resize(count);
  s.sea.resize(count);
  s.bay.resize(count);
  s.velocity.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double seconds = periodSeconds * static_cast<double>(k) / static_cast<double>(points);
    const double x = curves.omega * seconds;
    s.hours[k] = seconds / SecondsPerHour;
    s.sea[k] = curves.sea.Value(x);
    s.bay[k] = curves.bay.Value(x);
    s.velocity[k] = curves.velocity.Value(x);
  }
  MarkExtremes(curves.sea, curves.omega, s.seaHigh, s.seaLow);
  MarkExtremes(curves.bay, curves.omega, s.bayHigh, s.bayLow);
  MarkExtremes(curves.velocity, curves.omega, s.flood, s.ebb);
  // A flood peak is a flow into the bay, an ebb peak one out of it.
  if (s.flood && !(s.flood->value > 0.0)) s.flood.reset();
  if (s.ebb && !(s.ebb->value < 0.0)) s.ebb.reset();
  return s;
}

}  // namespace zef::study
