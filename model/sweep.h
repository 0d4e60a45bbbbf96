// The area sweep: the stability curves of an inlet and their last crossing.
//
// For trial areas from almost nothing upward the sweep records the peak
// inlet velocity over two days of tide (the tidal response with the sweep's
// friction constant, series.h) and the equilibrium velocity of the
// area-prism relation (area_prism.h). Where the two curves cross, the peak
// velocity equals the velocity the relation asks of an inlet of that area:
// Escoffier's equilibrium. The sweep returns the crossing nearest its end and
// the inlet evaluated in full there (section.h).
//
// Trial areas and stop rule: sweep_rule.h (0.001, 0.101, ... x areaScale;
// the sweep stops after a step whose peak is below the stop velocity and not
// above the previous step's).
// Accuracy: each peak is the largest half-hourly sample of the velocity
// series (for a pure 12.42-hour constituent up to 1 - cos(pi 0.5 / 12.42),
// about 0.8 %, below the peak of the continuous curve); the crossing is the
// straight-line interpolation between the two sweep steps that bracket it.
// Units: the caller's (areas m^2 or ft^2, velocities m/s or ft/s, R m or ft).
#ifndef ZEFCALC_MODEL_SWEEP_H
#define ZEFCALC_MODEL_SWEEP_H

#include <optional>

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/crossing.h"
#include "model/inlet_case.h"
#include "model/libm.h"
#include "model/section.h"
#include "model/series.h"
#include "model/sweep_peak.h"
#include "model/sweep_rule.h"
#include "model/tide_response.h"

namespace zef {

// How a sweep step finds its peak: by the bound of sweep_peak.h (Fast, the
// entry point's), or by forming the whole velocity series (Full, the
// straightforward evaluation). Both give the same bits in every output.
enum class PeakMode { Fast, Full };

// The caller's sweep arrays, MaxSweepSteps doubles each; entry k belongs to
// step k + 1. Entries after the last step are not written.
struct SweepArrays {
  double* area;      // trial areas
  double* peakVel;   // peak velocity of each trial area
  double* equilVel;  // equilibrium velocity of each trial area
};

struct SweepResult {
  int steps;         // sweep entries written, 1 .. MaxSweepSteps
  bool crossed;      // the curves cross
  double crossArea;  // area at the crossing, or NoCrossing
  double crossVel;   // velocity at the crossing, or NoCrossing
  double hydRadius;  // R at the crossing area, or of the last step
  double ampRatio;   // r at the crossing area, or NoCrossing
};

// Sweep - the sweep of the inlet case over areaScale (m^2 or ft^2 per unit
// of the factor), on timeAxis (days, FillTimeDays).
// Writes: the sweep arrays; series.velocity; with a crossing, also
// series.seaTide and series.bayTide, all at the crossing area (friction
// constant 8.0). Without one, velocity is the last step's and seaTide and
// bayTide are not written. In Full mode velocity is also written at every
// step on the way.
// Returns: the number of steps, the crossing and the section outputs.
template <typename Math = Libm>
SweepResult Sweep(const InletCase& inlet, double areaScale,
                  const double* timeAxis, PeakMode mode,
                  const SweepArrays& curves, const SeriesArrays& series);

extern template SweepResult Sweep<Libm>(const InletCase&, double, const double*,
                                        PeakMode, const SweepArrays&,
                                        const SeriesArrays&);

template <typename Math>
SweepResult Sweep(const InletCase& inlet, double areaScale,
                  const double* timeAxis, PeakMode mode,
                  const SweepArrays& curves, const SeriesArrays& series) {
  double factor = SweepStart;
  int steps = 0;
  SeriesTerms last{};
  double lastHydRadius = 0.0;
  while (SweepGoesOn(factor, steps)) {
    const double area = factor * areaScale;
    const TideResponse response =
        ComputeResponse<Math>(inlet, area, inlet.units.frictionConst);
    last = MakeSeriesTerms(inlet, area, response);
    lastHydRadius = response.hydRadius;
    double peak;
    if (mode == PeakMode::Full) {
      VelocitySeries<Math>(last, timeAxis, series.velocity);
      peak = SeriesPeak(series.velocity);
    } else {
      peak = FastSeriesPeak<Math>(last, timeAxis);
    }
    curves.area[steps] = area;
    curves.peakVel[steps] = peak;
    curves.equilVel[steps] =
        EquilibriumVelocity<Math>(area, inlet.period, inlet.relation);
    factor = NextSweepFactor(factor);
    steps = steps + 1;
    // The peak has stopped rising and fallen below the stop velocity.
    if (SweepStops(curves.peakVel, steps, inlet.units.stopVelocity)) break;
  }

  const std::optional<CrossingPoint> crossing =
      FindCrossing(curves.area, curves.peakVel, curves.equilVel, steps);
  if (crossing) {
    const TideResponse at =
        EvaluateSection<Math>(inlet, crossing->area, timeAxis, series);
    return {steps, true, crossing->area, crossing->velocity, at.hydRadius,
            at.ampRatio};
  }
  // The fast steps formed no series: the last step's, from its terms.
  if (mode == PeakMode::Fast) VelocitySeries<Math>(last, timeAxis, series.velocity);
  return {steps, false, NoCrossing, NoCrossing, lastHydRadius, NoCrossing};
}

}  // namespace zef

#endif
