// A linearised answer for a network: the starting point of the periodic-state
// search and of the spin-up.
//
// Each term of the harmonic tide is answered separately (with the river as a
// steady term), in the dimensionless variables of NetworkSystem, with the
// quadratic friction b v|v| replaced by Lorentz's equivalent linear
// friction b (8 / 3pi) V v, which dissipates the same energy over a cycle of
// a sinusoidal velocity of amplitude V; V (per channel, the sum of the
// terms' velocity amplitudes) is found by a relaxed fixed-point iteration.
// For one inlet and one basin this is the library's linearisation in
// principle (its amplitude ratio solves the same equations for one
// constituent); it is not the library's arithmetic and is used only as a
// start, so its accuracy is that of the linearisation (a few per cent on the
// typical inlet).
//
// A record has no harmonic terms: its start is the steady river flow with
// every basin at the sea's level.
#ifndef ZEFCALC_NONLINEAR_LINEAR_GUESS_H
#define ZEFCALC_NONLINEAR_LINEAR_GUESS_H

#include <complex>
#include <vector>

#include "nonlinear/network.h"

namespace zef::nl {

class LinearGuess {
 public:
  explicit LinearGuess(const NetworkSystem& sys);

  // The dimensionless state (v, z) at the main phase tau.
  std::vector<double> StateAt(double tau) const;
  // Per channel, the velocity amplitude V (dimensionless): the sum of the
  // terms' amplitudes and the steady part.
  const std::vector<double>& PeakVelocity() const { return peak_; }

 private:
  struct Term {
    double ratio;
    std::vector<std::complex<double>> X;  // complex amplitudes
  };
  std::vector<double> steady_;
  std::vector<Term> terms_;
  std::vector<double> peak_;
};

}  // namespace zef::nl

#endif
