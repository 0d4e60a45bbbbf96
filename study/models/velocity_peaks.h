// The peak rules of an inlet's velocity: flood, ebb, the larger of the two,
// and how they stand to the continuous peaks. The one home of these rules:
// every model adapter, the tool's tables and text, the JSON and the
// bindings take their sampled peaks from here.
//
// The velocity series (two days, half-hourly) is positive while the tide
// floods into the bay and negative while it ebbs out. A peak is a magnitude
// (m/s or ft/s):
//   FloodPeak    the largest positive sample;
//   EbbPeak      the largest magnitude of the negative samples;
//   LargerPeak   the larger of a flood and an ebb peak (the Max criterion).
// One policy for what is not a number and for a flow that never turns:
//   - NaN: a NaN sample makes the peak NaN (a series with a hole has no
//     largest sample), and LargerPeak of a NaN is NaN;
//   - zero: a flow that never runs one way (no sample strictly positive, or
//     strictly negative) has no peak that way: nullopt, which the JSON
//     writes as null and the text as "none"; PeakOrZero gives 0 instead,
//     for the curves and tables that need a number in every cell.
//
// The library's own rule (model/series.h SeriesPeak, the sweep's peakVel
// curve and ZefCalc's output) is the largest sample, the first kept unless a
// later one is strictly greater. For a series of numbers with a positive
// sample it is FloodPeak to the bit (the same comparisons select the same
// sample); it differs only where the policy above speaks: it keeps a NaN
// only at the first sample, and where the flow never floods it returns the
// least negative sample. The library's figures stay the library's: the study
// passes them on and does not re-form them (the linear model's peakVel
// quantity calls SeriesPeak itself).
//
// Continuous peaks: the nonlinear model's peakFloodVel and peakEbbVel are
// the extremes of its continuous solution, and the linear model's flood and
// ebb quantities those of its harmonic curve (tidal_curve.h). The sampled
// peaks lie below them by up to 1 - cos(pi 0.5 / 12.42), about 0.8 %, for a
// pure 12.42-hour tide (the largest half-hour offset from the crest).
#ifndef ZEFCALC_STUDY_VELOCITY_PEAKS_H
#define ZEFCALC_STUDY_VELOCITY_PEAKS_H

#include <optional>

#include "study/models/results.h"

namespace zef::study {

// FloodPeak - the largest positive sample; NaN if any sample is NaN;
// nullopt when no sample is positive.
std::optional<double> FloodPeak(const Series& velocity);

// EbbPeak - the largest magnitude of the negative samples (a positive
// number); NaN if any sample is NaN; nullopt when no sample is negative.
std::optional<double> EbbPeak(const Series& velocity);

// PeakOrZero - the peak, or 0 for a flow that never runs that way.
inline double PeakOrZero(const std::optional<double>& peak) { return peak.value_or(0.0); }

// LargerPeak - the larger of two peaks; NaN when either is NaN.
double LargerPeak(double flood, double ebb);

}  // namespace zef::study

#endif
