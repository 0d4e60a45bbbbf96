/*
 * Solves the network's equations with friction made linear, as one complex matrix system per tide
 * term and one at zero frequency for the river inflow. The constructor repeats these solves
 * because the friction depends on the velocities they yield, then keeps the last solutions.
 * StateAt only superposes them at a given phase, without another solve.
 */
#include "nonlinear/linear_guess.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "model/units.h"

namespace zef::nl {

namespace {

// About 0.849: with V = 2 the linear law gives 3.40 at peak velocity, where v|v| gives 4.
constexpr double Lorentz = 8.0 / (3.0 * Pi);

using Index = Eigen::Index;
using CMatrix = Eigen::MatrixXcd;
using CVector = Eigen::VectorXcd;

Index I(std::size_t k) { return static_cast<Index>(k); }

}  // namespace

LinearGuess::LinearGuess(const NetworkSystem& sys) {
  const std::size_t m = sys.Channels();
  const std::size_t n = sys.Size();
  const double H = sys.LevelScale();
  const std::vector<SeaLevel::Term>& forcing = sys.Tide().Terms();

  // i ratio X = A(V) X + forcing, with the linearised friction in A.
  std::vector<double> V(m, 1.0);
  // Friction and level terms stand on the left side here, so their signs are the reverse of those
  // in RhsComponent; ratio 0 gives the steady balance.
  const auto solve = [&](double ratio, const CVector& rhs) {
    CMatrix M = CMatrix::Zero(I(n), I(n));
    for (std::size_t i = 0; i < m; ++i) {
      const NetworkSystem::ChannelTerms t = sys.Terms(i);
      M(I(i), I(i)) = std::complex<double>(t.b * Lorentz * V[i], ratio);
      if (t.from != Sea) M(I(i), I(m + static_cast<std::size_t>(t.from))) -= t.a;
      M(I(i), I(m + static_cast<std::size_t>(t.to))) += t.a;
    }
    for (std::size_t k = 0; k < sys.Basins(); ++k) {
      M(I(m + k), I(m + k)) += std::complex<double>(0.0, ratio);
      for (const NetworkSystem::Link& l : sys.Links(k)) M(I(m + k), I(l.channel)) -= l.c;
    }
    return CVector(M.fullPivLu().solve(rhs));
  };

  CVector steady(I(n));
  std::vector<CVector> X(forcing.size());
  for (int iter = 0; iter < 100; ++iter) {
    CVector rhs = CVector::Zero(I(n));
    for (std::size_t k = 0; k < sys.Basins(); ++k) rhs(I(m + k)) = sys.Inflow(k);
    steady = solve(0.0, rhs);
    std::vector<double> Vnew(m);
    for (std::size_t i = 0; i < m; ++i) Vnew[i] = std::abs(steady(I(i)));
    for (std::size_t f = 0; f < forcing.size(); ++f) {
      const SeaLevel::Term& term = forcing[f];
      CVector g = CVector::Zero(I(n));
      for (std::size_t i = 0; i < m; ++i) {
        const NetworkSystem::ChannelTerms t = sys.Terms(i);
        if (t.from != Sea) continue;
        // a z_sea, z_sea = Im(factor amp / H e^{-i(phase + ratio lag)} e^{i ratio tau}).
        const double ph = term.phase + term.ratio * t.lag;
        g(I(i)) = t.a * t.factor * term.amplitude / H *
                  std::complex<double>(std::cos(ph), -std::sin(ph));
      }
      X[f] = solve(term.ratio, g);
      for (std::size_t i = 0; i < m; ++i) Vnew[i] += std::abs(X[f](I(i)));
    }
    double change = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      // Averaging old and new damps the iteration: from V = 1 and a solved 0.4 the next V is 0.7.
      // The floor keeps the division below defined when a channel has no flow.
      const double next = std::max(0.5 * (V[i] + Vnew[i]), 1e-6);
      change = std::max(change, std::fabs(next - V[i]) / next);
      V[i] = next;
    }
    // Running out of passes is not reported; the last solutions are then used as they stand.
    if (change < 1e-6) break;
  }

  steady_.resize(n);
  for (std::size_t c = 0; c < n; ++c) steady_[c] = steady(I(c)).real();
  terms_.resize(forcing.size());
  for (std::size_t f = 0; f < forcing.size(); ++f) {
    terms_[f].ratio = forcing[f].ratio;
    terms_[f].X.resize(n);
    for (std::size_t c = 0; c < n; ++c) terms_[f].X[c] = X[f](I(c));
  }
  peak_ = V;
}

std::vector<double> LinearGuess::StateAt(double tau) const {
  std::vector<double> x(steady_);
  for (const Term& t : terms_) {
    // Sine convention: a real X contributes X sin(ratio tau), so at tau = 0 only imaginary parts
    // count.
    const std::complex<double> e(std::cos(t.ratio * tau), std::sin(t.ratio * tau));
    for (std::size_t c = 0; c < x.size(); ++c) x[c] += (t.X[c] * e).imag();
  }
  return x;
}

}  // namespace zef::nl
