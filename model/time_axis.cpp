/*
 * Fills the caller's 97-entry axis with half-hour samples from zero, in days or hours.
 */
#include "model/time_axis.h"

#include "model/constants.h"

namespace zef {

void FillTimeDays(double* timeAxis) {
  for (int j = 0; j < SeriesLength; ++j) {
    // The quotient must stay in float: the fast peak compares the axis byte for byte.
    timeAxis[j] = static_cast<double>(static_cast<float>(j) / 48.0f);
  }
}

void FillTimeHours(double* timeAxis) {
  for (int j = 0; j < SeriesLength; ++j) {
    timeAxis[j] = static_cast<double>(j) * 0.5;
  }
}

}  // namespace zef
