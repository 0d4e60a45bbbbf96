// The period series (period_series.h) of the nonlinear inlet
// (nonlinear/inlet.h) for a tide that repeats after its main period: the
// section's periodic state at t = 0, integrated once more over one period
// with the stepper and tolerances that found it, sampled and its extrema
// located on the integrator's dense output (trajectory.h). The sea's high
// and low water are the roots of its slope, bracketed on the samples and
// refined by TOMS 748 (Boost.Math). Accuracy: that of the periodic state
// and the dense output, a relative 1e-8 with the default options
// (nonlinear/network_solve.h); the extrema agree with the section's peaks
// to that.
#ifndef ZEFCALC_STUDY_MODELS_NONLINEAR_SERIES_H
#define ZEFCALC_STUDY_MODELS_NONLINEAR_SERIES_H

#include <optional>

#include "nonlinear/inlet.h"
#include "study/models/period_series.h"

namespace zef::study {

// NonlinearPeriodSeries - the series of the inlet `c` over its main period
// at `points` + 1 steps, its section `section` (EvaluateSection of c);
// nullopt for a tide that does not repeat after its main period (no
// periodic state).
std::optional<PeriodSeries> NonlinearPeriodSeries(const nl::InletCase& c,
                                                  const nl::SectionResult& section, int points);

}  // namespace zef::study

#endif
