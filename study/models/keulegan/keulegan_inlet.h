// Keulegan's inlet: a bay joined to the sea by a channel whose water has no
// inertia, solved for its periodic state.
//
// Equations (Keulegan 1967, "Tidal flow in entrances: water-level
// fluctuations of basins in communication with seas", with the river of a
// bay added to its continuity): the head across the channel balances the
// entrance, exit and friction losses at every instant,
//
//   eta_s - eta_b = F u |u| / (2 g),   so   u = sign(dh) sqrt(2 g |dh| / F),
//   dh = eta_s - eta_b,   F = lossEntry + lossExit + f L / (4 R),
//
// f = c g n^2 / R^(1/3) the channel's friction factor as the nonlinear model
// forms it (nonlinear/network.h, FormChannelConstants: the unit system's
// friction constant c), and the bay, of fixed surface Ab and level rising
// uniformly, fills from the channel and the river Q:
//
//   Ab d eta_b / dt = A u + Q.
//
// In the phase tau = w t of the main constituent (w = 2 pi / T) and the bay
// level z = eta_b / H over the sea's level scale H (the sum of its
// amplitudes), with s = eta_s / H:
//
//   dz/dtau = Kh sign(s - z) sqrt(|s - z|) + q,
//   Kh = (T / (2 pi H)) (A / Ab) sqrt(2 g H / F),   q = Q / (Ab w H),
//
// which for one constituent (H = a0) is Keulegan's equation with his
// coefficient of repletion K = Kh.
//
// The periodic state: the bay level z0 at tau = 0 whose trajectory returns
// to it after one period, the root of P(z0) - z0 (P the map over a
// period). The flow of a scalar equation keeps order, and dz/dtau falls as
// z rises, so P(z0) - z0 falls strictly through one root, bracketed by the
// lowest sea level (below which the bay only rises) and the level above the
// highest sea from which the outflow exceeds the river (above which it only
// falls); the root by TOMS 748 (Boost.Math), each period by Dormand-Prince
// 5(4) with error control (Boost.Odeint).
//
// Figures, in the case's units (m or ft, s, m^3 or ft^3, degrees):
//  - peakFloodVel, peakEbbVel: u at the largest and the smallest head, the
//    head's extrema refined by a parabola through three of the period's
//    samples (the head is smooth there);
//  - tidalPrism: A * integral of max(u, 0) over the period, integrated with
//    the state; meanVelocity: the mean of u (by continuity -Q / A);
//  - bay high and low water: where dz/dtau = 0 (the head -(q / Kh)^2),
//    found by TOMS 748 on the trajectory between two samples; bayRange the
//    highest minus the lowest, seaRange the same of the sea (its slope's
//    roots), rangeRatio their ratio, lagHighWater from the sea's highest
//    high water to the bay's highest, in degrees of the main period in
//    (-180, 180];
//  - mainAmpRatio: the first Fourier coefficient of the bay level over the
//    sea's, each by the trapezoid rule on the period's samples;
//  - keuleganK = (T / (2 pi a0)) (A / Ab) sqrt(2 g a0 / F) with a0 the main
//    amplitude, as the nonlinear model reports it;
//  - the series at the library's half-hourly samples over 48 hours.
// Accuracy: with the default options every figure to about 1e-9 relative
// (tests/keulegan_inlet_test.cpp halves the tolerance and doubles the
// samples): the integrator's tolerance 1e-12 and, for the Fourier
// coefficient and the mean level, the trapezoid rule on 16384 samples,
// whose error goes as h^2.5 where the bay level turns (z'' is unbounded
// where the head changes sign). Where the bay meets the sea at its high
// water (K above about 3, lag near 0) the head there is of order (x / Kh)^2
// at a phase x from it, and the lag is found to about Kh sqrt(tolerance)
// radians (3e-4 deg at K = 6). The equation grows stiff as Kh^2: a nearly
// frictionless channel (K in the hundreds) takes seconds.
//
// The sea: tideAmp and tideAmp2, further constituents, or a record
// (nonlinear/sea_tide.h). A tide that repeats after one main period (every
// constituent's period a whole fraction of it) has the periodic state
// above. One that does not (constituents of unrelated periods, a record) is
// integrated from the bay at the sea's level through a spin-up of
// sea.spinUpPeriods main periods and reported over the whole main periods
// that follow (the rest of the record, or sea.duration), as the nonlinear
// model reports it: peaks over the window, the prism, ranges and means per
// main period, the lag averaged over the window's sea high waters, the
// series from the window's start (NaN past its end); info.periodic false
// and no state. The start's offset decays about as exp(-pi K) per main
// period, so a weakly filled bay (small K) needs the longer spin-up.
#ifndef ZEFCALC_STUDY_MODELS_KEULEGAN_KEULEGAN_INLET_H
#define ZEFCALC_STUDY_MODELS_KEULEGAN_KEULEGAN_INLET_H

#include "nonlinear/inlet.h"
#include "study/models/period_series.h"

namespace zef::study {

struct KeuleganOptions {
  double tolerance = 1e-12;  // the integrator's, absolute and relative
  int samples = 16384;       // per period, for the extrema and Fourier sums
};

// KeuleganSection - the inlet of `c` (area c.area; c.channelLength,
// c.manningN and the losses form F) without inertia, in its periodic state.
// The record has the nonlinear section's fields, kingK1 and kingK2 left 0
// (no inertia) and info.converged whether the periodic state was found to
// the tolerance. Throws std::invalid_argument for bad input (as the
// nonlinear model, CheckNetwork), a window shorter than one main period
// (a record shorter than the spin-up and one period, a duration below one
// period), and F = 0 (a channel without losses has no such state).
nl::SectionResult KeuleganSection(const nl::InletCase& c, const KeuleganOptions& opt = {});

// KeuleganPeriodSeries - the section's series through one period
// (period_series.h) at `points` + 1 equal steps of the period, from the
// periodic state z0 of its section (KeuleganSection's state, in m or ft):
// each sample from the integrator's dense output; the flood and ebb peaks
// at the extremes of the head (where its slope changes sign between two
// samples, by TOMS 748 on the trajectory), the bay's turns where the head
// crosses -(q / Kh)^2, the sea's at the roots of its slope. Each to the
// integrator's tolerance (1e-12 by default), which is finer than the
// section's own parabolic peaks (1e-9).
PeriodSeries KeuleganPeriodSeries(const nl::InletCase& c, double z0, int points,
                                  const KeuleganOptions& opt = {});

// The coefficient Kh of the equation above, of H the sea's level scale
// (Keulegan's K for one constituent).
double RepletionCoefficient(const nl::InletCase& c);

}  // namespace zef::study

#endif
