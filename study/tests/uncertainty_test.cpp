// Uncertainty of the stability verdict: the sample designs, the quantiles
// of the input distributions against closed forms, the streamed quantiles
// against a sort, the Sobol estimators against functions with known
// indices, and the study of the inlet against its deterministic answer and
// against itself on other thread counts and chunk sizes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "study/runs/run.h"
#include "study/uncertainty/uncertainty.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

constexpr double Pi = 3.14159265358979323846;

TEST(Sampling, PermutationsAndStrata) {
  for (std::uint64_t n : {1u, 2u, 7u, 1000u, 4097u}) {
    const Permutation p(n, 12345);
    std::vector<char> seen(n, 0);
    for (std::uint64_t j = 0; j < n; ++j) {
      const std::uint64_t v = p(j);
      ASSERT_LT(v, n);
      EXPECT_FALSE(seen[v]) << n;
      seen[v] = 1;
    }
  }
  // A Latin hypercube has one point in each of the n strata of every
  // dimension; plain Monte Carlo has no such rule but the right mean.
  const std::uint64_t n = 1000;
  const SampleDesign lhs(Sampling::LatinHypercube, n, 3, 7);
  const SampleDesign mc(Sampling::MonteCarlo, n, 3, 7);
  for (unsigned d = 0; d < 3; ++d) {
    std::vector<char> hit(n, 0);
    double mean = 0.0;
    for (std::uint64_t j = 0; j < n; ++j) {
      const double u = lhs.Uniform(j, d);
      ASSERT_GT(u, 0.0);
      ASSERT_LT(u, 1.0);
      hit[static_cast<std::size_t>(u * static_cast<double>(n))] = 1;
      mean += mc.Uniform(j, d);
    }
    EXPECT_EQ(std::count(hit.begin(), hit.end(), 1), static_cast<long>(n));
    EXPECT_NEAR(mean / static_cast<double>(n), 0.5, 0.03);
  }
  // Dimensions and seeds are independent streams.
  EXPECT_NE(lhs.Uniform(0, 0), lhs.Uniform(0, 1));
  EXPECT_NE(SampleDesign(Sampling::LatinHypercube, n, 3, 8).Uniform(0, 0), lhs.Uniform(0, 0));
}

TEST(Distributions, QuantilesAgainstClosedForms) {
  std::string problem;
  auto parse = [&](const char* text) {
    const std::optional<Distribution> d = ParseDistribution(text, problem);
    EXPECT_TRUE(d.has_value()) << text << ": " << problem;
    return d.value_or(Distribution{});
  };
  EXPECT_NEAR(parse("normal:1,2").Quantile(0.975), 1.0 + 2.0 * 1.959963984540054, 1e-14);
  EXPECT_NEAR(parse("lognormal:0.03,0.25").Quantile(0.975),
              0.03 * std::exp(0.25 * 1.959963984540054), 1e-15);
  EXPECT_DOUBLE_EQ(parse("lognormal:0.03,0.25").Median(), 0.03);
  EXPECT_DOUBLE_EQ(parse("uniform:0.8,1.2").Quantile(0.25), 0.9);
  // Triangular below the mode: low + sqrt(u (high - low)(mode - low)).
  EXPECT_NEAR(parse("triangular:0,1,4").Quantile(0.1), std::sqrt(0.1 * 4.0 * 1.0), 1e-15);
  // A normal cut at its mean is the half normal: median at the normal's
  // 75 % point; far in the upper tail the median x has erfc(x/sqrt 2) half
  // of erfc(6/sqrt 2).
  EXPECT_NEAR(parse("truncnormal:0,1,0,inf").Median(), 0.6744897501960817, 1e-14);
  const double far = parse("truncnormal:0,1,6,inf").Median();
  EXPECT_NEAR(std::erfc(far / std::sqrt(2.0)), 0.5 * std::erfc(6.0 / std::sqrt(2.0)), 1e-22);
  const Distribution cut = parse("truncnormal:0.03,0.02,0.01,0.04");
  for (double u : {1e-9, 0.3, 1 - 1e-9}) {
    EXPECT_GE(cut.Quantile(u), 0.01);
    EXPECT_LE(cut.Quantile(u), 0.04);
  }
  // Zero width: the value itself, at every u.
  for (const char* point : {"normal:0.03,0", "lognormal:0.03,0", "uniform:0.03,0.03",
                            "triangular:0.03,0.03,0.03", "truncnormal:0.03,0,0,1"})
    for (double u : {1e-12, 0.5, 1 - 1e-12}) EXPECT_EQ(parse(point).Quantile(u), 0.03) << point;

  struct Bad {
    const char* text;
    const char* says;
  } const bad[] = {
      {"gauss:1,2", "unknown distribution"},
      {"normal:1", "2 numbers expected (normal:MEAN,SD), got 1"},
      {"normal:1,-2", "standard deviation"},
      {"lognormal:0,0.2", "the median must be positive"},
      {"uniform:2,1", "LOW not above HIGH"},
      {"triangular:0,5,4", "in that order"},
      {"truncnormal:0,1,3,2", "LOW must not be above HIGH"},
      {"truncnormal:0,1,50,60", "holds no probability"},
      {"uniform:a,1", "\"a\" is not a number"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(ParseDistribution(b.text, problem).has_value()) << b.text;
    EXPECT_NE(problem.find(b.says), std::string::npos) << b.text << ": " << problem;
  }
}

TEST(QuantileSketch, AgainstSortedSample) {
  std::mt19937_64 rng(3);  // NOLINT(cert-msc32-c,cert-msc51-cpp): a reproducible test
  std::lognormal_distribution<double> dist(std::log(270.0), 0.3);
  std::vector<double> values;
  QuantileSketch sketch;
  for (int i = 0; i < 50000; ++i) {
    values.push_back(dist(rng));
    sketch.Add(values.back());
  }
  std::sort(values.begin(), values.end());
  for (double q : {0.0, 0.05, 0.25, 0.5, 0.75, 0.95, 1.0}) {
    const double h = q * static_cast<double>(values.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(h), hi = std::min(lo + 1, values.size() - 1);
    const double exact = values[lo] + (h - static_cast<double>(lo)) * (values[hi] - values[lo]);
    EXPECT_NEAR(sketch.Quantile(q), exact, 1.1e-5 * exact) << q;
  }
  // Few distinct values: exact.
  QuantileSketch few;
  for (double v : {3.0, 1.0, 2.0, 2.0}) few.Add(v);
  EXPECT_EQ(few.Quantile(0.5), 2.0);
  EXPECT_EQ(few.Quantile(0.25), 1.75);
  EXPECT_TRUE(std::isnan(QuantileSketch().Quantile(0.5)));
}

// Sobol estimators on functions whose indices are known in closed form.
struct Known {
  const char* name;
  std::vector<Distribution> inputs;
  double (*f)(const double*);
  std::vector<double> first, total;
  double tolerance;
};

double Ishigami(const double* x) {
  return std::sin(x[0]) + 7.0 * std::sin(x[1]) * std::sin(x[1]) +
         0.1 * std::pow(x[2], 4) * std::sin(x[0]);
}
double Linear(const double* x) { return x[0] + 2.0 * x[1] + 0.0 * x[2]; }

TEST(Sobol, RecoversKnownIndices) {
  const Distribution pi{DistributionKind::Uniform, -Pi, Pi, 0, 0};
  const Distribution unit{DistributionKind::Uniform, 0.0, 1.0, 0, 0};
  // Ishigami (a = 7, b = 0.1): V = a^2/8 + b pi^4/5 + b^2 pi^8/18 + 1/2,
  // V1 = (1 + b pi^4/5)^2 / 2, V2 = a^2/8, V13 = b^2 pi^8 (1/18 - 1/50).
  const double b = 0.1, a = 7.0;
  const double V = a * a / 8 + b * std::pow(Pi, 4) / 5 + b * b * std::pow(Pi, 8) / 18 + 0.5;
  const double V1 = 0.5 * std::pow(1 + b * std::pow(Pi, 4) / 5, 2), V2 = a * a / 8;
  const double V13 = b * b * std::pow(Pi, 8) * (1.0 / 18 - 1.0 / 50);
  const Known known[] = {
      {"Ishigami", {pi, pi, pi}, Ishigami, {V1 / V, V2 / V, 0.0},
       {(V1 + V13) / V, V2 / V, V13 / V}, 0.03},
      // Additive: S = ST = a_i^2 / sum a^2; the third input does nothing.
      {"linear", {unit, unit, unit}, Linear, {0.2, 0.8, 0.0}, {0.2, 0.8, 0.0}, 0.02},
  };
  for (const Known& k : known) {
    SCOPED_TRACE(k.name);
    const std::size_t D = k.inputs.size();
    const std::uint64_t N = 20000;
    const SampleDesign design(Sampling::LatinHypercube, N, static_cast<unsigned>(2 * D), 11);
    SobolSums sums(D, 200, 11, 0.0);
    std::vector<double> fA(N), fB(N), fAB(N * D), xa(D), xb(D);
    for (std::uint64_t j = 0; j < N; ++j) {
      for (unsigned d = 0; d < D; ++d) {
        xa[d] = k.inputs[d].Quantile(design.Uniform(j, d));
        xb[d] = k.inputs[d].Quantile(design.Uniform(j, static_cast<unsigned>(D) + d));
      }
      fA[j] = k.f(xa.data());
      fB[j] = k.f(xb.data());
      for (std::size_t i = 0; i < D; ++i) {
        std::vector<double> xab = xa;
        xab[i] = xb[i];
        fAB[j * D + i] = k.f(xab.data());
      }
    }
    sums.Add(0, N, fA.data(), fB.data(), fAB.data(), 0);
    const std::vector<SobolIndex> idx = sums.Indices(0.95);
    for (std::size_t i = 0; i < D; ++i) {
      EXPECT_NEAR(idx[i].first, k.first[i], k.tolerance) << i;
      EXPECT_NEAR(idx[i].total, k.total[i], k.tolerance) << i;
      // The intervals hold the estimate, and are no narrower than its
      // error: the true value within twice their half-width. (That each
      // holds the truth 95 % of the time is a matter of many designs.)
      const SobolIndex& e = idx[i];
      for (const auto& [value, interval, truth] :
           {std::make_tuple(e.first, e.firstInterval, k.first[i]),
            std::make_tuple(e.total, e.totalInterval, k.total[i])}) {
        EXPECT_LE(interval[0], value) << i;
        EXPECT_GE(interval[1], value) << i;
        EXPECT_LE(std::fabs(value - truth), interval[1] - interval[0] + 1e-12) << i;
      }
    }
    // An input that does nothing: exactly 0, inside its interval.
    if (k.f == Linear) {
      EXPECT_EQ(idx[2].first, 0.0);
      EXPECT_EQ(idx[2].total, 0.0);
      EXPECT_LE(idx[2].firstInterval[0], 0.0);
      EXPECT_GE(idx[2].firstInterval[1], 0.0);
    }
  }
}

std::vector<UncertainInput> Inputs(std::initializer_list<const char*> texts) {
  std::vector<UncertainInput> out;
  for (const char* t : texts) {
    std::string problem;
    const std::optional<UncertainInput> u = ParseUncertainInput(t, problem);
    EXPECT_TRUE(u.has_value()) << t << ": " << problem;
    if (u) out.push_back(*u);
  }
  return out;
}

TEST(Uncertainty, ZeroWidthIsTheDeterministicAnswer) {
  UncertaintyOptions o;
  o.samples = 64;
  const CaseInputs typical = TypicalInlet();
  const UncertaintyResult r = RunUncertainty(
      typical, Inputs({"manningN=lognormal:0.03,0", "lossExit=uniform:1,1", "frictionScale=normal:1,0"}), o);
  // Each sample read as the sweep is read: its stable area is the refined
  // one, not the library's interpolated crossing.
  const SweepResult s = RunSweep(typical);
  const Equilibrium& stable = s.equilibria.back();
  ASSERT_TRUE(stable.refined);
  EXPECT_EQ(r.probabilityStable, 1.0);
  EXPECT_EQ(r.refused, 0u);
  EXPECT_EQ(r.unresolved, 0u);
  for (double v : r.stableArea.values) EXPECT_EQ(v, stable.refinedArea);
  for (double v : r.stableVelocity.values) EXPECT_EQ(v, stable.refinedVelocity);
  EXPECT_EQ(r.deterministicArea, stable.refinedArea);
  EXPECT_TRUE(r.deterministicResolved);

  // An inlet whose last crossing is unstable has no stable area.
  CaseInputs unstable = typical;
  unstable.tideAmp = 0.2;
  unstable.tideAmp2 = 1.0;
  unstable.areaScale = 5;
  unstable.perimeter = 20;
  unstable.channelLength = 3000;
  unstable.bayArea = 1e6;
  const UncertaintyResult u = RunUncertainty(unstable, Inputs({"manningN=uniform:0.03,0.03"}), o);
  EXPECT_EQ(u.probabilityLastCrossingStable, 0.0);
  EXPECT_EQ(u.lastCrossingStableSamples, 0u);
  EXPECT_EQ(u.unconverged, 0u);
  // ... but an inlet opened between its two lower crossings settles at the
  // stable one between them: each sample has a stable equilibrium. There
  // the flood peak jumps from one hump of the double tide to the other:
  // sections 3 % smaller scour (peak above the equilibrium velocity), 3 %
  // larger silt (below).
  EXPECT_EQ(u.probabilityStable, 1.0);
  ASSERT_TRUE(u.deterministicStable);
  const double a = u.deterministicArea;
  EXPECT_EQ(u.stableArea.values[2], a);
  const auto margin = [&](double area) {
    CaseInputs c = unstable;
    c.area = area;
    const SectionResult section = RunSection(c);
    const double peak = *std::max_element(section.velocity.begin(), section.velocity.end());
    return (peak - section.equilVel) / section.equilVel;
  };
  EXPECT_GT(margin(0.97 * a), 0.0);
  EXPECT_LT(margin(1.03 * a), 0.0);
}

TEST(Uncertainty, RefusesADistributionTheModelDropsWithout) {
  // The linear model has no river: a river flow drawn per sample would be
  // dropped and the probability be the riverless one's.
  UncertaintyOptions o;
  o.samples = 8;
  for (const char* text : {"riverFlow=uniform:0,50", "riverFlow=normal:10,2"}) {
    try {
      RunUncertainty(TypicalInlet(), Inputs({text}), o);
      ADD_FAILURE() << text << " was accepted";
    } catch (const UncertaintyError& e) {
      EXPECT_NE(std::string(e.what()).find("riverFlow: a distribution over it needs the nonlinear model"),
                std::string::npos) << e.what();
    }
  }
}

TEST(Uncertainty, SameBitsForAnyThreadsAndChunks) {
  const std::vector<UncertainInput> in =
      Inputs({"manningN=lognormal:0.03,0.3", "lossExit=triangular:0.6,1,1.4"});
  auto run = [&](unsigned threads, std::size_t chunk, std::vector<SampleRecord>* records) {
    UncertaintyOptions o;
    o.samples = 300;
    o.seed = 42;
    o.sobol = true;
    o.bootstrap = 50;
    o.threads = threads;
    o.chunk = chunk;
    return RunUncertainty(TypicalInlet(), in, o, LinearModel(),
                          [&](const SampleRecord& s) { records->push_back(s); });
  };
  std::vector<SampleRecord> ra, rb;
  const UncertaintyResult a = run(1, 4096, &ra), b = run(8, 7, &rb);
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  EXPECT_EQ(a.stableSamples, b.stableSamples);
  EXPECT_TRUE(same(a.probabilityStable, b.probabilityStable));
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_TRUE(same(a.stableArea.values[k], b.stableArea.values[k]));
    EXPECT_TRUE(same(a.stableVelocity.values[k], b.stableVelocity.values[k]));
  }
  ASSERT_EQ(a.sobol.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(same(a.sobol[i].first, b.sobol[i].first));
    EXPECT_TRUE(same(a.sobol[i].total, b.sobol[i].total));
    EXPECT_TRUE(same(a.sobol[i].firstInterval[0], b.sobol[i].firstInterval[0]));
    EXPECT_TRUE(same(a.sobol[i].totalInterval[1], b.sobol[i].totalInterval[1]));
  }
  ASSERT_EQ(ra.size(), 300u);
  ASSERT_EQ(rb.size(), 300u);
  for (std::size_t j = 0; j < ra.size(); ++j) {
    EXPECT_EQ(ra[j].index, j);
    EXPECT_EQ(rb[j].index, j);
    EXPECT_TRUE(same(ra[j].values[0], rb[j].values[0]));
    EXPECT_TRUE(same(ra[j].area, rb[j].area));
  }
}

TEST(Uncertainty, ASampleReadsItsSweepWithEveryEquilibriumRefined) {
  // A sample refines only the equilibrium it reads (the largest stable
  // one); its stable area and velocity are still those of its case swept
  // and read with every equilibrium refined, to the bit. The nonlinear
  // model on the typical inlet (an unstable small equilibrium below the
  // stable one), and the library's on the double-tide inlet whose last
  // crossing is unstable (its stable area is the one below).
  CaseInputs doubleTide = TypicalInlet();
  doubleTide.tideAmp = 0.2;
  doubleTide.tideAmp2 = 1.0;
  doubleTide.areaScale = 5;
  doubleTide.perimeter = 20;
  doubleTide.channelLength = 3000;
  doubleTide.bayArea = 1e6;
  const struct {
    CaseInputs base;
    const Model* model;
    std::vector<UncertainInput> in;
  } cases[] = {
      {TypicalInlet(), &NonlinearModel(),
       Inputs({"manningN=lognormal:0.03,0.25", "lossExit=uniform:0.8,1.2"})},
      {doubleTide, &LinearModel(), Inputs({"manningN=uniform:0.0299,0.0301"})},
  };
  for (const auto& k : cases) {
    UncertaintyOptions o;
    o.samples = 3;
    std::vector<SampleRecord> records;
    RunUncertainty(k.base, k.in, o, *k.model,
                   [&](const SampleRecord& s) { records.push_back(s); });
    ASSERT_EQ(records.size(), 3u);
    for (const SampleRecord& s : records) {
      CaseInputs c = k.base;
      for (std::size_t d = 0; d < k.in.size(); ++d) SetValue(c, *k.in[d].key, s.values[d]);
      const SweepResult full = RunSweep(c, *k.model);
      const StableArea read = StableAreaOf(c, full, *k.model);
      ASSERT_TRUE(read.stable) << k.model->Name() << ": " << read.verdict;
      EXPECT_TRUE(s.stable);
      EXPECT_EQ(s.lastStable, read.lastStable);
      EXPECT_EQ(s.area, read.area) << k.model->Name() << " sample " << s.index;
      EXPECT_EQ(s.velocity, read.velocity);
    }
    EXPECT_EQ(records[0].lastStable, k.model == &NonlinearModel());
  }
}

TEST(Uncertainty, SobolOfTheInletAndRefusedSamples) {
  // tideAmp2 held at its value does nothing: both its indices are 0 within
  // their intervals; roughness and exit loss share the rest.
  UncertaintyOptions o;
  o.samples = 2000;
  o.sobol = true;
  o.bootstrap = 100;
  const UncertaintyResult r = RunUncertainty(
      TypicalInlet(),
      Inputs({"manningN=lognormal:0.03,0.25", "lossExit=uniform:0.8,1.2", "tideAmp2=uniform:0.05,0.05"}),
      o);
  ASSERT_EQ(r.sobol.size(), 3u);
  EXPECT_EQ(r.sobol[2].first, 0.0);
  EXPECT_EQ(r.sobol[2].total, 0.0);
  EXPECT_LE(r.sobol[2].firstInterval[0], 0.0);
  EXPECT_GE(r.sobol[2].firstInterval[1], 0.0);
  EXPECT_GT(r.sobol[0].total, r.sobol[1].total);  // n spreads further than the exit loss
  EXPECT_GT(r.sobol[1].total, 0.0);
  EXPECT_NEAR(r.sobol[0].first + r.sobol[1].first, 1.0, 0.1);  // nearly additive
  // Rows with an evaluation that has no stable area are left out.
  EXPECT_GT(r.sobolRows, 1900u);
  EXPECT_LE(r.sobolRows, r.stableSamples);

  // A normal roughness near 0 draws negative values: they are counted and
  // left out of the probability.
  UncertaintyOptions plain;
  plain.samples = 500;
  const UncertaintyResult n =
      RunUncertainty(TypicalInlet(), Inputs({"manningN=normal:0.005,0.01"}), plain);
  // A Latin hypercube puts one point in each 1/500 stratum, so the count
  // below zero is 500 Phi(-0.5) = 154.27 to within one.
  const double below = 500 * 0.5 * std::erfc(0.5 / std::sqrt(2.0));
  EXPECT_NEAR(static_cast<double>(n.refused), below, 1.0);
  // Roughness under 0.03 leaves the typical inlet a stable area (its
  // equilibria move, but the peak still rises above and falls below the
  // equilibrium velocity): every resolved sample is stable, and the last
  // crossing with it. Below about 0.004 the peak rises within two steps of
  // areaScale 100 (from 0.27 to 3.1 m/s at 0.002): those samples, as their
  // sweeps, give no verdict and are counted apart.
  EXPECT_EQ(n.probabilityStable, 1.0);
  EXPECT_EQ(n.probabilityLastCrossingStable, 1.0);
  EXPECT_GT(n.unresolved, 0u);
  EXPECT_EQ(n.stableSamples + n.unresolved, n.samples - n.refused);
}

TEST(Uncertainty, RefusesBadRequests) {
  std::string problem;
  EXPECT_FALSE(ParseUncertainInput("area=uniform:1,2", problem).has_value());
  EXPECT_FALSE(ParseUncertainInput("manningN", problem).has_value());
  EXPECT_FALSE(ParseUncertainInput("unitSystem=uniform:0,1", problem).has_value());
  ASSERT_TRUE(ParseUncertainInput("friction_scale=uniform:0.5,2", problem).has_value());
  UncertaintyOptions o;
  EXPECT_THROW(RunUncertainty(TypicalInlet(), {}, o), UncertaintyError);
  EXPECT_THROW(RunUncertainty(TypicalInlet(), Inputs({"manningN=uniform:0.02,0.04",
                                                      "manning_n=uniform:0.02,0.04"}), o),
               UncertaintyError);
  EXPECT_THROW(RunUncertainty(TypicalInlet(), Inputs({"prismCoef=uniform:1e-5,2e-5"}), o),
               UncertaintyError);
  o.samples = 0;
  EXPECT_THROW(RunUncertainty(TypicalInlet(), Inputs({"manningN=uniform:0.02,0.04"}), o),
               UncertaintyError);
}

}  // namespace
