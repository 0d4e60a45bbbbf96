// A tidal curve of a main constituent and one at twice its frequency, as a
// function of the main phase x = omega t (radians):
//
//   c(x) = amp1 sin(x - phase1) + amp2 sin(2x - phase2).
//
// Its turning points over one period, and the figures read from them: the
// highest and lowest value, the phase of the highest, and the sum of its
// rises. Every figure is of the continuous curve: each turning point is a
// root of c'(x) = amp1 cos(x - phase1) + 2 amp2 cos(2x - phase2), bracketed
// on a grid of 256 phases over the period and refined by TOMS 748 (Boost.Math)
// to the last few bits, so a phase is accurate to about 1e-15 rad and an
// extreme value to rounding. c' has at most four roots a period; two of them
// closer together than the grid's 1/256 of a period are a wiggle of the
// curve of height below about 1e-4 of its amplitudes, and are not resolved.
//
// Plain C++17 with Boost.Math; no state.
#ifndef ZEFCALC_STUDY_TIDAL_CURVE_H
#define ZEFCALC_STUDY_TIDAL_CURVE_H

#include <vector>

#include "study/models/results.h"

namespace zef::study {

struct TidalCurve {
  double amp1 = 0.0;
  double phase1 = 0.0;
  double amp2 = 0.0;
  double phase2 = 0.0;

  double Value(double x) const;
  double Slope(double x) const;  // dc/dx
};

struct TurningPoint {
  double phase;  // x in [0, 2 pi)
  double value;  // c(x)
  bool high;     // a local maximum (else a minimum)
};

// TurningPoints - every local maximum and minimum over one period, in
// increasing phase; highs and lows alternate. Empty for a constant curve.
std::vector<TurningPoint> TurningPoints(const TidalCurve& curve);

struct CurveFigures {
  double highest = 0.0;       // largest value over a period
  double lowest = 0.0;        // smallest value
  double highPhase = 0.0;     // phase of the largest value, [0, 2 pi)
  double totalRise = 0.0;     // sum of (high - preceding low) over a period
};

// Figures - the figures of the curve (all 0 for a constant zero curve).
CurveFigures Figures(const TidalCurve& curve);

// The figures of an inlet whose sea level, bay level and velocity are such
// curves (the linearised models'), the one place they are formed: the
// flood and ebb peaks of the velocity curve (magnitudes; the ebb 0 when it
// never ebbs), the tidal prism bayArea times the bay's rises (A u = bayArea
// d(bay)/dt), the lag of the bay's high water after the sea's in degrees
// of the main period, in (-180, 180], and the two ranges.
struct InletCurveFigures {
  double floodPeak = 0.0;
  double ebbPeak = 0.0;
  double tidalPrism = 0.0;
  double lagHighWater = 0.0;
  double bayRange = 0.0;
  double seaRange = 0.0;
};
InletCurveFigures InletFigures(const TidalCurve& sea, const TidalCurve& bay,
                               const TidalCurve& velocity, double bayArea);

// The same as the section's figures (results.h), each under its one name:
// floodPeakVel, ebbPeakVel, tidalPrism, lagHighWater, bayRange, seaRange
// and rangeRatio = bayRange / seaRange.
SectionFigures InletSectionFigures(const TidalCurve& sea, const TidalCurve& bay,
                                   const TidalCurve& velocity, double bayArea);

}  // namespace zef::study

#endif
