// One inlet case, and its evaluation at one cross-sectional area.
//
// Both entry points evaluate "the inlet at this area" through these routines:
// the single section and the crossing area in full (friction constant 8.0),
// the sweep steps for the peak velocity only (unit-dependent constant).
#ifndef ZEFCALC_MODEL_INLET_H
#define ZEFCALC_MODEL_INLET_H

#include "model/tide_response.h"

namespace zef {

// The inputs of one inlet that do not change with its area, with the
// gravity and the two tidal frequencies formed once per call.
struct InletCase {
  double tideAmp;        // a0, main constituent
  double tideAmp2;       // a1, constituent at twice the frequency
  double bayArea;
  double lossEntry;
  double lossExit;
  double channelLength;
  double manningN;
  double perimeter;      // wetted perimeter; R = area / perimeter
  double g;
  double omega;          // TwoPi / T, rad/s
  double omegaDays;      // TwoPi / (T / SecondsPerDay), rad/day
};

// InletFrequencies - omega and omegaDays of a period T in seconds.
void InletFrequencies(const double& period, double* omega, double* omegaDays);

// MakeInletCase - the case record of the caller's inputs, with gravity and
// the frequencies of the period formed once.
InletCase MakeInletCase(const double& tideAmp, const double& tideAmp2,
                        const double& bayArea, const double& lossEntry,
                        const double& lossExit, const double& channelLength,
                        const double& manningN, const double& perimeter,
                        const double& period, const double& g);

// InletResponseAt - hydraulic radius area / perimeter, written to hydRadius,
// and the tidal response at that area with the given friction constant.
TideResponse InletResponseAt(const InletCase& inlet, const double& area,
                             const double& frictionConst, double* hydRadius);

// EvaluateInletAt - the inlet in full at one area, friction constant 8.0:
// writes hydRadius, ampRatio and the velocity, sea and bay series (timeAxis
// in days). Returns the response.
TideResponse EvaluateInletAt(const InletCase& inlet, const double& area,
                             const double* timeAxis, double* hydRadius,
                             double* ampRatio, double* velocity,
                             double* seaTide, double* bayTide);

// SweepPeakAt - one sweep step: writes hydRadius, ampRatio and the velocity
// series for the area with the sweep friction constant, returns its peak.
double SweepPeakAt(const InletCase& inlet, const double& area,
                   const double& frictionConst, const double* timeAxis,
                   double* hydRadius, double* ampRatio, double* velocity);

// SweepPeakOnlyAt - one sweep step for its peak alone: writes hydRadius and
// ampRatio and returns the same peak as SweepPeakAt, bit for bit, without
// forming the velocity series (FastSeriesPeak). The sweep takes this form;
// the series of a step, where a caller needs it, comes from SweepPeakAt.
double SweepPeakOnlyAt(const InletCase& inlet, const double& area,
                       const double& frictionConst, const double* timeAxis,
                       double* hydRadius, double* ampRatio);

}  // namespace zef

#endif
