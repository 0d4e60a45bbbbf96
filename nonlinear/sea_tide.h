// The sea level that drives an inlet system: a harmonic tide, or a measured
// record of sea level.
//
// Harmonic tide (the library's sea tide and optional further constituents):
//   eta_s(t) = tideAmp sin(w t) + tideAmp2 sin(2 w t)
//            + sum_k a_k sin(w_k t - phase_k),   w = 2 pi / period,
// with w_k = 2 pi / period_k and phase_k given in degrees (a lag: a
// constituent with phase 90 peaks a quarter of its period later). Lengths in
// metres or feet, times in seconds, as the rest of the case.
//
// Record: level[i] at time[i] (seconds, strictly increasing, at least five
// samples), interpolated by the piecewise cubic Hermite polynomial (Boost's
// cubic_hermite) whose slope at each sample is that of the quartic through
// it and its two neighbours on either side (nearer the ends, the five
// nearest samples): continuous level and slope, local, and accurate to the
// fourth power of the spacing, so that the times of high water (where the
// slope vanishes) are as accurate as the levels. (Akima's slopes, accurate
// only to the square of the spacing, move a high water by about
// (w h)^2 / w: 13 s for a tide sampled every 5 minutes.) Between the samples
// the record is thereby smooth enough for an error-controlled integrator:
// its steps shrink only where the slope's derivative jumps, at the samples.
//
// The evaluator works in the phase of the main constituent, tau = w t
// (radians), the time variable of the integrator.
#ifndef ZEFCALC_NONLINEAR_SEA_TIDE_H
#define ZEFCALC_NONLINEAR_SEA_TIDE_H

#include <vector>

#include <boost/math/interpolators/cubic_hermite.hpp>

#include "model/constants.h"

namespace zef::nl {

// One further harmonic constituent: amplitude [m or ft], period [s], phase
// lag [degrees]: a sin(2 pi t / period - phase).
struct Constituent {
  double amplitude = 0.0;
  double period = 0.0;
  double phaseDeg = 0.0;
};

// A measured sea level: time [s] strictly increasing, level [m or ft].
struct SeaRecord {
  std::vector<double> time;
  std::vector<double> level;
};

struct SeaTide {
  double period = 44712.0;  // main constituent [s]; also the record's
                            // reporting period (prism per period, lag in
                            // degrees of it, one period of spin-up)
  double tideAmp = 0.0;     // main constituent amplitude
  double tideAmp2 = 0.0;    // constituent at twice the main frequency
  std::vector<Constituent> constituents;  // further constituents
  SeaRecord record;         // when not empty, replaces the harmonic tide
  // Span reported for a harmonic tide that does not repeat after one main
  // period (constituents of unrelated periods), after the spin-up [s].
  double duration = 15.0 * SecondsPerDay;
  int spinUpPeriods = 1;    // main periods integrated before reporting
                            // (forcing that does not repeat)
};

// CheckSeaTide - throws std::invalid_argument, with a message naming the
// field, for a non-finite or non-positive period, duration or constituent
// period, a negative amplitude, a record of fewer than five samples, of
// unequal lengths, not strictly increasing or shorter than spin-up plus one
// main period, a spin-up below 0, or a tide without any positive amplitude
// (or a flat record).
void CheckSeaTide(const SeaTide& sea);

// SeaLevel - the sea level as a function of the main phase tau = w t.
class SeaLevel {
 public:
  explicit SeaLevel(const SeaTide& sea);  // CheckSeaTide first

  double Omega() const { return omega_; }  // 2 pi / period [rad/s]
  // True when the forcing repeats after one main period: harmonic, every
  // further constituent's period a whole fraction of the main one (to a
  // relative 1e-12).
  bool Periodic() const { return periodic_; }
  bool IsRecord() const { return isRecord_; }
  // The record's span in tau (record only).
  double TauFirst() const { return tauFirst_; }
  double TauLast() const { return tauLast_; }
  // Amplitude of the main constituent for the dimensionless numbers; for a
  // record, half its range.
  double MainAmplitude() const { return mainAmp_; }
  // Sum of the amplitudes (harmonic) or the largest |level| (record): the
  // level scale of the system.
  double LevelScale() const { return levelScale_; }

  double Level(double tau) const;  // eta_s
  double Slope(double tau) const;  // d eta_s / d tau

  // The harmonic terms amplitude * sin(ratio * tau - phase), ratio the
  // frequency over the main one (harmonic tide only).
  struct Term {
    double amplitude;
    double ratio;
    double phase;  // radians
    int harmonic;  // ratio as a whole number 1 .. MaxHarmonic, else 0
    double cosPhase;
    double sinPhase;
  };
  // Whole-number ratios up to this are evaluated from one sine and cosine
  // of tau by the angle-addition recurrence (the right-hand side evaluates
  // the sea at every stage of every step).
  static constexpr int MaxHarmonic = 8;
  const std::vector<Term>& Terms() const { return terms_; }

 private:
  struct Harmonics {
    double sin[MaxHarmonic + 1];
    double cos[MaxHarmonic + 1];
  };
  void FillHarmonics(double tau, Harmonics& h) const;

  double omega_;
  int maxHarmonic_ = 0;
  bool periodic_ = true;
  bool isRecord_ = false;
  double tauFirst_ = 0.0;
  double tauLast_ = 0.0;
  double mainAmp_ = 0.0;
  double levelScale_ = 0.0;
  std::vector<Term> terms_;
  std::vector<boost::math::interpolators::cubic_hermite<std::vector<double>>> record_;
};

}  // namespace zef::nl

#endif
