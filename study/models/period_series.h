// The series of one section through one main period, as finely as a caller
// asks: what a plot of the tide draws and an animation of it walks along.
//
// A model with a continuous answer samples it at N + 1 equal steps of its
// main period T, t_k = k T / N (k = 0 .. N, both ends, so a closed curve),
// and reads its peaks off that answer rather than off the samples: the
// linearised models from their closed form (tidal_curve.h: every sample and
// turning point to rounding), the nonlinear model from one period of its
// periodic state integrated again with its dense output (each sample and
// extremum to the solver's tolerance, a relative 1e-8 with the default
// options; its extrema located by TOMS 748 on the interpolant), Keulegan's
// model likewise from its own periodic state (keulegan_inlet.h). A model
// with only its half-hourly series gives those samples that lie in the
// first main period, with `continuous` false and its peaks the largest
// samples (velocity_peaks.h: up to about 0.8 % below the continuous peak).
//
// Units: hours, levels in m or ft, velocities in m/s or ft/s (+ into the
// bay).
#ifndef ZEFCALC_STUDY_MODELS_PERIOD_SERIES_H
#define ZEFCALC_STUDY_MODELS_PERIOD_SERIES_H

#include <optional>
#include <vector>

#include "study/models/results.h"

namespace zef::study {

// One marked point of a series: when, and its value there.
struct SeriesMark {
  double hours = 0.0;
  double value = 0.0;
};

// The least and the largest number of steps a period may be asked in.
inline constexpr int MinPointsPerPeriod = 8;
inline constexpr int MaxPointsPerPeriod = 100000;

struct PeriodSeries {
  bool continuous = false;   // sampled from the model's continuous answer
  double periodHours = 0.0;  // T, hours
  std::vector<double> hours;
  std::vector<double> sea;
  std::vector<double> bay;
  std::vector<double> velocity;
  // The peaks of the period: the flood peak (largest positive velocity)
  // and the ebb peak (most negative; `value` signed, as the curve is),
  // absent when the flow never runs that way; the highest and lowest sea
  // and bay levels.
  std::optional<SeriesMark> flood;
  std::optional<SeriesMark> ebb;
  std::optional<SeriesMark> seaHigh;
  std::optional<SeriesMark> seaLow;
  std::optional<SeriesMark> bayHigh;
  std::optional<SeriesMark> bayLow;
};

// SampledPeriodSeries - the section's half-hourly samples within its first
// main period, with the largest samples as its peaks (continuous false):
// what a model without a continuous answer gives.
PeriodSeries SampledPeriodSeries(const SectionResult& section, double periodSeconds);

// CheckPointsPerPeriod - throws std::invalid_argument unless
// MinPointsPerPeriod <= points <= MaxPointsPerPeriod.
void CheckPointsPerPeriod(int points);

}  // namespace zef::study

#endif
