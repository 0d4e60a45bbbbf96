// Correlated inputs: the joint normal's draws against their defining
// moments, its Cholesky factor against the covariance, the fit's covariance
// against the least squares formed anew here, and the uncertainty study of
// a group: its inputs keep the correlation, and its Sobol index names it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "study/calibration/relation_fit.h"
#include "study/uncertainty/joint_normal.h"
#include "study/uncertainty/sampling.h"
#include "study/uncertainty/uncertainty.h"
#include "typical_case.h"

namespace {

using namespace zef::study;

JointNormal Make(std::vector<double> mean, std::vector<double> cov, std::vector<bool> log = {}) {
  std::string problem;
  const std::optional<JointNormal> j =
      MakeJointNormal(std::move(mean), std::move(cov), std::move(log), problem);
  EXPECT_TRUE(j.has_value()) << problem;
  return *j;
}

TEST(JointNormal, DrawsHaveTheMeanAndCovarianceAsked) {
  // Three inputs, the third on the log scale, correlations -0.9 and 0.3.
  const JointNormal j = Make({1.0, -2.0, std::log(0.03)},
                             {0.25, -0.27, 0.03, -0.27, 0.36, 0.0, 0.03, 0.0, 0.04},
                             {false, false, true});
  // L L^T is the covariance.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) {
      double s = 0.0;
      for (std::size_t m = 0; m < 3; ++m) s += j.cholesky[i * 3 + m] * j.cholesky[k * 3 + m];
      EXPECT_NEAR(s, j.covariance[i * 3 + k], 1e-15);
    }
  const std::uint64_t n = 200000;
  const SampleDesign design(Sampling::MonteCarlo, n, 3, 7);
  std::vector<double> sum(3, 0.0), cross(9, 0.0);
  for (std::uint64_t s = 0; s < n; ++s) {
    double u[3], x[3];
    for (unsigned d = 0; d < 3; ++d) u[d] = design.Uniform(s, d);
    j.Draw(u, x);
    x[2] = std::log(x[2]);  // the normal is over ln of the third
    for (std::size_t a = 0; a < 3; ++a) {
      sum[a] += x[a];
      for (std::size_t b = 0; b < 3; ++b) cross[a * 3 + b] += x[a] * x[b];
    }
  }
  for (std::size_t a = 0; a < 3; ++a) {
    const double mean = sum[a] / static_cast<double>(n);
    // Five standard errors of the sample mean.
    EXPECT_NEAR(mean, j.mean[a], 5.0 * std::sqrt(j.covariance[a * 3 + a] / static_cast<double>(n))) << a;
    for (std::size_t b = 0; b < 3; ++b) {
      const double cov = cross[a * 3 + b] / static_cast<double>(n) - mean * sum[b] / static_cast<double>(n);
      const double sd = std::sqrt(j.covariance[a * 3 + a] * j.covariance[b * 3 + b]);
      // The sample covariance's standard error is below sqrt(2/n) of sd_a sd_b.
      EXPECT_NEAR(cov, j.covariance[a * 3 + b], 5.0 * std::sqrt(2.0 / static_cast<double>(n)) * sd) << a << b;
    }
  }
}

TEST(JointNormal, RefusesWhatIsNotACovariance) {
  std::string problem;
  EXPECT_FALSE(MakeJointNormal({0, 0}, {1, 0.5, 0.4, 1}, {}, problem));
  EXPECT_NE(problem.find("symmetric"), std::string::npos) << problem;
  EXPECT_FALSE(MakeJointNormal({0, 0}, {1, 2, 2, 1}, {}, problem));
  EXPECT_NE(problem.find("positive definite"), std::string::npos) << problem;
  EXPECT_FALSE(MakeJointNormal({0, 0}, {1, 0, 0}, {}, problem));
  EXPECT_NE(problem.find("4 entries"), std::string::npos) << problem;
  EXPECT_FALSE(MakeJointNormal({0}, {1}, {}, problem));
  for (const char* text : {"prismCoef,prismExp=mvnormal:1,2;1,0,0", "prismCoef,area=mvnormal:1,2;1,0,0,1",
                           "prismCoef,prismCoef=mvnormal:1,2;1,0,0,1", "manningN,prismExp=fit:x.csv",
                           "prismCoef,prismExp=fit:/nonexistent/survey.csv",
                           "prismCoef,prismExp=normal:1,2"})
    EXPECT_FALSE(ParseUncertainInputs(text, problem)) << text;
}

TEST(JointNormal, FitCovarianceIsTheLeastSquaresCovariance) {
  const std::vector<InletPoint> inlets = {{120, 1.1e6}, {340, 4.0e6}, {800, 7.2e6},
                                          {1500, 2.0e7}, {2600, 2.9e7}, {9000, 1.1e8}};
  const RelationFit f = FitRelation(inlets);
  // s^2 (X^T X)^-1 of the design [1, ln P], formed anew.
  Eigen::MatrixXd X(6, 2);
  Eigen::VectorXd y(6);
  for (Eigen::Index i = 0; i < 6; ++i) {
    const InletPoint& p = inlets[static_cast<std::size_t>(i)];
    X(i, 0) = 1.0;
    X(i, 1) = std::log(p.prism);
    y(i) = std::log(p.area);
  }
  const Eigen::MatrixXd inv = (X.transpose() * X).inverse();
  const Eigen::VectorXd beta = inv * X.transpose() * y;
  const double s2 = (y - X * beta).squaredNorm() / 4.0;
  const std::array<double, 4> c = FitCovariance(f);
  for (Eigen::Index k = 0; k < 4; ++k) {
    const double want = s2 * inv(k / 2, k % 2);
    EXPECT_NEAR(c[static_cast<std::size_t>(k)], want, 1e-9 * std::fabs(want)) << k;
  }
  EXPECT_NEAR(std::sqrt(c[0]), f.seLogCoef, 1e-12 * f.seLogCoef);
  EXPECT_NEAR(std::sqrt(c[3]), f.seExp, 1e-12 * f.seExp);
  const JointNormal j = FitJointNormal(f);
  EXPECT_EQ(j.mean[0], f.logCoef);
  EXPECT_TRUE(j.logScale[0] && !j.logScale[1]);
}

TEST(JointNormal, StudyKeepsTheCorrelationAndNamesTheGroup) {
  CaseInputs c = zef::study::testing::TypicalInlet();
  c.relationSet = FittedRelationSet;
  c.prismCoef = 3.039e-05;
  c.prismExp = 1.05;
  std::string problem;
  // ln c and m correlated at -0.99, as a survey's fit gives them.
  const double sc = 0.4, sm = 0.02, rho = -0.99;
  const std::string text = "ln(prismCoef),prismExp=mvnormal:" + std::to_string(std::log(3.039e-05)) +
                           ",1.05;" + std::to_string(sc * sc) + "," + std::to_string(rho * sc * sm) +
                           "," + std::to_string(rho * sc * sm) + "," + std::to_string(sm * sm);
  std::optional<std::vector<UncertainInput>> in = ParseUncertainInputs(text, problem);
  ASSERT_TRUE(in) << problem;
  const std::optional<std::vector<UncertainInput>> n =
      ParseUncertainInputs("manningN=lognormal:0.03,0.1", problem);
  in->insert(in->begin(), n->begin(), n->end());
  UncertaintyOptions o;
  o.samples = 256;
  o.sobol = true;
  o.bootstrap = 50;
  std::vector<double> lnc, m;
  const UncertaintyResult r = RunUncertainty(c, *in, o, DefaultModel(), [&](const SampleRecord& s) {
    lnc.push_back(std::log(s.values[1]));
    m.push_back(s.values[2]);
  });
  ASSERT_EQ(r.sobolNames, (std::vector<std::string>{"manningN", "prismCoef,prismExp"}));
  ASSERT_EQ(r.sobol.size(), 2u);
  double ma = 0, mb = 0, sab = 0, saa = 0, sbb = 0;
  const double count = static_cast<double>(lnc.size());
  for (std::size_t i = 0; i < lnc.size(); ++i) ma += lnc[i] / count, mb += m[i] / count;
  for (std::size_t i = 0; i < lnc.size(); ++i) {
    sab += (lnc[i] - ma) * (m[i] - mb);
    saa += (lnc[i] - ma) * (lnc[i] - ma);
    sbb += (m[i] - mb) * (m[i] - mb);
  }
  EXPECT_NEAR(sab / std::sqrt(saa * sbb), rho, 0.01);
  // Sampled apart, the same marginals would give a far wider spread; drawn
  // together, the relation's pair carries the spread: its total index
  // exceeds the roughness's.
  EXPECT_GT(r.sobol[1].total, r.sobol[0].total);
  // The same study on one thread and in other chunks: the same bits.
  UncertaintyOptions one = o;
  one.threads = 1;
  one.chunk = 37;
  const UncertaintyResult r1 = RunUncertainty(c, *in, one);
  EXPECT_EQ(r1.stableArea.values, r.stableArea.values);
  EXPECT_EQ(r1.sobol[1].total, r.sobol[1].total);
}

}  // namespace
