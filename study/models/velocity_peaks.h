// The flood and the ebb peak of an inlet's velocity over the two days.
//
// The velocity series is positive while the tide floods into the bay and
// negative while it ebbs out. The library's peak velocity (the sweep's
// peakVel curve, SeriesPeak) is the flood peak: the largest sample, the
// first one kept unless a later one is strictly greater. With the second
// tidal constituent the ebb can run faster or slower than the flood; its
// peak is the largest magnitude among the negative samples. Both are
// samples of the half-hourly series, not the peaks between them.
#ifndef ZEFCALC_STUDY_VELOCITY_PEAKS_H
#define ZEFCALC_STUDY_VELOCITY_PEAKS_H

#include <optional>

#include "study/models/results.h"

namespace zef::study {

// FloodPeak - the largest sample, as the library's peak takes it.
double FloodPeak(const Series& velocity);

// EbbPeak - the largest magnitude of the negative samples (a positive
// number); nullopt when no sample is negative.
std::optional<double> EbbPeak(const Series& velocity);

}  // namespace zef::study

#endif
