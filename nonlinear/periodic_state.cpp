#include "nonlinear/periodic_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Dense>

namespace zef::nl {

namespace {

constexpr double TwoPiExact = 6.283185307179586;
constexpr double MaxStep = 0.5;
constexpr int MaxHalvings = 8;
// Phi is integrated as PhiScale * Phi (the variational equations are
// linear, so the same equations): the integrator's error control, the same
// for every component, then holds Phi to about absTol / PhiScale (1e-8 with
// the defaults) instead of absTol, which Newton's method and the first-order
// correction do not need, while the state keeps the full tolerance.
// Measured on the typical sweep: 2.25 M evaluations become 1.85 M. (1e-4
// saved no more and cost the river sweeps up to 2.4e-8 of a flood peak.)
constexpr double PhiScale = 1e-2;

double MaxNorm(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s = std::max(s, std::fabs(x));
  return s;
}

// The observation of the period from x moved to that from x + d, to first
// order: each extremum's value by its row of Phi, the start by d, the end by
// Phi(2pi) d (the run's end holds Phi after the state).
void CorrectToFirstOrder(Observed& o, const std::vector<double>& end,
                         const std::vector<double>& step) {
  std::vector<double> d = step;  // over PhiScale, for the scaled Phi
  for (double& v : d) v /= PhiScale;
  const std::size_t n = d.size();
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t e = 0; e < o.extrema[c].size(); ++e) {
      const std::vector<double>& row = o.extremumPhi[c][e];
      double s = 0.0;
      for (std::size_t k = 0; k < n; ++k) s += row[k] * d[k];
      o.extrema[c][e].value += s;
    }
    o.first[c] += step[c];
    double s = 0.0;
    for (std::size_t k = 0; k < n; ++k) s += end[n + c * n + k] * d[k];
    o.last[c] += s;
  }
}

}  // namespace

PeriodicState FindPeriodicState(const NetworkSystem& sys,
                                std::vector<double> guess, Integrator method,
                                const SolverOptions& opt,
                                const Observation& observe) {
  const std::size_t n = sys.Size();
  PeriodicState out;
  IntegrationSettings tight;
  tight.absTol = opt.absTol;
  tight.relTol = opt.relTol;
  tight.method = method;
  IntegrationSettings loose = tight;
  loose.absTol = std::max(opt.looseTol, opt.absTol);
  loose.relTol = std::max(opt.looseTol, opt.relTol);
  const bool useLoose = loose.relTol > tight.relTol || loose.absTol > tight.absTol;
  const bool firstOrder = observe.extremaOnly && opt.firstOrderAccept > 0.0;

  std::vector<double> x = std::move(guess);
  std::vector<double> aug(n + n * n);
  Eigen::PartialPivLU<Eigen::MatrixXd> lu;
  double best = std::numeric_limits<double>::infinity();
  std::vector<double> bestX = x;

  for (int attempt = 0; attempt <= opt.maxRelaxations; ++attempt) {
    bool haveJ = false;
    bool fine = !useLoose;
    double lastStep = std::numeric_limits<double>::infinity();
    double prevRes = std::numeric_limits<double>::infinity();
    std::vector<double> xPrev = x;
    std::vector<double> stepPrev(n, 0.0);
    int halvings = 0;
    for (int it = 0; it < opt.maxNewton; ++it) {
      const bool needJ = !haveJ || lastStep > 1e-3 || (firstOrder && fine);
      const IntegrationSettings& set = fine ? tight : loose;
      RunResult run;
      if (needJ) {
        std::copy(x.begin(), x.end(), aug.begin());
        std::fill(aug.begin() + static_cast<std::ptrdiff_t>(n), aug.end(), 0.0);
        for (std::size_t r = 0; r < n; ++r) aug[n + r * n + r] = PhiScale;
        run = Integrate(sys, aug, 0.0, TwoPiExact, set, fine ? &observe : nullptr);
      } else {
        run = Integrate(sys, x, 0.0, TwoPiExact, set, fine ? &observe : nullptr);
      }
      ++out.periods;
      std::vector<double> r(n);
      for (std::size_t c = 0; c < n; ++c) r[c] = run.end[c] - x[c];
      const double res = MaxNorm(r);
      if (!std::isfinite(res)) {
        // The trial state left the region where the trajectory exists:
        // back to half the last step.
        if (it == 0 || halvings >= MaxHalvings) break;
        ++halvings;
        for (std::size_t c = 0; c < n; ++c) {
          stepPrev[c] *= 0.5;
          x[c] = xPrev[c] + stepPrev[c];
        }
        continue;
      }
      if (res < best) {
        best = res;
        bestX = x;
      }
      if (res > 1.5 * prevRes && halvings < MaxHalvings && it > 0) {
        ++halvings;
        for (std::size_t c = 0; c < n; ++c) {
          stepPrev[c] *= 0.5;
          x[c] = xPrev[c] + stepPrev[c];
        }
        lastStep = MaxNorm(stepPrev);
        continue;
      }
      halvings = 0;
      if (needJ) {
        Eigen::MatrixXd M(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
        for (std::size_t a = 0; a < n; ++a) {
          for (std::size_t b = 0; b < n; ++b) {
            M(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) =
                run.end[n + a * n + b] / PhiScale - (a == b ? 1.0 : 0.0);
          }
        }
        lu.compute(M);
        haveJ = true;
      }
      Eigen::VectorXd rv(static_cast<Eigen::Index>(n));
      for (std::size_t c = 0; c < n; ++c) rv(static_cast<Eigen::Index>(c)) = r[c];
      const Eigen::VectorXd d = lu.solve(-rv);
      std::vector<double> step(n);
      for (std::size_t c = 0; c < n; ++c) step[c] = d(static_cast<Eigen::Index>(c));
      double norm = MaxNorm(step);
      if (!std::isfinite(norm)) break;
      if (out.periods == 1) out.firstCorrection = norm;
      out.correction = norm;
      if (fine && firstOrder && needJ && norm <= opt.firstOrderAccept) {
        CorrectToFirstOrder(run.observed, run.end, step);
        for (std::size_t c = 0; c < n; ++c) x[c] += step[c];
        out.state = x;
        out.converged = true;
        out.observed = std::move(run.observed);
        return out;
      }
      if (fine && norm <= opt.periodicTol) {
        out.state = x;
        out.converged = true;
        out.observed = std::move(run.observed);
        return out;
      }
      if (!fine && norm <= opt.looseUntil) {
        fine = true;
        prevRes = std::numeric_limits<double>::infinity();
      } else {
        prevRes = res;
      }
      if (norm > MaxStep) {
        for (double& s : step) s *= MaxStep / norm;
        norm = MaxStep;
      }
      xPrev = x;
      stepPrev = step;
      lastStep = norm;
      for (std::size_t c = 0; c < n; ++c) x[c] += step[c];
    }
    if (attempt == opt.maxRelaxations) break;
    // Relax: let the transient decay from the best state so far.
    ++out.relaxations;
    IntegrationSettings relax = tight;
    const RunResult run = Integrate(sys, bestX, 0.0, TwoPiExact * opt.relaxPeriods, relax, nullptr);
    out.periods += opt.relaxPeriods;
    x.assign(run.end.begin(), run.end.begin() + static_cast<std::ptrdiff_t>(n));
    best = std::numeric_limits<double>::infinity();
  }
  // Not converged: the best state, observed at the full tolerance.
  out.state = bestX;
  out.converged = false;
  RunResult run = Integrate(sys, bestX, 0.0, TwoPiExact, tight, &observe);
  ++out.periods;
  out.observed = std::move(run.observed);
  return out;
}

}  // namespace zef::nl
