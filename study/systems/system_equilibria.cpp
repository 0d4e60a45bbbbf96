#include "study/systems/system_equilibria.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <Eigen/Dense>
#include <boost/math/tools/roots.hpp>

#include "study/case/run_cost.h"
#include "study/support/parallel.h"

namespace zef::study {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Newton's method: iterations, halvings of the line search, the longest
// step in ln A (a factor e in area), how far beyond the search range an
// iterate may go (a factor 1000 either way), and the distance in ln A below
// which two roots are one.
constexpr int MaxNewton = 30;
constexpr int MaxHalvings = 8;
constexpr double MaxStep = 1.0;
constexpr double Beyond = 6.907755278982137;  // ln 1000
constexpr double SameRoot = 1e-5;
constexpr double ForwardStep = 1e-4;  // ln A, Newton's Jacobian

// One set of open inlets and its grid.
struct Scan {
  std::vector<bool> open;             // per inlet
  std::vector<std::size_t> inlets;    // the open ones, k of them
  std::size_t n = 0;                  // points per axis
  std::vector<std::vector<double>> x; // ln A per open inlet, n each
  // Per open inlet the r its root runs at: 0, or with dredging per year
  // the DredgedRoot; the search's rates are r minus it.
  std::vector<double> target;
  std::vector<double> rate;           // k per grid point
  std::vector<std::vector<double>> state;
  std::size_t Points() const {
    std::size_t p = 1;
    for (std::size_t j = 0; j < inlets.size(); ++j) p *= n;
    return p;
  }
  // The ln A of the open inlets at grid point p (index i_0 + n i_1 + ...).
  std::vector<double> At(std::size_t p) const {
    std::vector<double> out(inlets.size());
    for (std::size_t j = 0; j < inlets.size(); ++j) {
      out[j] = x[j][p % n];
      p /= n;
    }
    return out;
  }
};

// A place to search from: a cell of a scan.
struct Candidate {
  std::size_t scan;
  std::size_t corner;  // grid point of the cell's lowest corner
};

struct Root {
  bool found = false;
  std::vector<double> x;  // ln A of the open inlets
  SystemModel::Evaluation at;
  long long evaluations = 0;
  int unconverged = 0;
};

// The areas of every inlet with the open ones at exp(x).
std::vector<double> AreasOf(const Scan& s, std::size_t inletCount,
                            const std::vector<double>& x) {
  std::vector<double> a(inletCount, 0.0);
  for (std::size_t j = 0; j < s.inlets.size(); ++j) a[s.inlets[j]] = std::exp(x[j]);
  return a;
}

// Evaluations that count themselves and carry their state on.
class Walker {
 public:
  Walker(const SystemModel& m, const Scan& s, std::vector<double> state,
         const nl::SolverOptions* options = nullptr)
      : m_(m), s_(s), options_(options), state_(std::move(state)) {}

  // The open inlets' rates at ln A = x.
  std::vector<double> Rates(const std::vector<double>& x,
                            SystemModel::Evaluation* keep = nullptr) {
    std::vector<double> r(s_.inlets.size(), NaN);
    for (double v : x)
      if (!std::isfinite(v)) return r;  // no area to evaluate
    const std::vector<double> areas = AreasOf(s_, m_.InletCount(), x);
    const std::vector<double>* start = state_.empty() ? nullptr : &state_;
    SystemModel::Evaluation e = m_.Evaluate(areas, start, options_);
    ++evaluations_;
    if (RetryAtFullTolerance(e, options_)) {
      e = m_.Evaluate(areas, start);
      ++evaluations_;
    }
    if (!e.found && start != nullptr && options_ == nullptr) {
      // Near a root: the shooting can stall from a neighbour's state where
      // it does not from the linearised answer. (A scan steps over a point
      // without rates instead.)
      e = m_.Evaluate(areas, nullptr);
      ++evaluations_;
    }
    if (!e.found) ++unconverged_;
    for (std::size_t j = 0; j < r.size(); ++j) r[j] = e.rate[s_.inlets[j]] - s_.target[j];
    if (e.found) state_ = e.result.state;
    if (keep) *keep = std::move(e);
    return r;
  }
  const std::vector<double>& State() const { return state_; }
  void SetState(std::vector<double> state) { state_ = std::move(state); }
  long long Evaluations() const { return evaluations_; }
  int Unconverged() const { return unconverged_; }

 private:
  const SystemModel& m_;
  const Scan& s_;
  const nl::SolverOptions* options_;
  std::vector<double> state_;
  long long evaluations_ = 0;
  int unconverged_ = 0;
};

double MaxAbs(const std::vector<double>& v) {
  double m = 0.0;
  for (double d : v) m = std::isnan(d) ? NaN : std::max(m, std::fabs(d));
  return m;
}

double Norm2(const std::vector<double>& v) {
  double s = 0.0;
  for (double d : v) s += d * d;
  return std::sqrt(s);
}

bool AllFinite(const std::vector<double>& v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

// The one open inlet's root in the cell [x_c, x_c+1] by TOMS 748.
Root SolveBracket(const SystemModel& m, const Scan& s, std::size_t c,
                  double tolerance) {
  Root out;
  Walker w(m, s, s.state[c]);
  const double xa = s.x[0][c], xb = s.x[0][c + 1];
  const double ra = s.rate[c], rb = s.rate[c + 1];
  double root = NaN;
  if (ra == 0.0) {
    root = xa;
  } else if (rb == 0.0) {
    root = xb;
  } else {
    // A rate without a periodic state ends the search of this bracket.
    struct NoRate {};
    const auto f = [&](double x) {
      const double r = w.Rates({x})[0];
      if (!std::isfinite(r)) throw NoRate{};
      return r;
    };
    try {
      std::uintmax_t iterations = 60;
      const auto r = boost::math::tools::toms748_solve(
          f, xa, xb, ra, rb, boost::math::tools::eps_tolerance<double>(44), iterations);
      root = 0.5 * (r.first + r.second);
    } catch (const NoRate&) {
      root = NaN;
    } catch (const boost::math::evaluation_error&) {
      root = NaN;
    }
  }
  if (std::isfinite(root)) {
    out.x = {root};
    const std::vector<double> r = w.Rates(out.x, &out.at);
    // The bracket holds a sign change, so the root is there to within the
    // bracket's tolerance; the rate there should be that small too.
    out.found = std::isfinite(r[0]) && std::fabs(r[0]) <= std::max(tolerance, 1e-6);
  }
  out.evaluations = w.Evaluations();
  out.unconverged = w.Unconverged();
  return out;
}

// Newton's method on r(x) = 0 from the centre of the cell at `corner`.
Root SolveNewton(const SystemModel& m, const Scan& s, std::size_t corner,
                 double tolerance) {
  Root out;
  const std::size_t k = s.inlets.size();
  Walker w(m, s, s.state[corner]);
  std::vector<double> x = s.At(corner);
  std::vector<double> lo(k), hi(k);
  for (std::size_t j = 0; j < k; ++j) {
    const double step = s.x[j][1] - s.x[j][0];
    x[j] += 0.5 * step;
    lo[j] = s.x[j].front() - Beyond;
    hi[j] = s.x[j].back() + Beyond;
  }
  SystemModel::Evaluation here;
  std::vector<double> r = w.Rates(x, &here);
  for (int it = 0; it < MaxNewton && AllFinite(r); ++it) {
    if (MaxAbs(r) <= tolerance) {
      out.found = true;
      break;
    }
    // Forward differences from here, each started from here's state.
    const std::vector<double> base = w.State();
    Eigen::MatrixXd J(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
    bool finite = true;
    for (std::size_t j = 0; j < k && finite; ++j) {
      Walker side(m, s, base);
      std::vector<double> xs = x;
      xs[j] += ForwardStep;
      const std::vector<double> rs = side.Rates(xs);
      for (std::size_t i = 0; i < k; ++i)
        J(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = (rs[i] - r[i]) / ForwardStep;
      finite = AllFinite(rs);
      out.evaluations += side.Evaluations();
      out.unconverged += side.Unconverged();
    }
    if (!finite) break;
    Eigen::VectorXd rv(static_cast<Eigen::Index>(k));
    for (std::size_t i = 0; i < k; ++i) rv(static_cast<Eigen::Index>(i)) = r[i];
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(J);
    if (!lu.isInvertible()) break;
    Eigen::VectorXd d = -lu.solve(rv);
    const double longest = d.cwiseAbs().maxCoeff();
    if (!(longest > 0.0) || !std::isfinite(longest)) break;
    if (longest > MaxStep) d *= MaxStep / longest;
    // Backtracking on |r|: the first of t = 1, 1/2, ... that decreases it.
    const double now = Norm2(r);
    bool accepted = false;
    double t = 1.0;
    for (int h = 0; h <= MaxHalvings && !accepted; ++h, t *= 0.5) {
      std::vector<double> xt(k);
      bool inside = true;
      for (std::size_t j = 0; j < k; ++j) {
        xt[j] = x[j] + t * d(static_cast<Eigen::Index>(j));
        inside = inside && xt[j] >= lo[j] && xt[j] <= hi[j];
      }
      if (!inside) continue;
      Walker trial(m, s, base);
      SystemModel::Evaluation e;
      const std::vector<double> rt = trial.Rates(xt, &e);
      out.evaluations += trial.Evaluations();
      out.unconverged += trial.Unconverged();
      if (AllFinite(rt) && Norm2(rt) <= (1.0 - 1e-4 * t) * now) {
        accepted = true;
        x = xt;
        r = rt;
        here = std::move(e);
        w.SetState(here.found ? here.result.state : base);
      }
    }
    if (!accepted) break;
  }
  if (out.found) {
    out.x = x;
    out.at = std::move(here);
  }
  out.evaluations += w.Evaluations();
  out.unconverged += w.Unconverged();
  return out;
}

bool SameRootAs(const std::vector<double>& a, const std::vector<double>& b) {
  for (std::size_t j = 0; j < a.size(); ++j)
    if (!(std::fabs(a[j] - b[j]) < SameRoot)) return false;
  return true;
}

// Every admissible set of open inlets, most open first, then by which are
// open (earlier inlets first).
std::vector<std::vector<bool>> OpenSets(const SystemModel& m) {
  const std::size_t ni = m.InletCount();
  std::vector<std::vector<bool>> sets;
  for (std::size_t count = ni + 1; count-- > 0;) {
    // The subsets of `count` inlets in lexicographic order of their
    // indices (a mask of count ones, moved along).
    std::vector<bool> mask(ni, false);
    std::fill(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(count), true);
    do {
      if (m.Admissible(mask)) sets.push_back(mask);
    } while (std::prev_permutation(mask.begin(), mask.end()));
  }
  return sets;
}

}  // namespace

const char* SystemKindName(SystemKind kind) {
  switch (kind) {
    case SystemKind::Stable: return "stable";
    case SystemKind::Unstable: return "unstable";
    case SystemKind::Saddle: return "saddle";
  }
  return "saddle";
}

SystemKind KindOf(const std::vector<std::complex<double>>& eigenvalues) {
  bool allNegative = !eigenvalues.empty();
  bool allPositive = !eigenvalues.empty();
  for (const std::complex<double>& l : eigenvalues) {
    allNegative = allNegative && l.real() < 0.0;
    allPositive = allPositive && l.real() > 0.0;
  }
  if (allNegative) return SystemKind::Stable;
  if (allPositive) return SystemKind::Unstable;
  return SystemKind::Saddle;
}

std::size_t DefaultPoints(std::size_t k) {
  switch (k) {
    case 0: return 1;
    case 1: return 48;
    case 2: return 24;
    case 3: return 12;
    case 4: return 8;
    default: return 6;
  }
}

std::string SearchCostRefusal(const SystemModel& model, const EquilibriumSearchOptions& options,
                              const std::string& pointsName, const std::string& noLimitName) {
  const std::size_t given = options.points > 1 ? options.points : 0;
  SearchLimit limit;
  limit.lifted = options.noLimit;
  limit.liftName = noLimitName;
  limit.bytesPerPoint = ScanPointBytes(
      model.InletCount(), model.Case().basins.size() + model.Case().channels.size());
  const std::optional<std::string> problem = SearchCostProblem(
      model.InletCount(), given,
      [given](std::size_t k) { return static_cast<double>(given > 0 ? given : DefaultPoints(k)); },
      FewestSearchPoints, pointsName, limit);
  return problem.value_or("");
}

double DredgedRoot(const SystemModel& model, std::size_t inlet, double volumePerYear) {
  if (!(volumePerYear > 0.0)) return 0.0;
  const double left = 1.0 - volumePerYear / model.Drift(inlet);
  return left > 0.0 ? std::pow(left, 1.0 / model.Case().transportExponent) - 1.0 : -1.0;
}

void Linearise(const SystemModel& model, const std::vector<double>& areas,
               const std::vector<double>* state, double step,
               SystemEquilibrium& out, long long& evaluations) {
  const std::size_t ni = model.InletCount();
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < ni; ++i)
    if (areas[i] > 0.0) open.push_back(i);
  const std::size_t k = open.size();
  out.jacobian.assign(ni * ni, NaN);
  for (std::size_t i = 0; i < ni; ++i)
    if (!(areas[i] > 0.0)) {
      for (std::size_t j = 0; j < ni; ++j) out.jacobian[i * ni + j] = 0.0;
      out.jacobian[i * ni + i] = model.AreaRate(i, model.ClosedRate(i));
    }
  Eigen::MatrixXd block(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
  for (std::size_t b = 0; b < k; ++b) {
    const std::size_t j = open[b];
    std::vector<double> up = areas, down = areas;
    up[j] = areas[j] * std::exp(step);
    down[j] = areas[j] * std::exp(-step);
    const auto at = [&](const std::vector<double>& a) {
      SystemModel::Evaluation e = model.Evaluate(a, state);
      ++evaluations;
      if (!e.found && state != nullptr) {  // as Walker::Rates
        e = model.Evaluate(a, nullptr);
        ++evaluations;
      }
      return e;
    };
    const SystemModel::Evaluation eu = at(up);
    const SystemModel::Evaluation ed = at(down);
    for (std::size_t a = 0; a < k; ++a) {
      const std::size_t i = open[a];
      // The law's d (dA_i/dt) / d ln A_j, then over A_j.
      const double dlog = (eu.areaRate[i] - ed.areaRate[i]) / (2.0 * step);
      const double v = dlog / areas[j];
      out.jacobian[i * ni + j] = v;
      block(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) = v;
    }
  }
  out.eigenvalues.clear();
  if (k > 0) {
    if (block.allFinite()) {
      const Eigen::EigenSolver<Eigen::MatrixXd> es(block, false);
      for (Eigen::Index e = 0; e < es.eigenvalues().size(); ++e)
        out.eigenvalues.push_back(es.eigenvalues()(e));
    } else {
      out.eigenvalues.assign(k, std::complex<double>(NaN, NaN));
    }
  }
  for (std::size_t i = 0; i < ni; ++i)
    if (!(areas[i] > 0.0)) out.eigenvalues.emplace_back(model.AreaRate(i, model.ClosedRate(i)), 0.0);
  std::stable_sort(out.eigenvalues.begin(), out.eigenvalues.end(),
                   [](const std::complex<double>& a, const std::complex<double>& b) {
                     return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
                   });
  out.kind = KindOf(out.eigenvalues);
}

SystemEquilibria FindSystemEquilibria(const SystemModel& model,
                                      const EquilibriumSearchOptions& options) {
  const std::size_t ni = model.InletCount();
  SystemEquilibria out;
  // Refused before a grid is allocated or a set enumerated (2^inlets of
  // them): beyond the cap the counts below would not fit a size_t.
  if (const std::string refused = SearchCostRefusal(model, options); !refused.empty())
    throw std::length_error(refused);

  // The scans, and their grid lines as tasks.
  std::vector<Scan> scans;
  for (const std::vector<bool>& open : OpenSets(model)) {
    Scan s;
    s.open = open;
    for (std::size_t i = 0; i < ni; ++i)
      if (open[i]) {
        s.inlets.push_back(i);
        s.target.push_back(i < options.dredgeVolumePerYear.size()
                               ? DredgedRoot(model, i, options.dredgeVolumePerYear[i])
                               : 0.0);
      }
    const std::size_t k = s.inlets.size();
    s.n = options.points > 1 ? options.points : DefaultPoints(k);
    if (k == 0) s.n = 1;
    for (std::size_t i : s.inlets) {
      const SystemChannel& c = model.Case().channels[model.Inlets()[i]];
      const double a = std::log(ScanMin(c)), b = std::log(ScanMax(c));
      std::vector<double> axis(s.n);
      for (std::size_t p = 0; p < s.n; ++p)
        axis[p] = a + (b - a) * static_cast<double>(p) / static_cast<double>(s.n - 1);
      s.x.push_back(std::move(axis));
    }
    s.rate.assign(s.Points() * k, NaN);
    s.state.assign(s.Points(), {});
    scans.push_back(std::move(s));
  }
  struct Line {
    std::size_t scan;
    std::size_t row;
  };
  std::vector<Line> lines;
  for (std::size_t si = 0; si < scans.size(); ++si) {
    if (scans[si].inlets.empty()) continue;
    const std::size_t rows = scans[si].Points() / scans[si].n;
    for (std::size_t r = 0; r < rows; ++r) lines.push_back({si, r});
  }
  std::vector<long long> lineEvaluations(lines.size(), 0);
  std::vector<int> lineUnconverged(lines.size(), 0);
  const nl::SolverOptions scanOptions = model.ScanOptions(options.scanTolerance);
  std::mutex progressLock;
  std::size_t linesDone = 0;
  ParallelFor(lines.size(), options.threads, [&](std::size_t li) {
    Scan& s = scans[lines[li].scan];
    Walker w(model, s, {}, &scanOptions);
    // From the largest area down: the small areas of a river forced out
    // through narrow inlets are hard to start from the linearised answer,
    // easy from their neighbour's periodic state.
    for (std::size_t i0 = s.n; i0-- > 0;) {
      const std::size_t p = i0 + s.n * lines[li].row;
      const std::vector<double> r = w.Rates(s.At(p));
      for (std::size_t j = 0; j < r.size(); ++j) s.rate[p * r.size() + j] = r[j];
      s.state[p] = w.State();
    }
    lineEvaluations[li] = w.Evaluations();
    lineUnconverged[li] = w.Unconverged();
    if (options.progress) {
      const std::lock_guard<std::mutex> hold(progressLock);
      options.progress(++linesDone, lines.size());
    }
  });
  for (std::size_t li = 0; li < lines.size(); ++li) {
    out.evaluations += lineEvaluations[li];
    out.unconverged += lineUnconverged[li];
  }

  // Candidates: cells over whose corners every rate takes both signs.
  std::vector<Candidate> candidates;
  for (std::size_t si = 0; si < scans.size(); ++si) {
    const Scan& s = scans[si];
    const std::size_t k = s.inlets.size();
    if (k == 0) continue;
    for (std::size_t p = 0; p < s.Points(); ++p) {
      bool interior = true;
      for (std::size_t j = 0, q = p; j < k; ++j, q /= s.n) interior = interior && q % s.n + 1 < s.n;
      if (!interior) continue;
      bool candidate = true;
      for (std::size_t j = 0; j < k && candidate; ++j) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (std::size_t corner = 0; corner < (std::size_t{1} << k); ++corner) {
          std::size_t q = p, stride = 1;
          for (std::size_t d = 0; d < k; ++d, stride *= s.n)
            if (corner & (std::size_t{1} << d)) q += stride;
          const double v = s.rate[q * k + j];
          if (std::isnan(v)) {
            lo = NaN;
            break;
          }
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        candidate = lo <= 0.0 && hi >= 0.0;
      }
      if (candidate) candidates.push_back({si, p});
    }
  }
  std::vector<Root> roots(candidates.size());
  ParallelFor(candidates.size(), options.threads, [&](std::size_t ci) {
    const Scan& s = scans[candidates[ci].scan];
    roots[ci] = s.inlets.size() == 1
                    ? SolveBracket(model, s, candidates[ci].corner, options.tolerance)
                    : SolveNewton(model, s, candidates[ci].corner, options.tolerance);
  });

  // Each root once, per set in order of ln A; the set without open inlets
  // is its own equilibrium.
  struct Kept {
    std::size_t scan;
    std::size_t root;  // index into roots, or npos for the closed set
  };
  constexpr std::size_t None = static_cast<std::size_t>(-1);
  std::vector<Kept> kept;
  for (std::size_t si = 0; si < scans.size(); ++si) {
    if (scans[si].inlets.empty()) {
      kept.push_back({si, None});
      continue;
    }
    std::vector<std::size_t> mine;
    for (std::size_t ci = 0; ci < candidates.size(); ++ci) {
      if (candidates[ci].scan != si) continue;
      out.evaluations += roots[ci].evaluations;
      out.unconverged += roots[ci].unconverged;
      if (!roots[ci].found) {
        ++out.candidatesLost;
        continue;
      }
      // Newton's method may leave the cell and the search range: a root
      // there is not of the range asked for (a perimeter, say, that only
      // holds areas up to areaMax), and an equilibrium in range may hide
      // next to it. It is counted, not listed.
      bool inRange = true;
      for (std::size_t j = 0; j < scans[si].inlets.size(); ++j) {
        const std::vector<double>& axis = scans[si].x[j];
        const double slack = 1e-9 * (axis.back() - axis.front());
        inRange = inRange && roots[ci].x[j] >= axis.front() - slack &&
                  roots[ci].x[j] <= axis.back() + slack;
      }
      if (!inRange) {
        ++out.outsideRange;
        continue;
      }
      bool seen = false;
      for (std::size_t m : mine) seen = seen || SameRootAs(roots[m].x, roots[ci].x);
      if (!seen) mine.push_back(ci);
    }
    std::stable_sort(mine.begin(), mine.end(), [&](std::size_t a, std::size_t b) {
      return roots[a].x < roots[b].x;
    });
    for (std::size_t m : mine) kept.push_back({si, m});
  }

  out.equilibria.resize(kept.size());
  std::vector<long long> linEvaluations(kept.size(), 0);
  ParallelFor(kept.size(), options.threads, [&](std::size_t q) {
    SystemEquilibrium& e = out.equilibria[q];
    const Scan& s = scans[kept[q].scan];
    if (kept[q].root == None) {
      e.areas.assign(ni, 0.0);
      Linearise(model, e.areas, nullptr, options.jacobianStep, e, linEvaluations[q]);
      return;
    }
    Root& r = roots[kept[q].root];
    e.areas = AreasOf(s, ni, r.x);
    Linearise(model, e.areas, r.at.found ? &r.at.result.state : nullptr,
              options.jacobianStep, e, linEvaluations[q]);
    double residual = 0.0;
    for (std::size_t j = 0; j < s.inlets.size(); ++j)
      residual = std::max(residual, std::fabs(r.at.rate[s.inlets[j]] - s.target[j]));
    e.residual = residual;
    e.result = std::move(r.at.result);
    e.channelOf = std::move(r.at.channelOf);
    e.basinOf = std::move(r.at.basinOf);
  });
  for (long long v : linEvaluations) out.evaluations += v;
  return out;
}

}  // namespace zef::study
