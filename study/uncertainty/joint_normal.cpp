#include "study/uncertainty/joint_normal.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "study/case/case_parse.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

constexpr std::string_view MvNormalKind = "mvnormal:";
constexpr std::string_view FitKind = "fit:";
constexpr double SymmetryTolerance = 1e-12;  // of the largest |entry|

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = s.find(sep);
    out.push_back(Trim(s.substr(0, at)));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

std::optional<std::vector<double>> Numbers(std::string_view text, const char* what,
                                           std::string& problem) {
  std::vector<double> out;
  for (std::string_view field : Split(text, ',')) {
    const std::optional<double> v = NumberOfText(field);
    if (!v || !std::isfinite(*v)) {
      problem = std::string(what) + ": \"" + ForMessage(std::string(field)) +
                "\" is not a finite number";
      return std::nullopt;
    }
    out.push_back(*v);
  }
  return out;
}

// The standard normal's quantile, as the distributions take it.
double StandardNormal(double u) {
  static const Distribution z{DistributionKind::Normal, 0.0, 1.0, 0.0, 0.0};
  return z.Quantile(u);
}

// A member's marginal: normal, or lognormal of a log-scale member.
Distribution Marginal(const JointNormal& j, std::size_t k) {
  const double sd = std::sqrt(j.covariance[k * j.size() + k]);
  if (j.logScale[k]) return {DistributionKind::LogNormal, std::exp(j.mean[k]), sd, 0.0, 0.0};
  return {DistributionKind::Normal, j.mean[k], sd, 0.0, 0.0};
}

}  // namespace

void JointNormal::Draw(const double* u, double* values) const {
  const std::size_t n = size();
  std::vector<double> z(n);
  for (std::size_t k = 0; k < n; ++k) z[k] = StandardNormal(u[k]);
  for (std::size_t i = 0; i < n; ++i) {
    double y = mean[i];
    for (std::size_t k = 0; k <= i; ++k) y += cholesky[i * n + k] * z[k];
    values[i] = logScale[i] ? std::exp(y) : y;
  }
}

std::string JointNormal::Text() const {
  std::string s(MvNormalKind);
  for (std::size_t k = 0; k < mean.size(); ++k) {
    if (k > 0) s += ',';
    AppendShortest(s, mean[k]);
  }
  s += ';';
  for (std::size_t k = 0; k < covariance.size(); ++k) {
    if (k > 0) s += ',';
    AppendShortest(s, covariance[k]);
  }
  return s;
}

std::optional<JointNormal> MakeJointNormal(std::vector<double> mean,
                                           std::vector<double> covariance,
                                           std::vector<bool> logScale, std::string& problem) {
  const std::size_t n = mean.size();
  if (n < 2) {
    problem = "a joint normal needs two inputs at least (give one alone as normal:MEAN,SD)";
    return std::nullopt;
  }
  if (covariance.size() != n * n) {
    problem = "the covariance of " + std::to_string(n) + " inputs has " + std::to_string(n * n) +
              " entries (row by row), got " + std::to_string(covariance.size());
    return std::nullopt;
  }
  for (double v : mean)
    if (!std::isfinite(v)) {
      problem = "the means must be finite";
      return std::nullopt;
    }
  double largest = 0.0;
  for (double v : covariance) {
    if (!std::isfinite(v)) {
      problem = "the covariance must be finite";
      return std::nullopt;
    }
    largest = std::max(largest, std::fabs(v));
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (std::fabs(covariance[i * n + k] - covariance[k * n + i]) > SymmetryTolerance * largest) {
        problem = "the covariance must be symmetric: entries (" + std::to_string(i + 1) + ", " +
                  std::to_string(k + 1) + ") and (" + std::to_string(k + 1) + ", " +
                  std::to_string(i + 1) + ") differ";
        return std::nullopt;
      }
  Eigen::MatrixXd sigma(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k)
      // The lower triangle, as LLT reads it.
      sigma(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)) =
          covariance[std::max(i, k) * n + std::min(i, k)];
  const Eigen::LLT<Eigen::MatrixXd> llt(sigma);
  if (llt.info() != Eigen::Success) {
    problem = "the covariance must be positive definite (every variance above 0, every "
              "correlation inside -1 .. 1)";
    return std::nullopt;
  }
  const Eigen::MatrixXd L = llt.matrixL();
  JointNormal j;
  j.mean = std::move(mean);
  j.covariance = std::move(covariance);
  j.logScale = logScale.empty() ? std::vector<bool>(n, false) : std::move(logScale);
  j.cholesky.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k <= i; ++k)
      j.cholesky[i * n + k] = L(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k));
  return j;
}

std::array<double, 4> FitCovariance(const RelationFit& f) {
  const double s2 = f.residualSd * f.residualSd;
  const double xbar = f.meanLogPrism;
  const double n = static_cast<double>(f.points);
  const double cross = -s2 * xbar / f.sxx;
  return {s2 * (1.0 / n + xbar * xbar / f.sxx), cross, cross, s2 / f.sxx};
}

JointNormal FitJointNormal(const RelationFit& f) {
  const std::array<double, 4> c = FitCovariance(f);
  std::string problem;
  std::optional<JointNormal> j =
      MakeJointNormal({f.logCoef, f.prismExp}, {c.begin(), c.end()}, {true, false}, problem);
  if (!j) throw RelationFitError("the fit's covariance: " + problem);
  return *j;
}

std::optional<std::vector<UncertainInput>> ParseJointInputs(std::string_view text,
                                                            std::string& problem) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    problem = "expected NAMES=mvnormal:MEANS;COVARIANCE or prismCoef,prismExp=fit:FILE";
    return std::nullopt;
  }
  std::vector<std::optional<Key>> keys;
  std::vector<bool> logScale;
  for (std::string_view name : Split(text.substr(0, eq), ',')) {
    bool log = false;
    if (name.size() > 4 && name.substr(0, 3) == "ln(" && name.back() == ')') {
      log = true;
      name = Trim(name.substr(3, name.size() - 4));
    }
    std::optional<Key> key;
    if (name != "frictionScale" && name != "friction_scale") {
      key = KeyFromName(name);
      if (!key || *key == Key::UnitSystem || *key == Key::RelationSet || *key == Key::Area) {
        problem = "\"" + ForMessage(std::string(name)) +
                  "\" is not an input a sweep can vary (use sweep keys such as prismCoef, "
                  "or frictionScale)";
        return std::nullopt;
      }
    }
    for (const std::optional<Key>& other : keys)
      if (other == key) {
        problem = "\"" + ForMessage(std::string(name)) + "\" named twice";
        return std::nullopt;
      }
    keys.push_back(key);
    logScale.push_back(log);
  }
  const std::string_view rest = Trim(text.substr(eq + 1));
  std::optional<JointNormal> joint;
  if (rest.substr(0, FitKind.size()) == FitKind) {
    if (keys.size() != 2 || keys[0] != Key::PrismCoef || keys[1] != Key::PrismExp) {
      problem = "a fit gives (ln c, m) of A = c P^m: name prismCoef,prismExp";
      return std::nullopt;
    }
    const std::string path(Trim(rest.substr(FitKind.size())));
    std::ifstream in(path);
    if (!in) {
      problem = "fit: cannot read the survey \"" + ForMessage(path) + "\"";
      return std::nullopt;
    }
    try {
      joint = FitJointNormal(FitRelation(ReadInletsCsv(in, path)));
    } catch (const RelationFitError& e) {
      problem = std::string("fit: ") + e.what();
      return std::nullopt;
    }
  } else if (rest.substr(0, MvNormalKind.size()) == MvNormalKind) {
    const std::vector<std::string_view> parts = Split(rest.substr(MvNormalKind.size()), ';');
    if (parts.size() != 2) {
      problem = "mvnormal: give the means, a semicolon, then the covariance row by row";
      return std::nullopt;
    }
    const std::optional<std::vector<double>> mean = Numbers(parts[0], "mvnormal: mean", problem);
    if (!mean) return std::nullopt;
    const std::optional<std::vector<double>> cov =
        Numbers(parts[1], "mvnormal: covariance", problem);
    if (!cov) return std::nullopt;
    if (mean->size() != keys.size()) {
      problem = "mvnormal: " + std::to_string(mean->size()) + " means for " +
                std::to_string(keys.size()) + " inputs";
      return std::nullopt;
    }
    joint = MakeJointNormal(*mean, *cov, logScale, problem);
    if (!joint) {
      problem = "mvnormal: " + problem;
      return std::nullopt;
    }
  } else {
    problem = "expected mvnormal:MEANS;COVARIANCE or fit:FILE after the names";
    return std::nullopt;
  }
  const auto shared = std::make_shared<const JointNormal>(*joint);
  std::vector<UncertainInput> out;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    UncertainInput u;
    u.key = keys[k];
    u.distribution = Marginal(*shared, k);
    u.joint = shared;
    u.member = k;
    out.push_back(u);
  }
  return out;
}

std::optional<std::vector<UncertainInput>> ParseUncertainInputs(std::string_view text,
                                                                std::string& problem) {
  const std::string_view names = text.substr(0, text.find('='));
  if (names.find(',') != std::string_view::npos || names.find("ln(") != std::string_view::npos)
    return ParseJointInputs(text, problem);
  std::optional<UncertainInput> one = ParseUncertainInput(text, problem);
  if (!one) return std::nullopt;
  return std::vector<UncertainInput>{*one};
}

std::vector<std::vector<std::size_t>> SobolFactors(const std::vector<UncertainInput>& uncertain) {
  std::vector<std::vector<std::size_t>> factors;
  std::vector<const JointNormal*> groups;  // of each factor, null for one input
  for (std::size_t d = 0; d < uncertain.size(); ++d) {
    const JointNormal* g = uncertain[d].joint.get();
    const auto at = g == nullptr ? groups.end() : std::find(groups.begin(), groups.end(), g);
    if (at == groups.end()) {
      factors.push_back({d});
      groups.push_back(g);
    } else {
      factors[static_cast<std::size_t>(at - groups.begin())].push_back(d);
    }
  }
  return factors;
}

std::string FactorName(const std::vector<UncertainInput>& uncertain,
                       const std::vector<std::size_t>& factor) {
  std::string s;
  for (std::size_t d : factor) s += (s.empty() ? "" : ",") + uncertain[d].Name();
  return s;
}

void DrawInputs(const std::vector<UncertainInput>& uncertain, const double* u, double* values) {
  const std::size_t D = uncertain.size();
  std::vector<double> gu, gv;
  for (std::size_t d = 0; d < D; ++d) {
    const UncertainInput& in = uncertain[d];
    if (!in.joint) {
      values[d] = in.distribution.Quantile(u[d]);
      continue;
    }
    if (in.member != 0) continue;  // drawn with the group's first member
    // The group's members, wherever they stand among the inputs.
    const std::size_t n = in.joint->size();
    gu.assign(n, 0.5);
    gv.assign(n, 0.0);
    std::vector<std::size_t> at(n, D);
    for (std::size_t e = 0; e < D; ++e)
      if (uncertain[e].joint == in.joint) {
        gu[uncertain[e].member] = u[e];
        at[uncertain[e].member] = e;
      }
    in.joint->Draw(gu.data(), gv.data());
    for (std::size_t k = 0; k < n; ++k)
      if (at[k] < D) values[at[k]] = gv[k];
  }
}

}  // namespace zef::study
