#include "study/calibration/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include <Eigen/Dense>
#include <boost/math/tools/roots.hpp>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "study/case/case_error.h"
#include "study/case/keys.h"
#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/runs/run.h"

namespace zef::study {

namespace {

// The spacing decides which roots can be seen: two roots inside one interval leave the same sign
// at both its ends and go unnoticed. For manningN, 0 to 0.2, a step is 0.0015625.
constexpr int GridIntervals = 128;
constexpr double TargetTolerance = 1e-10;  // relative, of the target
constexpr double FeetPerMetre = 1.0 / MetresPerFoot;

struct FitInfo {
  FitInput input;
  const char* camel;
  const char* snake;
};

// Rows stand in the order of the FitInput enum, because FitInputName uses the enum value as the
// index. A new input needs its row at the matching place.
constexpr FitInfo kFits[FitInputCount] = {
    {FitInput::ManningN, "manningN", "manning_n"},
    {FitInput::LossEntry, "lossEntry", "loss_entry"},
    {FitInput::LossExit, "lossExit", "loss_exit"},
    {FitInput::ChannelLength, "channelLength", "channel_length"},
    {FitInput::FrictionScale, "frictionScale", "friction_scale"},
};

// Four significant digits, for messages and notes; 0.123456 becomes 0.1235, so the text must not
// be read back as the value.
std::string Short(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The whole text has to be a number: "0.78m" is refused because strtod stops before the m.
// Hexadecimal is shut out by its x, since strtod would take it. "inf" and "nan" do pass, so
// callers test for a finite value themselves.
std::optional<double> ReadNumber(const std::string& text) {
  if (text.empty() || text.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

// The model's value of a quantity for a case.
class Evaluator {
 public:
  Evaluator(const Model& model, const CaseInputs& base)
      : model_(model), base_(base) {}

  // The quantities with the fit inputs at `x`.
  SectionQuantities At(const std::vector<FitInput>& fit, const double* x) {
    // A fresh copy for each run, so one trial leaves nothing behind for the next.
    CaseInputs c = base_;
    for (std::size_t i = 0; i < fit.size(); ++i) ApplyFit(c, base_, fit[i], x[i]);
    // Runs made for grid points, solver steps and Jacobian differences all pass here and are
    // counted alike.
    ++evaluations_;
    return model_.Quantities(c);
  }
  // Builds the same case as At without running the model, for handing back the fitted inputs.
  CaseInputs Case(const std::vector<FitInput>& fit, const double* x) const {
    CaseInputs c = base_;
    for (std::size_t i = 0; i < fit.size(); ++i) ApplyFit(c, base_, fit[i], x[i]);
    return c;
  }
  int evaluations() const { return evaluations_; }

 private:
  // Held by reference: the model and the base case have to outlive the Evaluator.
  const Model& model_;
  const CaseInputs& base_;
  int evaluations_ = 0;
};

// Residual k of the targets at x: (q_k - t_k) / s_k.
std::vector<double> Residuals(Evaluator& eval, const CalibrationRequest& r,
                              const std::vector<double>& scale, const double* x) {
  // One model run serves all the targets, so extra targets cost no extra runs.
  const SectionQuantities q = eval.At(r.fit, x);
  std::vector<double> out(r.targets.size());
  for (std::size_t k = 0; k < r.targets.size(); ++k)
    out[k] = (q.Get(r.targets[k].quantity) - r.targets[k].value) / scale[k];
  return out;
}

// The Jacobian of the residuals in x by central differences (one-sided at
// the bottom of a range that starts at 0).
Eigen::MatrixXd Jacobian(Evaluator& eval, const CalibrationRequest& r,
                         const std::vector<double>& scale, std::vector<double> x,
                         std::int32_t unitSystem) {
  const std::size_t n = x.size(), m = r.targets.size();
  Eigen::MatrixXd J(static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const FitRange range = RangeOf(r.fit[i], unitSystem);
    const double x0 = x[i];
    // The step is 1e-5 of the value, with a floor taken from the range so that a value of 0 still
    // moves. For manningN at 0.03 it is 3e-7; at 0 it is 1e-5 * 1e-3 * 0.2 = 2e-9.
    const double h = 1e-5 * std::max(std::fabs(x0), 1e-3 * range.high);
    // A step below zero is dropped and x0 itself becomes the lower point. Dividing by hi - lo, not
    // 2h, keeps the slope right in both cases.
    const double lo = x0 - h >= 0.0 ? x0 - h : x0;
    const double hi = x0 + h;
    x[i] = hi;
    const std::vector<double> up = Residuals(eval, r, scale, x.data());
    x[i] = lo;
    const std::vector<double> down = Residuals(eval, r, scale, x.data());
    // Put back before the next column, which must vary its own input alone.
    x[i] = x0;
    for (std::size_t k = 0; k < m; ++k)
      J(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(i)) =
          (up[k] - down[k]) / (hi - lo);
  }
  return J;
}

// sqrt(diag((J^T J)^-1)), or nullopt when the inputs cannot be told apart
// by the measurements (J of rank below the number of inputs).
std::optional<std::vector<double>> StandardErrors(const Eigen::MatrixXd& J) {
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(J);
  // Eigen sorts singular values in decreasing order, so the last against the first measures how
  // close J is to losing rank. A J of zeros is refused too, as 0 > 0 is false.
  const Eigen::VectorXd& s = svd.singularValues();
  // The Jacobian is a central difference, good to about 1e-9 relative.
  if (s.size() == 0 || !(s(s.size() - 1) > 1e-7 * s(0))) return std::nullopt;
  // Formed after the rank test, since a singular product has no inverse. For one input and one
  // target J is the slope over s: slope 4 and s = 0.02 give J = 200, variance 1/40000 and a
  // standard error of 0.005.
  const Eigen::MatrixXd cov = (J.transpose() * J).inverse();
  std::vector<double> se(static_cast<std::size_t>(cov.rows()));
  for (Eigen::Index i = 0; i < cov.rows(); ++i)
    se[static_cast<std::size_t>(i)] = std::sqrt(cov(i, i));
  return se;
}

void CheckRequest(const CalibrationRequest& r, const SectionQuantities& probe) {
  if (r.fit.empty()) throw CalibrationError("nothing to fit: no input to fit is named");
  if (r.targets.empty())
    throw CalibrationError("no measurement to fit to: no measured quantity is given");
  for (std::size_t i = 0; i < r.fit.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (r.fit[i] == r.fit[j])
        throw CalibrationError(std::string(FitInputName(r.fit[i])) + ": fitted twice");
  for (std::size_t i = 0; i < r.targets.size(); ++i) {
    const Figure q = r.targets[i].quantity;
    for (std::size_t j = 0; j < i; ++j)
      if (r.targets[j].quantity == q)
        throw CalibrationError(std::string(FigureName(q).json) + ": measured twice");
    if (!probe.Offers(q))
      throw CalibrationError(std::string(FigureName(q).json) +
                             ": this model does not give it (it gives " +
                             OfferedQuantities(probe) + ")");
  }
  if (r.targets.size() < r.fit.size())
    throw CalibrationError(
        std::to_string(r.fit.size()) + " inputs cannot be fitted to " +
        std::to_string(r.targets.size()) +
        (r.targets.size() == 1 ? " measurement" : " measurements") +
        ": give at least as many targets as inputs to fit");
  const bool scaled =
      std::find(r.fit.begin(), r.fit.end(), FitInput::FrictionScale) != r.fit.end();
  for (FitInput f : r.fit)
    if (scaled && (f == FitInput::ManningN || f == FitInput::LossEntry ||
                   f == FitInput::LossExit))
      throw CalibrationError(std::string("frictionScale scales manningN, lossEntry and "
                                         "lossExit together; fit it without ") +
                             FitInputName(f));
  std::size_t withUncertainty = 0;
  for (const Target& t : r.targets) withUncertainty += t.uncertainty ? 1u : 0u;
  if (withUncertainty != 0 && withUncertainty != r.targets.size())
    throw CalibrationError(
        "give an uncertainty (VALUE±SD) for every target or for none");
}

// Where a value is on the input's search scale.
double ScaleOf(const FitRange& range, double x) {
  // In logs, distance is a ratio: 10 to 100 is as far as 100 to 1000. The range has to be positive
  // for this.
  return range.logarithmic ? std::log(x) : x;
}

CalibrationResult SolveOne(const CaseInputs& base, const CalibrationRequest& r,
                           Evaluator& eval) {
  const FitInput input = r.fit.front();
  const Target& target = r.targets.front();
  const FitRange range = RangeOf(input, base.unitSystem);
  const double start = std::clamp(FitValue(base, input), range.low, range.high);

  std::vector<double> grid;
  for (int k = 0; k <= GridIntervals; ++k) {
    const double f = static_cast<double>(k) / GridIntervals;
    grid.push_back(range.logarithmic
                       ? range.low * std::pow(range.high / range.low, f)
                       : range.low + (range.high - range.low) * f);
  }
  grid.front() = range.low;
  grid.back() = range.high;
  grid.push_back(start);
  std::sort(grid.begin(), grid.end());
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());

  auto q = [&](double x) { return eval.At(r.fit, &x).Get(target.quantity); };
  std::vector<double> values(grid.size());
  for (std::size_t k = 0; k < grid.size(); ++k) values[k] = q(grid[k]);

  // The reachable range, and whether the quantity turns over the range.
  double qmin = HUGE_VAL, qmax = -HUGE_VAL;
  int rises = 0, falls = 0;
  double previous = std::numeric_limits<double>::quiet_NaN();
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    qmin = std::min(qmin, v);
    qmax = std::max(qmax, v);
    if (std::isfinite(previous)) {
      const double d = v - previous;
      const double noise = 1e-12 * std::max(std::fabs(v), std::fabs(previous));
      if (d > noise) ++rises;
      if (d < -noise) ++falls;
    }
    previous = v;
  }
  const char* name = FitInputName(input);
  const char* qname = FigureName(target.quantity).json;
  const std::string span = std::string(name) + " from " + Short(range.low) + " to " +
                           Short(range.high);
  if (!(qmin <= qmax))
    throw CalibrationError(std::string(qname) + ": the model gives no finite value for " +
                           span);

  // The sign changes of q - target; the one nearest the starting value.
  const double t = target.value;
  const double at = ScaleOf(range, start);
  std::optional<std::pair<std::size_t, std::size_t>> best;
  double bestDistance = HUGE_VAL;
  int brackets = 0;
  std::size_t last = grid.size();
  for (std::size_t k = 0; k < grid.size(); ++k) {
    if (!std::isfinite(values[k])) continue;
    const double gk = values[k] - t;
    std::optional<std::pair<std::size_t, std::size_t>> here;
    if (gk == 0.0) {
      here = std::make_pair(k, k);
    } else if (last < grid.size()) {
      const double gl = values[last] - t;
      if (gl != 0.0 && (gl > 0.0) != (gk > 0.0)) here = std::make_pair(last, k);
    }
    last = k;
    if (!here) continue;
    ++brackets;
    const double a = ScaleOf(range, grid[here->first]);
    const double b = ScaleOf(range, grid[here->second]);
    const double distance = at < a ? a - at : at > b ? at - b : 0.0;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = here;
    }
  }
  if (!best)
    throw CalibrationError(std::string(qname) + " " + FormatShortest(t) +
                           " is out of reach: " + span + " gives " + Short(qmin) +
                           " to " + Short(qmax));

  CalibrationResult result;
  result.method = "toms748";
  if (rises > 0 && falls > 0)
    result.notes.push_back(
        std::string(qname) + " is not monotone in " + name + " over " + Short(range.low) +
        " to " + Short(range.high) + "; of " + std::to_string(brackets) +
        (brackets == 1 ? " solution" : " solutions") +
        " the one nearest the case's value " + Short(start) + " is taken");

  double x = grid[best->first];
  if (best->first != best->second) {
    const double a = grid[best->first], b = grid[best->second];
    std::uintmax_t iterations = 200;
    const std::pair<double, double> root = boost::math::tools::toms748_solve(
        [&](double v) { return q(v) - t; }, a, b, values[best->first] - t,
        values[best->second] - t, boost::math::tools::eps_tolerance<double>(52),
        iterations);
    result.iterations = static_cast<int>(iterations);
    const double ga = std::fabs(q(root.first) - t), gb = std::fabs(q(root.second) - t);
    x = ga <= gb ? root.first : root.second;
  }
  const double achieved = q(x);
  const double tolerance = TargetTolerance * std::max(std::fabs(t), 1e-300);
  if (!(std::fabs(achieved - t) <= tolerance))
    throw CalibrationError(std::string(qname) + " jumps across " + FormatShortest(t) +
                           " near " + name + " = " + Short(x) +
                           ": no value gives it (the model's " + qname +
                           " is not continuous there; it goes from " +
                           Short(q(std::nextafter(x, -HUGE_VAL))) + " to " +
                           Short(q(std::nextafter(x, HUGE_VAL))) + ")");
  result.values = {x};
  result.achieved = {achieved};
  result.residuals = {achieved - t};
  result.fitted = eval.Case(r.fit, &x);
  if (target.uncertainty) {
    const std::vector<double> scale = {*target.uncertainty};
    result.standardErrors = StandardErrors(Jacobian(eval, r, scale, {x}, base.unitSystem));
    if (!result.standardErrors)
      result.notes.push_back(std::string(qname) + " does not change with " + name +
                             " here: no standard error");
  }
  return result;
}

// The least-squares search runs over an unbounded p for each input, mapped
// onto the input's physical range: u = 1 / (1 + e^-p) in (0, 1), and x =
// low + (high - low) u, or low (high / low)^u on a logarithmic range. The
// fit so stays physical; an input that ends at the edge of its range is
// noted.
struct Bounded {
  FitRange range;
  // p = 0 lands in the middle: 0.1 for manningN, and 1 for frictionScale because its range is
  // logarithmic.
  double X(double p) const {
    const double u = 1.0 / (1.0 + std::exp(-p));
    return range.logarithmic ? range.low * std::pow(range.high / range.low, u)
                             : range.low + (range.high - range.low) * u;
  }
  // Gives the share of the range, not p. A frictionScale of 10 is at ln(1000) / ln(10000) = 0.75.
  double U(double x) const {
    return range.logarithmic ? std::log(x / range.low) / std::log(range.high / range.low)
                             : (x - range.low) / (range.high - range.low);
  }
  double P(double x) const {
    // At the very edge p would be infinite and the slope in p zero, leaving the search stuck. A
    // lossEntry of 0 therefore starts from u = 1e-6, p about -13.8.
    const double u = std::clamp(U(x), 1e-6, 1.0 - 1e-6);
    return std::log(u / (1.0 - u));
  }
  // Chain rule: dx/du times du/dp, the latter being u (1 - u). For manningN at p = 0 that is 0.2 *
  // 0.25 = 0.05.
  double Dxdp(double p) const {
    const double u = 1.0 / (1.0 + std::exp(-p));
    const double dxdu = range.logarithmic ? X(p) * std::log(range.high / range.low)
                                          : range.high - range.low;
    return dxdu * u * (1.0 - u);
  }
};

// The problem as Eigen's solver sees it: operator() gives the residuals and df their Jacobian,
// both as functions of p. The evaluator and the request are held by reference and must outlive it;
// the const methods still advance the run count through that reference.
struct LeastSquares : Eigen::DenseFunctor<double> {
  LeastSquares(Evaluator& e, const CalibrationRequest& r, std::vector<double> s,
               std::vector<Bounded> b, std::int32_t units)
      : Eigen::DenseFunctor<double>(static_cast<int>(r.fit.size()),
                                    static_cast<int>(r.targets.size())),
        eval(e), request(r), scale(std::move(s)), bounds(std::move(b)), unitSystem(units) {}

  std::vector<double> X(const InputType& p) const {
    std::vector<double> x(static_cast<std::size_t>(p.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
      x[i] = bounds[i].X(p(static_cast<Eigen::Index>(i)));
    return x;
  }
  int operator()(const InputType& p, ValueType& out) const {
    const std::vector<double> x = X(p);
    const std::vector<double> res = Residuals(eval, request, scale, x.data());
    for (std::size_t k = 0; k < res.size(); ++k)
      out(static_cast<Eigen::Index>(k)) =
          std::isfinite(res[k]) ? res[k] : 1e150;  // steer away from no answer
    return 0;
  }
  int df(const InputType& p, JacobianType& jac) const {
    const std::vector<double> x = X(p);
    // Differences are taken in x, the physical input; the loop below turns each column into a
    // derivative in p by multiplying with dx/dp.
    jac = Jacobian(eval, request, scale, x, unitSystem);
    for (Eigen::Index i = 0; i < jac.cols(); ++i)
      jac.col(i) *= bounds[static_cast<std::size_t>(i)].Dxdp(p(i));
    return 0;
  }

  Evaluator& eval;
  const CalibrationRequest& request;
  std::vector<double> scale;
  std::vector<Bounded> bounds;
  std::int32_t unitSystem;
};

CalibrationResult SolveLeastSquares(const CaseInputs& base, const CalibrationRequest& r,
                                    Evaluator& eval) {
  std::vector<double> scale;
  for (const Target& t : r.targets)
    scale.push_back(t.uncertainty ? *t.uncertainty
                                  : (t.value != 0.0 ? std::fabs(t.value) : 1.0));
  std::vector<Bounded> bounds;
  Eigen::VectorXd p(static_cast<Eigen::Index>(r.fit.size()));
  for (std::size_t i = 0; i < r.fit.size(); ++i) {
    bounds.push_back({RangeOf(r.fit[i], base.unitSystem)});
    p(static_cast<Eigen::Index>(i)) = bounds[i].P(FitValue(base, r.fit[i]));
  }
  LeastSquares f(eval, r, scale, bounds, base.unitSystem);
  Eigen::LevenbergMarquardt<LeastSquares> lm(f);
  lm.setXtol(1e-15);
  lm.setFtol(1e-15);
  lm.setGtol(0.0);
  lm.setMaxfev(400);
  const Eigen::LevenbergMarquardtSpace::Status status = lm.minimize(p);

  CalibrationResult result;
  result.method = "levenberg-marquardt";
  result.iterations = static_cast<int>(lm.iterations());
  result.values = f.X(p);
  if (status == Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation ||
      status == Eigen::LevenbergMarquardtSpace::ImproperInputParameters)
    result.notes.push_back("the least-squares search stopped before it converged");
  const SectionQuantities q = eval.At(r.fit, result.values.data());
  double worst = 0.0;
  for (std::size_t k = 0; k < r.targets.size(); ++k) {
    const Target& t = r.targets[k];
    const double a = q.Get(t.quantity);
    if (!std::isfinite(a))
      throw CalibrationError(std::string(FigureName(t.quantity).json) +
                             ": the model gives no finite value at the fit");
    result.achieved.push_back(a);
    result.residuals.push_back(a - t.value);
    worst = std::max(worst, std::fabs(a - t.value) / scale[k]);
  }
  result.fitted = eval.Case(r.fit, result.values.data());
  for (std::size_t i = 0; i < r.fit.size(); ++i) {
    const double u = bounds[i].U(result.values[i]);
    if (u < 1e-4 || u > 1.0 - 1e-4)
      result.notes.push_back(std::string(FitInputName(r.fit[i])) + " ends at the edge of its "
                             "physical range (" + Short(bounds[i].range.low) + " to " +
                             Short(bounds[i].range.high) + ")");
  }
  // Without uncertainties the residuals are relative: as many targets as
  // inputs should be met to rounding.
  const bool withUncertainty = r.targets.front().uncertainty.has_value();
  if (withUncertainty ? worst > 3.0
                      : (r.targets.size() == r.fit.size() && worst > 1e-8))
    result.notes.push_back(
        "no values of the inputs in their ranges meet every target: the fit is the "
        "least-squares compromise (see the residuals)");
  const Eigen::MatrixXd J = Jacobian(eval, r, scale, result.values, base.unitSystem);
  const std::optional<std::vector<double>> se = StandardErrors(J);
  if (!se)
    result.notes.push_back(
        "the measurements do not tell the fitted inputs apart (they change the "
        "quantities in the same proportion): the fit is one of many");
  else if (withUncertainty)
    result.standardErrors = se;
  return result;
}

}  // namespace

const char* FitInputName(FitInput input) {
  return kFits[static_cast<std::size_t>(input)].camel;
}

std::optional<FitInput> FitInputFromName(std::string_view name) {
  for (const FitInfo& f : kFits)
    if (name == f.camel || name == f.snake) return f.input;
  return std::nullopt;
}

std::string FitInputChoices() {
  std::string s;
  for (const FitInfo& f : kFits) {
    if (!s.empty()) s += ", ";
    s += f.camel;
  }
  return s;
}

// A logarithmic range needs a positive low end; ranges that start at 0 are therefore linear. The
// unit system affects channelLength alone.
FitRange RangeOf(FitInput input, std::int32_t unitSystem) {
  switch (input) {
    // Manning n of natural channels: about 0.01 (smooth sand) to 0.15
    // (dense vegetation); the range is a little wider.
    case FitInput::ManningN: return {0.0, 0.2, false};
    // Entrance losses 0 (well rounded) to about 1 (sharp, projecting),
    // exit losses about 1 (full loss of the jet's head); both to 2.
    case FitInput::LossEntry:
    case FitInput::LossExit: return {0.0, 2.0, false};
    // From 1 m to 100 km.
    case FitInput::ChannelLength: {
      const double f = unitSystem == EnglishUnits ? FeetPerMetre : 1.0;
      return {1.0 * f, 1e5 * f, true};
    }
    case FitInput::FrictionScale: return {0.01, 100.0, true};
  }
  return {0.0, 1.0, false};
}

double FitValue(const CaseInputs& inputs, FitInput input) {
  const CaseInputs& c = inputs;
  switch (input) {
    case FitInput::ManningN: return c.manningN;
    case FitInput::LossEntry: return c.lossEntry;
    case FitInput::LossExit: return c.lossExit;
    case FitInput::ChannelLength: return c.channelLength;
    // The factor is not stored in a case; 1 is the value at which ApplyFit gives back the base
    // losses.
    case FitInput::FrictionScale: return 1.0;
  }
  return 0.0;
}

// c should start as a copy of base, since just the fitted fields are written. Reading the losses
// from base, not from c, keeps repeated scaling from building up.
void ApplyFit(CaseInputs& c, const CaseInputs& base, FitInput input, double value) {
  switch (input) {
    case FitInput::ManningN: c.manningN = value; break;
    case FitInput::LossEntry: c.lossEntry = value; break;
    case FitInput::LossExit: c.lossExit = value; break;
    case FitInput::ChannelLength: c.channelLength = value; break;
    case FitInput::FrictionScale:
      // Every term of the loss times `value`: f goes with manningN^2.
      c.lossEntry = base.lossEntry * value;
      c.lossExit = base.lossExit * value;
      // The square root makes manningN^2 grow by the factor: 4 doubles manningN and multiplies
      // both loss coefficients by 4.
      c.manningN = base.manningN * std::sqrt(value);
      break;
  }
}

std::optional<Target> ParseTarget(std::string_view text, std::string& problem,
                                  std::string* oldName) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    problem = "expected QUANTITY=VALUE, e.g. ampRatio=0.78 or ampRatio=0.78±0.02";
    return std::nullopt;
  }
  const std::string name = Trim(text.substr(0, eq));
  const std::optional<NamedFigure> q = FigureFromName(name);
  if (!q || !IsMeasurable(q->figure)) {
    std::string all;
    for (Figure each : MeasurableFigures())
      all += (all.empty() ? "" : ", ") + std::string(FigureName(each).json);
    problem = (q ? std::string(FigureName(q->figure).json) + " is not a measured quantity"
                 : "unknown quantity \"" + ForMessage(name) + "\"") +
              " (use one of " + all + ")";
    return std::nullopt;
  }
  if (q->oldName && oldName != nullptr) *oldName = OldNameNote(name, q->figure);
  std::string rest = Trim(text.substr(eq + 1));
  std::string spread;
  for (const char* sep : {"\xC2\xB1", "+-", "+/-"}) {  // the first is UTF-8 "±"
    const std::size_t at = rest.find(sep);
    if (at != std::string::npos && at > 0) {
      spread = Trim(std::string_view(rest).substr(at + std::string_view(sep).size()));
      rest = Trim(std::string_view(rest).substr(0, at));
      if (spread.empty()) {
        problem = "no uncertainty after " + std::string(sep);
        return std::nullopt;
      }
      break;
    }
  }
  const std::optional<double> v = ReadNumber(rest);
  if (!v || !std::isfinite(*v)) {
    problem = "the value \"" + ForMessage(rest) + "\" is not a finite number";
    return std::nullopt;
  }
  Target t;
  t.quantity = q->figure;
  t.value = *v;
  if (!spread.empty()) {
    const std::optional<double> s = ReadNumber(spread);
    if (!s || !std::isfinite(*s) || !(*s > 0.0)) {
      problem = "the uncertainty \"" + ForMessage(spread) + "\" is not a positive number";
      return std::nullopt;
    }
    t.uncertainty = *s;
  }
  return t;
}

CalibrationResult Calibrate(const CaseInputs& inputs, const CalibrationRequest& request,
                            const Model& model) {
  // An input the model does not take would be dropped without a word.
  if (const std::string refused = Refusals(inputs, model); !refused.empty())
    throw CalibrationError(refused);
  CheckRequest(request, model.Quantities(inputs));
  Evaluator eval(model, inputs);
  CalibrationResult result = request.fit.size() == 1 && request.targets.size() == 1
                                 ? SolveOne(inputs, request, eval)
                                 : SolveLeastSquares(inputs, request, eval);
  result.evaluations = eval.evaluations();
  // Comes after the solver, since it reads the achieved values and residuals stored in the result.
  result.misfits = Misfits(request, result);
  return result;
}

std::vector<std::string> Misfits(const CalibrationRequest& request,
                                 const CalibrationResult& result) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < request.targets.size() && k < result.residuals.size(); ++k) {
    const Target& t = request.targets[k];
    const double miss = std::fabs(result.residuals[k]);
    const double allowed = t.uncertainty ? *t.uncertainty : MisfitTolerance * std::fabs(t.value);
    if (miss <= allowed) continue;
    std::string s = std::string(FigureName(t.quantity).json) + ": achieved " +
                    Short(result.achieved[k]) + " against " + Short(t.value);
    if (t.uncertainty)
      s += " +- " + Short(*t.uncertainty) + " (" + Short(miss / *t.uncertainty) +
           " standard deviations off)";
    else
      s += " (" + Short(miss / std::fabs(t.value)) + " relative)";
    out.push_back(s);
  }
  return out;
}

}  // namespace zef::study
