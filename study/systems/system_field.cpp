#include "study/systems/system_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <Eigen/Dense>

#include "study/support/parallel.h"

namespace zef::study {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Paths: the Runge-Kutta step and the longest time, the speed below which a
// path has come to rest (in the time of the grid's median speed: the paths'
// course does not depend on the unit of time), the longest step in ln A (a
// step shortened to it where the law runs fast: near a closing inlet the
// speed in ln A grows as 1 / A), how far from a saddle (in ln A) its
// separatrices and unstable paths start.
constexpr double PathStep = 0.02;
constexpr double LongestStep = 0.05;
constexpr double PathTime = 600.0;
constexpr double RestSpeed = 1e-4;
constexpr double SaddleOffset = 0.02;

// The bilinear interpolant of the field's rates in ln A.
class Interpolant {
 public:
  explicit Interpolant(const FlowField& f) : f_(f), n_(f.area1.size()) {
    // The unit of time: the median speed over the grid.
    std::vector<double> speeds;
    for (std::size_t k = 0; k < f.rate1.size(); ++k)
      if (std::isfinite(f.rate1[k]) && std::isfinite(f.rate2[k]))
        speeds.push_back(std::hypot(f.rate1[k], f.rate2[k]));
    if (!speeds.empty()) {
      std::nth_element(speeds.begin(), speeds.begin() + static_cast<std::ptrdiff_t>(speeds.size() / 2),
                       speeds.end());
      unit_ = speeds[speeds.size() / 2];
    }
    if (!(unit_ > 0.0)) unit_ = 1.0;
    x0_ = std::log(f.area1.front());
    y0_ = std::log(f.area2.front());
    dx_ = (std::log(f.area1.back()) - x0_) / static_cast<double>(n_ - 1);
    dy_ = (std::log(f.area2.back()) - y0_) / static_cast<double>(n_ - 1);
  }

  bool Inside(double x, double y) const {
    const double u = (x - x0_) / dx_, v = (y - y0_) / dy_;
    const double top = static_cast<double>(n_ - 1);
    return u >= 0.0 && u <= top && v >= 0.0 && v <= top;
  }

  // The velocity in ln A at (x, y) inside the grid over the grid's median;
  // NaN next to a point without a rate.
  std::array<double, 2> Rate(double x, double y) const {
    const double u = (x - x0_) / dx_, v = (y - y0_) / dy_;
    const std::size_t i = std::min(static_cast<std::size_t>(std::max(u, 0.0)), n_ - 2);
    const std::size_t j = std::min(static_cast<std::size_t>(std::max(v, 0.0)), n_ - 2);
    const double a = u - static_cast<double>(i), b = v - static_cast<double>(j);
    const auto at = [&](const std::vector<double>& r) {
      const double r00 = r[j * n_ + i], r10 = r[j * n_ + i + 1];
      const double r01 = r[(j + 1) * n_ + i], r11 = r[(j + 1) * n_ + i + 1];
      return (1.0 - b) * ((1.0 - a) * r00 + a * r10) + b * ((1.0 - a) * r01 + a * r11);
    };
    return {at(f_.rate1) / unit_, at(f_.rate2) / unit_};
  }

  double X0() const { return x0_; }
  double Y0() const { return y0_; }
  double X1() const { return x0_ + dx_ * static_cast<double>(n_ - 1); }
  double Y1() const { return y0_ + dy_ * static_cast<double>(n_ - 1); }

 private:
  const FlowField& f_;
  std::size_t n_;
  double unit_ = 0.0;  // the grid's median speed
  double x0_, y0_, dx_, dy_;
};

// Follows the evolution (or, backward, its reverse) from (x, y).
FlowPath Follow(const Interpolant& in, double x, double y, double direction,
                FlowPath::Kind kind) {
  FlowPath p;
  p.kind = kind;
  const auto push = [&](double px, double py) {
    p.area1.push_back(std::exp(px));
    p.area2.push_back(std::exp(py));
  };
  if (!in.Inside(x, y)) return p;
  push(x, y);
  const auto rate = [&](double px, double py, std::array<double, 2>& r) {
    if (!in.Inside(px, py)) return false;
    r = in.Rate(px, py);
    r[0] *= direction;
    r[1] *= direction;
    return std::isfinite(r[0]) && std::isfinite(r[1]);
  };
  double h = PathStep;
  for (double t = 0.0; t < PathTime; t += h) {
    std::array<double, 2> k1{}, k2{}, k3{}, k4{};
    if (!rate(x, y, k1)) break;
    const double speed = std::hypot(k1[0], k1[1]);
    if (speed < RestSpeed) break;
    h = std::min(PathStep, LongestStep / speed);
    if (!rate(x + 0.5 * h * k1[0], y + 0.5 * h * k1[1], k2)) break;
    if (!rate(x + 0.5 * h * k2[0], y + 0.5 * h * k2[1], k3)) break;
    if (!rate(x + h * k3[0], y + h * k3[1], k4)) break;
    const double nx = x + h / 6.0 * (k1[0] + 2.0 * k2[0] + 2.0 * k3[0] + k4[0]);
    const double ny = y + h / 6.0 * (k1[1] + 2.0 * k2[1] + 2.0 * k3[1] + k4[1]);
    if (!in.Inside(nx, ny)) {
      // To the grid's edge along the last step.
      double s = 1.0;
      const auto clip = [&s](double from, double to, double lo, double hi) {
        if (to < lo) s = std::min(s, (lo - from) / (to - from));
        if (to > hi) s = std::min(s, (hi - from) / (to - from));
      };
      clip(x, nx, in.X0(), in.X1());
      clip(y, ny, in.Y0(), in.Y1());
      push(x + s * (nx - x), y + s * (ny - y));
      break;
    }
    x = nx;
    y = ny;
    push(x, y);
  }
  return p;
}

}  // namespace

std::vector<double> PlaneAreas(const SystemModel& model,
                               const std::vector<SystemEquilibrium>& equilibria,
                               std::size_t first, std::size_t second, int* which) {
  const std::size_t ni = model.InletCount();
  const auto othersOpen = [&](const SystemEquilibrium& e) {
    for (std::size_t i = 0; i < ni; ++i)
      if (i != first && i != second && !(e.areas[i] > 0.0)) return false;
    return true;
  };
  int best = -1;
  // The first pass accepts stable equilibria only; the second runs only if that found none, and
  // accepts any kind. The strict comparison on the open count lets the earliest in the list win a
  // tie.
  for (int pass = 0; pass < 2 && best < 0; ++pass) {
    std::size_t mostOpen = 0;
    for (std::size_t q = 0; q < equilibria.size(); ++q) {
      const SystemEquilibrium& e = equilibria[q];
      if (!othersOpen(e) || (pass == 0 && e.kind != SystemKind::Stable)) continue;
      std::size_t open = 0;
      for (double a : e.areas) open += a > 0.0 ? 1 : 0;
      if (best < 0 || open > mostOpen) {
        best = static_cast<int>(q);
        mostOpen = open;
      }
    }
  }
  if (which) *which = best;
  std::vector<double> areas =
      best >= 0 ? equilibria[static_cast<std::size_t>(best)].areas : model.GivenAreas();
  if (first < ni) areas[first] = NaN;
  if (second < ni) areas[second] = NaN;
  return areas;
}

FlowField ComputeFlowField(const SystemModel& model, const FlowFieldOptions& options) {
  const std::size_t ni = model.InletCount();
  const std::size_t a = options.first, b = options.second;
  if (a >= ni || b >= ni) throw std::invalid_argument("flow diagram: no such inlet");
  if (a == b) throw std::invalid_argument("flow diagram: two different inlets are needed");
  if (options.points < 2) throw std::invalid_argument("flow diagram: at least 2 points per axis");
  FlowField f;
  f.first = a;
  f.second = b;
  f.areas = options.areas.empty() ? model.GivenAreas() : options.areas;
  if (f.areas.size() != ni) throw std::invalid_argument("flow diagram: one area per inlet");
  for (std::size_t i = 0; i < ni; ++i)
    if (i != a && i != b && !(f.areas[i] >= 0.0 && std::isfinite(f.areas[i])))
      throw std::invalid_argument("flow diagram: the other inlets' areas must be given");
  f.areas[a] = NaN;
  f.areas[b] = NaN;
  const std::size_t n = options.points;
  const auto axis = [&](std::size_t inlet) {
    const SystemChannel& c = model.Case().channels[model.Inlets()[inlet]];
    const double lo = std::log(ScanMin(c)), hi = std::log(ScanMax(c));
    std::vector<double> out(n);
    for (std::size_t p = 0; p < n; ++p)
      out[p] = std::exp(lo + (hi - lo) * static_cast<double>(p) / static_cast<double>(n - 1));
    return out;
  };
  f.area1 = axis(a);
  f.area2 = axis(b);
  f.rate1.assign(n * n, NaN);
  f.rate2.assign(n * n, NaN);
  const nl::SolverOptions loose = model.ScanOptions(options.tolerance);
  std::vector<long long> evaluations(n, 0);
  std::vector<int> unconverged(n, 0);
  ParallelFor(n, options.threads, [&](std::size_t j) {
    std::vector<double> areas = f.areas;
    areas[b] = f.area2[j];
    std::vector<double> state;
    for (std::size_t i = 0; i < n; ++i) {
      areas[a] = f.area1[i];
      const std::vector<double>* start = state.empty() ? nullptr : &state;
      SystemModel::Evaluation e = model.Evaluate(areas, start, &loose);
      ++evaluations[j];
      if (RetryAtFullTolerance(e, &loose)) {
        e = model.Evaluate(areas, start);
        ++evaluations[j];
      }

      if (!e.found) ++unconverged[j];
      state = e.found ? e.result.state : std::vector<double>();
      // The law's velocity in ln A.
      f.rate1[j * n + i] = e.areaRate[a] / areas[a];
      f.rate2[j * n + i] = e.areaRate[b] / areas[b];
    }
  });
  for (std::size_t j = 0; j < n; ++j) {
    f.evaluations += evaluations[j];
    f.unconverged += unconverged[j];
  }
  return f;
}

bool InPlane(const FlowField& field, const SystemEquilibrium& e) {
  if (!(e.areas[field.first] > 0.0 && e.areas[field.second] > 0.0)) return false;
  for (std::size_t i = 0; i < e.areas.size(); ++i) {
    if (i == field.first || i == field.second) continue;
    const double want = field.areas[i];
    // The tolerance is relative above an area of 1 and absolute below it: 5e-7 for an area of 500,
    // 1e-9 for a closed inlet at 0. Written negated so that a NaN area counts as outside the
    // plane.
    if (!(std::fabs(e.areas[i] - want) <= 1e-9 * std::max(want, 1.0))) return false;
  }
  return true;
}

std::vector<FlowPath> FlowPaths(const FlowField& field,
                                const std::vector<SystemEquilibrium>& equilibria) {
  std::vector<FlowPath> paths;
  const std::size_t n = field.area1.size();
  if (n < 2) return paths;
  const Interpolant in(field);
  const std::size_t ni = field.areas.size();
  const std::size_t a = field.first, b = field.second;
  for (const SystemEquilibrium& e : equilibria) {
    if (!InPlane(field, e) || e.jacobian.size() != ni * ni) continue;
    // The pair's block in ln A: dr_i / d ln A_j = J_ij A_j / A_i.
    const double A = e.areas[a], B = e.areas[b];
    // The scaling leaves the eigenvalues alone but changes the eigenvectors, and those must be
    // directions in ln A because the starts below are offset there. With A = 100 and B = 400, an
    // upper right entry of 0.01 becomes 0.04.
    Eigen::Matrix2d J;
    J << e.jacobian[a * ni + a], e.jacobian[a * ni + b] * B / A,
        e.jacobian[b * ni + a] * A / B, e.jacobian[b * ni + b];
    if (!J.allFinite()) continue;
    const Eigen::EigenSolver<Eigen::Matrix2d> es(J);
    const auto& values = es.eigenvalues();
    if (values(0).imag() != 0.0) continue;  // a spiral: no separatrix
    // Judged on the pair's block alone, not on the equilibrium's `kind`: a system saddle whose
    // unstable direction belongs to another inlet has no separatrix in this plane.
    const bool saddle = values(0).real() * values(1).real() < 0.0;
    if (!saddle) continue;
    const double x = std::log(A), y = std::log(B);
    for (Eigen::Index k = 0; k < 2; ++k) {
      // Both eigenvalues are real here, so taking the real part loses nothing. Unit length makes
      // the offset exactly 0.02 in ln A. The solver's choice of sign does not matter, as both
      // sides are started.
      const Eigen::Vector2d v = es.eigenvectors().col(k).real().normalized();
      const bool stableDirection = values(k).real() < 0.0;
      for (double sign : {1.0, -1.0}) {
        const double sx = x + sign * SaddleOffset * v(0), sy = y + sign * SaddleOffset * v(1);
        // Along the stable direction the flow runs into the saddle, so only reversed time leads
        // away from it and traces the border outward. The saddle itself cannot be the start, since
        // the rates vanish there.
        paths.push_back(stableDirection
                            ? Follow(in, sx, sy, -1.0, FlowPath::Kind::Separatrix)
                            : Follow(in, sx, sy, 1.0, FlowPath::Kind::Trajectory));
      }
    }
  }
  // From a lattice of three by three points over the grid.
  const double fractions[3] = {0.15, 0.5, 0.85};
  for (double fy : fractions)
    for (double fx : fractions)
      paths.push_back(Follow(in, in.X0() + fx * (in.X1() - in.X0()),
                             in.Y0() + fy * (in.Y1() - in.Y0()), 1.0,
                             FlowPath::Kind::Trajectory));
  // Drops paths that never made a step, as a single point draws no line.
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [](const FlowPath& p) { return p.area1.size() < 2; }),
              paths.end());
  return paths;
}

FlowPath FlowTrajectory(const FlowField& field, double area1, double area2) {
  if (field.area1.size() < 2 || !(area1 > 0.0) || !(area2 > 0.0)) return {};
  const Interpolant in(field);
  return Follow(in, std::log(area1), std::log(area2), 1.0, FlowPath::Kind::Trajectory);
}

}  // namespace zef::study
