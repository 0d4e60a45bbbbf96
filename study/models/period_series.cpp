#include "study/models/period_series.h"

#include <cstddef>
#include <stdexcept>
#include <string>

#include "study/case/model_numbers.h"

namespace zef::study {

namespace {

// The largest (sign +1) or smallest (-1) sample of `values` as a mark.
std::optional<SeriesMark> Extreme(const std::vector<double>& hours,
                                  const std::vector<double>& values, double sign) {
  std::optional<SeriesMark> best;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!best || sign * values[k] > sign * best->value) best = SeriesMark{hours[k], values[k]};
  }
  return best;
}

}  // namespace

void CheckPointsPerPeriod(int points) {
  if (points < MinPointsPerPeriod || points > MaxPointsPerPeriod) {
    throw std::invalid_argument("points per period: " + std::to_string(points) +
                                " is not between " + std::to_string(MinPointsPerPeriod) +
                                " and " + std::to_string(MaxPointsPerPeriod));
  }
}

PeriodSeries SampledPeriodSeries(const SectionResult& section, double periodSeconds) {
  PeriodSeries s;
  s.periodHours = periodSeconds / SecondsPerHour;
  for (std::size_t j = 0; j < section.timeAxis.size(); ++j) {
    if (section.timeAxis[j] > s.periodHours) break;
    s.hours.push_back(section.timeAxis[j]);
    s.sea.push_back(section.seaTide[j]);
    s.bay.push_back(section.bayTide[j]);
    s.velocity.push_back(section.velocity[j]);
  }
  s.seaHigh = Extreme(s.hours, s.sea, 1.0);
  s.seaLow = Extreme(s.hours, s.sea, -1.0);
  s.bayHigh = Extreme(s.hours, s.bay, 1.0);
  s.bayLow = Extreme(s.hours, s.bay, -1.0);
  s.flood = Extreme(s.hours, s.velocity, 1.0);
  s.ebb = Extreme(s.hours, s.velocity, -1.0);
  if (s.flood && !(s.flood->value > 0.0)) s.flood.reset();
  if (s.ebb && !(s.ebb->value < 0.0)) s.ebb.reset();
  return s;
}

}  // namespace zef::study
