#include "study/models/velocity_peaks.h"

namespace zef::study {

double FloodPeak(const Series& velocity) {
  double peak = velocity[0];
  for (double v : velocity)
    if (v > peak) peak = v;
  return peak;
}

std::optional<double> EbbPeak(const Series& velocity) {
  std::optional<double> peak;
  for (double v : velocity)
    if (v < 0.0 && (!peak || -v > *peak)) peak = -v;
  return peak;
}

}  // namespace zef::study
