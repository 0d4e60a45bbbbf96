/*
 * Scans a velocity series once for each direction: a sign of 1 or -1 makes the wanted samples
 * positive, so one strict comparison serves both flood and ebb.
 */
#include "study/models/velocity_peaks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zef::study {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The largest of sign * sample over the samples of that sign.
std::optional<double> LargestWithSign(const Series& velocity, double sign) {
  std::optional<double> peak;
  for (const double v : velocity) {
    if (std::isnan(v)) return NaN;
    const double m = sign * v;
    if (m > 0.0 && (!peak || m > *peak)) peak = m;
  }
  return peak;
}

}  // namespace

std::optional<double> FloodPeak(const Series& velocity) { return LargestWithSign(velocity, 1.0); }

std::optional<double> EbbPeak(const Series& velocity) { return LargestWithSign(velocity, -1.0); }

double LargerPeak(double flood, double ebb) {
  // std::max compares with <, which is false for NaN, so without this test the answer would depend
  // on which argument held it.
  return std::isnan(flood) || std::isnan(ebb) ? NaN : std::max(flood, ebb);
}

}  // namespace zef::study
