// Systems of several inlets: the one-inlet system against the nonlinear
// single inlet and its sweep, the known results for two inlets into one
// basin and into a basin split by a shoal, the Jacobian against the
// integrated evolution, the closed inlet's limit, reproducibility over
// threads, and the reader's messages.
#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <unsupported/Eigen/MatrixFunctions>

#include "study/models/library.h"
#include "nonlinear/inlet.h"
#include "study/case/case_check.h"
#include "study/models/equilibria.h"
#include "study/models/model.h"
#include "study/runs/reading.h"
#include "study/runs/run.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
#include "study/systems/system_field.h"
#include "study/systems/system_file.h"
#include "study/systems/system_reading.h"
#include "study/systems/system_warnings.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
namespace nl = zef::nl;

// The typical SI inlet of the examples as a channel from the sea.
SystemChannel Inlet(const std::string& name, int to, double area, double length) {
  SystemChannel c;
  c.name = name;
  c.channel.area = area;
  c.channel.perimeter = 50.0;
  c.channel.length = length;
  c.channel.manningN = 0.03;
  c.channel.lossEntry = 0.1;
  c.channel.lossExit = 1.0;
  c.channel.from = nl::Sea;
  c.channel.to = to;
  c.channel.prism = nl::PrismChoice{};
  return c;
}

SystemCase Sea() {
  SystemCase c;
  c.unitSystem = 1;
  c.sea.tideAmp = 0.5;
  c.sea.tideAmp2 = 0.05;
  c.sea.period = 44712.0;
  return c;
}

// Two inlets into a bay of 1e7 m^2, as one basin or split into two halves
// joined by a shoal channel of the given area (none: one basin).
SystemCase TwoInlets(double shoalArea) {
  SystemCase c = Sea();
  if (shoalArea > 0.0) {
    c.basins = {{"west", {5e6, 0.0}}, {"east", {5e6, 0.0}}};
    c.channels = {Inlet("west inlet", 0, 300.0, 500.0), Inlet("east inlet", 1, 300.0, 800.0)};
    SystemChannel shoal;
    shoal.name = "shoal";
    shoal.channel.area = shoalArea;
    shoal.channel.perimeter = 200.0;
    shoal.channel.length = 3000.0;
    shoal.channel.manningN = 0.03;
    shoal.channel.from = 0;
    shoal.channel.to = 1;
    c.channels.push_back(shoal);
  } else {
    c.basins = {{"bay", {1e7, 0.0}}};
    c.channels = {Inlet("west inlet", 0, 300.0, 500.0), Inlet("east inlet", 0, 300.0, 800.0)};
  }
  return c;
}

bool BothOpen(const SystemEquilibrium& e) { return e.areas[0] > 0.0 && e.areas[1] > 0.0; }

std::vector<SystemEquilibrium> Alone(const SystemEquilibria& eq, std::size_t inlet) {
  std::vector<SystemEquilibrium> out;
  for (const SystemEquilibrium& e : eq.equilibria) {
    bool only = e.areas[inlet] > 0.0;
    for (std::size_t i = 0; i < e.areas.size(); ++i) only = only && (i == inlet || e.areas[i] == 0.0);
    if (only) out.push_back(e);
  }
  return out;
}

// One inlet and one basin: its figures obey continuity and the published
// area-prism relation, its equilibria are where a fresh section of the
// single inlet runs at its equilibrium velocity, and they are the crossings of
// the single inlet's sweep, to the accuracy of the sweep's linear
// interpolation between trial areas h apart: a root of D = V - E is placed
// within about (h^2 / 8) |D''| / |D'| by the chord, taken here from the
// second difference of the samples round the bracket (twice that allowed).
TEST(SystemOneInlet, IsTheSingleInletAndItsSweep) {
  SystemCase c = Sea();
  c.basins = {{"bay", {5e6, 0.0}}};
  c.channels = {Inlet("inlet", 0, 300.0, 500.0)};
  const SystemModel model(c, PeakCriterion::Flood);

  nl::InletCase ic;
  ic.unitSystem = 1;
  ic.sea = c.sea;
  ic.area = 300.0;
  ic.perimeter = 50.0;
  ic.channelLength = 500.0;
  ic.manningN = 0.03;
  ic.lossEntry = 0.1;
  ic.lossExit = 1.0;
  ic.bayArea = 5e6;
  const SystemModel::Evaluation e = model.Evaluate(model.GivenAreas());
  ASSERT_TRUE(e.found);
  const nl::ChannelResult& ch = e.result.channels[0];
  // Continuity: the only inlet fills the bay, so the flood prism is the
  // bay's area times its range (one high and one low water a period here).
  EXPECT_NEAR(ch.tidalPrism, 5e6 * e.result.basins[0].range, 1e-6 * ch.tidalPrism);
  // The equilibrium velocity of the published SI relation A = 3.039e-5
  // P^1.05, as V = pi P / (A T): to the single-precision decimals the
  // library keeps of c, 1/1.05 and pi (1.1e-6 here, from the exponent).
  const double prism = std::pow(300.0 / 3.039e-5, 1.0 / 1.05);
  EXPECT_NEAR(ch.equilVel, 3.14159265358979 * prism / (300.0 * 44712.0), 2e-6 * ch.equilVel);
  // The rate is the criterion's peak against that velocity.
  EXPECT_NEAR(e.rate[0], (ch.peakFloodVel - ch.equilVel) / ch.equilVel, 1e-15);

  const nl::SweepResult sw = nl::RunSweep(ic, 100.0);
  const std::size_t k = sw.sweepArea.size();
  const std::vector<Equilibrium> crossings =
      FindEquilibria(sw.sweepArea.data(), sw.peakVel.data(), sw.equilVel.data(), k);
  const SystemEquilibria eq = FindSystemEquilibria(model);
  const std::vector<SystemEquilibrium> open = Alone(eq, 0);
  ASSERT_EQ(open.size(), crossings.size());
  ASSERT_EQ(open.size(), 2u);  // unstable, then stable
  const double h = sw.sweepArea[1] - sw.sweepArea[0];
  for (std::size_t q = 0; q < open.size(); ++q) {
    const Equilibrium& x = crossings[q];
    const std::size_t i = x.lower;
    ASSERT_GE(i, 1u);
    ASSERT_LT(i + 2, k);
    const auto D = [&](std::size_t j) { return sw.peakVel[j] - sw.equilVel[j]; };
    const double dD = D(i + 1) - D(i);
    const double d2 = std::max(std::fabs(D(i + 1) - 2 * D(i) + D(i - 1)),
                               std::fabs(D(i + 2) - 2 * D(i + 1) + D(i)));
    const double bound = 2.0 * (h / 8.0) * d2 / std::fabs(dD);
    SCOPED_TRACE(q);
    EXPECT_NEAR(open[q].areas[0], x.area, bound);
    EXPECT_EQ(open[q].kind == SystemKind::Stable, x.kind == EquilibriumKind::Stable);
    // The law's eigenvalue (M / L) p dr/dA = (M / L) p D' / E at the root
    // (no drift given: M = 1), against the sweep's chord slope, which is off
    // by up to the slope's change over a step.
    const double chord = 3.0 / 500.0 * (dD / h) / x.velocity;
    EXPECT_NEAR(open[q].eigenvalues[0].real(), chord, 3.0 / 500.0 * (d2 / h) / x.velocity);
  }
  // At each equilibrium a section of the single inlet, solved afresh from
  // its own start, runs its flood peak at the equilibrium velocity (to the
  // search's tolerance on the rate, 1e-8, and the section's own accuracy).
  for (const SystemEquilibrium& q : open) {
    nl::InletCase at = ic;
    at.area = q.areas[0];
    const nl::SectionResult s = nl::EvaluateSection(at);
    EXPECT_NEAR(s.peakFloodVel, s.equilVel, 1e-7 * s.equilVel) << at.area;
  }
  // The closed inlet: stable, the law's rate -M / L (M = 1) at area 0.
  const SystemEquilibrium& closed = eq.equilibria.back();
  EXPECT_EQ(closed.areas[0], 0.0);
  EXPECT_EQ(closed.kind, SystemKind::Stable);
  EXPECT_EQ(closed.eigenvalues[0], std::complex<double>(-1.0 / 500.0, 0.0));
}

// A system of one inlet reads as the single inlet's sweep by the nonlinear
// model reads: the same ranges, to the 4 digits of the sentence, from the
// search's roots against the sweep's refined crossings (two methods); the
// perimeter's warning is the search's. Systems of two inlets have none.
TEST(SystemOneInlet, ReadsAsTheSingleInletsSweep) {
  SystemCase c = Sea();
  c.basins = {{"bay", {5e6, 0.0}}};
  c.channels = {Inlet("inlet", 0, 300.0, 500.0)};
  const SystemModel model(c, PeakCriterion::Flood);
  const SystemEquilibria eq = FindSystemEquilibria(model);
  const std::optional<Reading> system = ReadOneInlet(model, eq);
  ASSERT_TRUE(system.has_value());
  EXPECT_TRUE(system->resolved);
  const CaseInputs single = zef::study::testing::TypicalInlet();
  const Reading sweep =
      ReadResult(single, RunSweep(single, NonlinearModel(), Criterion::Flood), NonlinearModel());
  ASSERT_TRUE(sweep.resolved);
  EXPECT_EQ(system->verdict, sweep.verdict);
  ASSERT_EQ(system->ranges.size(), sweep.ranges.size());
  for (std::size_t i = 0; i < sweep.ranges.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(system->ranges[i].fate, sweep.ranges[i].fate);
    if (sweep.ranges[i].fate == Fate::Settles) {
      EXPECT_NEAR(system->ranges[i].settlesAt, sweep.ranges[i].settlesAt,
                  1e-6 * sweep.ranges[i].settlesAt);
    }
    if (!sweep.ranges[i].toIsEnd) {
      EXPECT_NEAR(system->ranges[i].to, sweep.ranges[i].to, 1e-6 * sweep.ranges[i].to);
    }
  }
  EXPECT_EQ(system->warnings, SystemPerimeterWarnings(model, eq));
  EXPECT_EQ(system->warningKinds.size(), system->warnings.size());

  const SystemModel two(TwoInlets(0.0), PeakCriterion::Flood);
  EXPECT_FALSE(ReadOneInlet(two, {}).has_value());
}

// The search range is the range asked for: with areaMax 400 the split
// bay's stable pair (428, 325 m^2), which Newton's method reaches from a
// cell inside, is left out and counted; each inlet's perimeter of 50 m
// holds at most 50^2 / (2 pi) = 397.9 m^2, less than its range reaches.
TEST(SystemSearch, KeepsToTheRangeAndWarnsOnPerimeters) {
  SystemCase c = TwoInlets(300.0);
  for (SystemChannel& ch : c.channels)
    if (ch.IsInlet()) ch.areaMax = 400.0;
  const SystemModel model(c, PeakCriterion::Flood);
  const SystemEquilibria eq = FindSystemEquilibria(model);
  EXPECT_GE(eq.outsideRange, 1);
  for (const SystemEquilibrium& e : eq.equilibria)
    for (std::size_t i = 0; i < e.areas.size(); ++i)
      if (e.areas[i] > 0.0) {
        EXPECT_LE(e.areas[i], 400.0) << i;
        EXPECT_GE(e.areas[i], 3.0) << i;
      }
  const std::vector<std::string> w = SystemPerimeterWarnings(model, eq);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], "west inlet: perimeter: 50 m can hold at most 397.9 m^2 (a half-circle's "
                  "area, perimeter^2/(2 pi)); its search range (3 to 400 m^2) reaches larger "
                  "areas, whose hydraulic radius is more than any channel of that area has");
  // A perimeter that holds the whole range, or a "similar" inlet whose
  // perimeter holds its given area, is not warned of; the full range's
  // equilibria beyond it are named.
  SystemCase wide = TwoInlets(0.0);
  for (SystemChannel& ch : wide.channels) ch.channel.perimeter = 800.0;
  EXPECT_TRUE(SystemPerimeterWarnings(SystemModel(wide, PeakCriterion::Flood), {}).empty());
  for (SystemChannel& ch : wide.channels) {
    ch.channel.perimeter = 50.0;
    ch.shape = ChannelShape::Similar;
  }
  EXPECT_TRUE(SystemPerimeterWarnings(SystemModel(wide, PeakCriterion::Flood), {}).empty());
  SystemEquilibria one;
  one.equilibria.resize(1);
  one.equilibria[0].areas = {808.8, 0.0};
  one.equilibria[0].kind = SystemKind::Stable;
  const std::vector<std::string> full =
      SystemPerimeterWarnings(SystemModel(TwoInlets(0.0), PeakCriterion::Flood), one);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_NE(full[0].find("(3 to 30000 m^2)"), std::string::npos) << full[0];
  EXPECT_NE(full[0].find("; so does the equilibrium at 808.8 m^2 (stable)"), std::string::npos);
  EXPECT_EQ(full[1].find("so does"), std::string::npos);
}

// Two inlets into one basin that rises and falls as one, under one tide:
// no equilibrium with both open is stable (van de Kreeke 1990: one of the
// inlets closes), while each inlet alone keeps the stable equilibrium it
// has as the only inlet of the bay.
TEST(SystemTwoInlets, OneBasinKeepsOnlyOneInletOpen) {
  const SystemModel model(TwoInlets(0.0), PeakCriterion::Flood);
  EquilibriumSearchOptions o;
  o.points = 16;
  const SystemEquilibria eq = FindSystemEquilibria(model, o);
  int bothOpen = 0;
  for (const SystemEquilibrium& e : eq.equilibria) {
    if (!BothOpen(e)) continue;
    ++bothOpen;
    EXPECT_NE(e.kind, SystemKind::Stable) << e.areas[0] << ", " << e.areas[1];
  }
  EXPECT_GE(bothOpen, 1);
  for (std::size_t inlet = 0; inlet < 2; ++inlet) {
    SystemCase alone = TwoInlets(0.0);
    alone.channels.erase(alone.channels.begin() + static_cast<std::ptrdiff_t>(1 - inlet));
    const SystemEquilibria single = FindSystemEquilibria(SystemModel(alone, PeakCriterion::Flood));
    const std::vector<SystemEquilibrium> mine = Alone(eq, inlet);
    const std::vector<SystemEquilibrium> theirs = Alone(single, 0);
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t q = 0; q < mine.size(); ++q) {
      EXPECT_NEAR(mine[q].areas[inlet], theirs[q].areas[0], 1e-6 * theirs[q].areas[0]);
      EXPECT_EQ(mine[q].kind == SystemKind::Stable, theirs[q].kind == SystemKind::Stable);
    }
    EXPECT_TRUE(std::any_of(mine.begin(), mine.end(),
                            [](const SystemEquilibrium& e) { return e.kind == SystemKind::Stable; }));
  }
}

// A bay split by a shoal: a narrow enough connection makes an equilibrium
// with both inlets open stable (the topographic high of van de Kreeke et
// al. 2008); a wide one behaves as one basin. In the limit of no exchange
// each half is a single inlet and its bay, so the stable pair tends to the
// two single inlets' stable areas.
TEST(SystemTwoInlets, ANarrowShoalKeepsBothOpen) {
  struct Row {
    double shoal;
    bool stablePair;
  };
  const Row rows[] = {{1.0, true}, {300.0, true}, {3000.0, false}};
  EquilibriumSearchOptions o;
  o.points = 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shoal);
    const SystemModel model(TwoInlets(row.shoal), PeakCriterion::Flood);
    const SystemEquilibria eq = FindSystemEquilibria(model, o);
    std::vector<SystemEquilibrium> stable;
    for (const SystemEquilibrium& e : eq.equilibria)
      if (BothOpen(e) && e.kind == SystemKind::Stable) stable.push_back(e);
    EXPECT_EQ(!stable.empty(), row.stablePair);
    if (row.shoal == 1.0 && stable.size() == 1) {
      for (std::size_t inlet = 0; inlet < 2; ++inlet) {
        SystemCase half = Sea();
        half.basins = {{"half", {5e6, 0.0}}};
        half.channels = {TwoInlets(row.shoal).channels[inlet]};
        half.channels[0].channel.to = 0;
        const SystemEquilibria single = FindSystemEquilibria(SystemModel(half, PeakCriterion::Flood));
        const std::vector<SystemEquilibrium> a = Alone(single, 0);
        ASSERT_FALSE(a.empty());
        EXPECT_NEAR(stable[0].areas[inlet], a.back().areas[0], 1e-3 * a.back().areas[0]);
      }
    }
  }
}

// The Jacobian describes how small disturbances of an equilibrium grow:
// the evolution dA/dt = A r(A), integrated by classical Runge-Kutta from
// the equilibrium plus a small disturbance d, against exp(J t) d. Taken at
// a saddle, where one direction grows and one decays; the difference is of
// the disturbance's second order (relative 1e-3 here) and the
// integration's error (1e-4 measured).
TEST(SystemJacobian, GrowthOfSmallDisturbances) {
  // A drift of 1e5 m^3/year at each inlet: eigenvalues of order 1 per year.
  SystemCase c = TwoInlets(0.0);
  c.littoralDrift = 1e5;
  const SystemModel model(c, PeakCriterion::Flood);
  EquilibriumSearchOptions o;
  o.points = 16;
  const SystemEquilibria eq = FindSystemEquilibria(model, o);
  const SystemEquilibrium* saddle = nullptr;
  for (const SystemEquilibrium& e : eq.equilibria)
    if (BothOpen(e) && e.kind == SystemKind::Saddle) saddle = &e;
  ASSERT_NE(saddle, nullptr);
  const std::vector<double> a0 = saddle->areas;
  Eigen::Matrix2d J;
  J << saddle->jacobian[0], saddle->jacobian[1], saddle->jacobian[2], saddle->jacobian[3];
  const Eigen::Vector2d d(1e-3 * a0[0], -0.5e-3 * a0[1]);

  std::vector<double> state = saddle->result.state;
  const auto f = [&](const Eigen::Vector2d& a) {
    const SystemModel::Evaluation e = model.Evaluate({a(0), a(1)}, &state);
    state = e.result.state;
    // The law, L_j dA_j/dt = M ((1 + r_j)^3 - 1), written out here.
    const double lengths[2] = {500.0, 800.0};
    Eigen::Vector2d v;
    for (std::size_t j = 0; j < 2; ++j)
      v(static_cast<Eigen::Index>(j)) = 1e5 / lengths[j] * (std::pow(1.0 + e.rate[j], 3) - 1.0);
    return v;
  };
  const double t = 1.0, steps = 8, h = t / steps;
  Eigen::Vector2d a(a0[0] + d(0), a0[1] + d(1));
  for (int s = 0; s < steps; ++s) {
    const Eigen::Vector2d k1 = f(a), k2 = f(a + 0.5 * h * k1), k3 = f(a + 0.5 * h * k2),
                          k4 = f(a + h * k3);
    a += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
  }
  const Eigen::Vector2d grown = a - Eigen::Vector2d(a0[0], a0[1]);
  const Eigen::Vector2d linear = (J * t).exp() * d;
  EXPECT_LT((grown - linear).norm(), 2e-3 * linear.norm()) << grown.transpose() << " vs "
                                                            << linear.transpose();
  // The disturbance did change: the comparison is not of d with itself.
  EXPECT_GT((linear - d).norm(), 0.2 * d.norm());
}

// The stated accuracy: equilibrium areas to a relative 1e-8 and
// eigenvalues to a relative 1e-6, against every tolerance tightened a hundredfold and
// half the difference step (measured: 6e-10 and 2e-7).
TEST(SystemSearch, ConvergedToTheStatedAccuracy) {
  nl::SolverOptions tight;
  tight.absTol = tight.relTol = 1e-12;
  tight.periodicTol = 1e-12;
  tight.looseTol = 1e-9;
  // A drift of 1e5 m^3/year: eigenvalues of order 1 per year.
  SystemCase c = TwoInlets(0.0);
  c.littoralDrift = 1e5;
  const SystemModel model(c, PeakCriterion::Flood);
  const SystemModel fine(c, PeakCriterion::Flood, tight);
  EquilibriumSearchOptions o;
  o.points = 8;
  const SystemEquilibria a = FindSystemEquilibria(model, o);
  o.tolerance = 1e-10;
  o.jacobianStep = 5e-4;
  const SystemEquilibria b = FindSystemEquilibria(fine, o);
  ASSERT_EQ(a.equilibria.size(), b.equilibria.size());
  for (std::size_t q = 0; q < a.equilibria.size(); ++q) {
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_NEAR(a.equilibria[q].areas[i], b.equilibria[q].areas[i], 1e-8 * b.equilibria[q].areas[i]);
    for (std::size_t k = 0; k < 2; ++k)
      EXPECT_LT(std::abs(a.equilibria[q].eigenvalues[k] - b.equilibria[q].eigenvalues[k]),
                1e-6 * std::abs(b.equilibria[q].eigenvalues[k]));
  }
}

// A vanishing inlet: uhat ~ A^(2/3) against ueq ~ A^(1/m - 1), so
// 1 + r ~ A^(2/3 - 1/m + 1) -> 0 and the closed rate is -1; from two small
// areas a decade apart the power is seen directly.
TEST(SystemClosedInlet, RateTendsToMinusOne) {
  SystemCase c = Sea();
  c.basins = {{"bay", {5e6, 0.0}}};
  c.channels = {Inlet("inlet", 0, 300.0, 500.0)};
  const SystemModel model(c, PeakCriterion::Flood);
  const double r1 = model.Evaluate({0.3}).rate[0];
  const double r2 = model.Evaluate({0.03}).rate[0];
  const double power = std::log10((1.0 + r1) / (1.0 + r2));
  EXPECT_NEAR(power, 2.0 / 3.0 - 1.0 / 1.05 + 1.0, 0.05);
  EXPECT_EQ(model.ClosedRate(0), -1.0);
  // A relation whose equilibrium velocity falls faster than the flow: a
  // closed inlet reopens (m = 0.5 fixed; m = 0.7 with a similar shape).
  struct Row {
    double m;
    ChannelShape shape;
    double rate;
  };
  const Row rows[] = {{0.5, ChannelShape::FixedPerimeter, HUGE_VAL},
                      {0.7, ChannelShape::FixedPerimeter, -1.0},
                      {0.7, ChannelShape::Similar, HUGE_VAL}};
  for (const Row& row : rows) {
    SystemCase k = c;
    k.channels[0].channel.prism = nl::PrismChoice{99, 3e-5, row.m};
    k.channels[0].shape = row.shape;
    EXPECT_EQ(SystemModel(k, PeakCriterion::Flood).ClosedRate(0), row.rate) << row.m;
  }
}

// Each inlet's equilibrium velocity is of its own area-prism relation.
TEST(SystemTwoInlets, EachInletItsOwnRelation) {
  SystemCase c = TwoInlets(0.0);
  c.channels[0].channel.prism = nl::PrismChoice{1, 0.0, 1.0};
  c.channels[1].channel.prism = nl::PrismChoice{42, 2e-4, 0.9};
  const SystemModel model(c, PeakCriterion::Flood);
  const SystemModel::Evaluation e = model.Evaluate(model.GivenAreas());
  const double a = 300.0, period = 44712.0, coef = 2e-4, m = 0.9;
  const std::int32_t units = 1, set1 = 1, custom = 42;
  EXPECT_EQ(e.result.channels[0].equilVel, zef::EquilibriumVelocity(a, period, zef::SelectAreaPrism(units, set1, 0.0, 1.0)));
  EXPECT_EQ(e.result.channels[1].equilVel, zef::EquilibriumVelocity(a, period, zef::SelectAreaPrism(units, custom, coef, m)));
  EXPECT_NE(e.result.channels[0].equilVel, e.result.channels[1].equilVel);
}

// The same bits for any number of threads, for the search and the field.
TEST(SystemSearch, SameForAnyThreadCount) {
  const SystemModel model(TwoInlets(300.0), PeakCriterion::Max);
  EquilibriumSearchOptions o;
  o.points = 8;
  o.threads = 1;
  const SystemEquilibria one = FindSystemEquilibria(model, o);
  o.threads = 5;
  const SystemEquilibria five = FindSystemEquilibria(model, o);
  ASSERT_EQ(one.equilibria.size(), five.equilibria.size());
  EXPECT_EQ(one.evaluations, five.evaluations);
  for (std::size_t q = 0; q < one.equilibria.size(); ++q) {
    EXPECT_EQ(one.equilibria[q].areas, five.equilibria[q].areas);
    EXPECT_EQ(one.equilibria[q].eigenvalues, five.equilibria[q].eigenvalues);
  }
  FlowFieldOptions fo;
  fo.points = 6;
  fo.threads = 1;
  const FlowField f1 = ComputeFlowField(model, fo);
  fo.threads = 4;
  const FlowField f4 = ComputeFlowField(model, fo);
  EXPECT_EQ(f1.rate1, f4.rate1);
  EXPECT_EQ(f1.rate2, f4.rate2);
}

// A river has to get out: a set of open inlets that cuts its basin off the
// sea is no state of the system; the others leave it out of the network.
TEST(SystemSearch, RiverBasinCannotBeCutOff) {
  SystemCase c = TwoInlets(300.0);
  c.channels.pop_back();           // no shoal: two separate bays
  c.basins[1].basin.riverFlow = 50.0;
  const SystemModel model(c, PeakCriterion::Flood);
  EXPECT_TRUE(model.Admissible({true, true}));
  EXPECT_TRUE(model.Admissible({false, true}));
  EXPECT_FALSE(model.Admissible({true, false}));
  EXPECT_FALSE(model.Admissible({false, false}));
  std::vector<int> channelOf, basinOf;
  const nl::Network net = model.NetworkAt({0.0, 300.0}, &channelOf, &basinOf);
  EXPECT_EQ(net.basins.size(), 1u);
  EXPECT_EQ(basinOf, (std::vector<int>{-1, 0}));
  EXPECT_EQ(channelOf, (std::vector<int>{-1, 0}));
}

// The case file: a whole system read, and each kind of problem said with
// its line, table, name and key.
TEST(SystemFile, ReadsAndComplains) {
  const std::string good = R"(
[sea]
unit_system = "SI"
tideAmp = 0.5
tideAmp2 = 0.05
period = 44712
[[sea.constituent]]
amplitude = 0.1
period = 89424

[[basin]]
name = "west"
bayArea = 5e6
[[basin]]
name = "east"
bay_area = 5e6
riverFlow = 20

[[channel]]
name = "west inlet"
from = "sea"
to = "west"
area = 300
perimeter = 50
channelLength = 500
manningN = 0.03
lossEntry = 0.1
lossExit = 1.0
relationSet = 2
tidePhase = 10
shape = "similar"
areaMin = 10

[[channel]]
name = "shoal"
from = "west"
to = "east"
area = 100
perimeter = 60
channel_length = 2000
manning_n = 0.03
loss_entry = 0
loss_exit = 0
)";
  std::vector<std::string> errors;
  const auto c = ReadSystemText(good, "bay.toml", errors);
  ASSERT_TRUE(c) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(c->sea.constituents.size(), 1u);
  EXPECT_EQ(c->basins[1].basin.riverFlow, 20.0);
  ASSERT_EQ(c->channels.size(), 2u);
  const SystemChannel& w = c->channels[0];
  EXPECT_TRUE(w.IsInlet());
  EXPECT_EQ(w.channel.prism->relationSet, 2);
  EXPECT_EQ(w.channel.seaLagDeg, 10.0);
  EXPECT_EQ(w.channel.seaFactor, 1.0);
  EXPECT_EQ(w.shape, ChannelShape::Similar);
  EXPECT_EQ(ScanMin(w), 10.0);
  EXPECT_EQ(ScanMax(w), 30000.0);
  EXPECT_FALSE(c->channels[1].IsInlet());
  EXPECT_EQ(c->channels[1].channel.from, 0);
  EXPECT_EQ(c->channels[1].channel.to, 1);

  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const std::size_t p = t.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    return t.replace(p, from.size(), to);
  };
  struct Row {
    std::string text;
    std::string message;
  };
  const Row rows[] = {
      {replace("manningN = 0.03", "manningN = -0.03"),
       "bay.toml:26: [[channel]] \"west inlet\": manningN: must be a finite number not below 0, got -0.03"},
      {replace("name = \"east\"", "name = \"west\""),
       "bay.toml:15: [[basin]] \"west\": name: another basin has this name"},
      {replace("to = \"east\"", "to = \"north\""),
       "bay.toml:37: [[channel]] \"shoal\": to: no basin is called \"north\" (use \"sea\" or one of \"west\", \"east\")"},
      {replace("from = \"west\"", "from = \"east\"\nfrom_ = 1"),
       "[[channel]] \"shoal\": from_: unknown key"},
      {replace("loss_exit = 0", "loss_exit = 0\nrelationSet = 0"),
       "[[channel]] \"shoal\": relationSet: only an inlet (from = \"sea\") takes this key"},
      {replace("to = \"west\"", "to = \"sea\""),
       "[[channel]] \"west inlet\": to: a channel joins the sea to a basin or two basins"},
      {replace("relationSet = 2", "relationSet = 7"),
       "[[channel]] \"west inlet\": prismCoef: missing (required when relationSet is outside 0..3, here 7)"},
      {replace("shape = \"similar\"", "shape = \"round\""), "shape: must be \"fixed\""},
      {replace("areaMin = 10", "areaMin = 1e5"), "areaMin: the search range must have areaMin below areaMax"},
      {replace("tideAmp = 0.5\n", ""), "bay.toml:2: [sea]: tideAmp: missing"},
      {replace("bay_area = 5e6", "bay_area = 5e6\nbayArea = 4e6"),
       "[[basin]] \"east\": bayArea: given twice (also as bay_area)"},
      {replace("[[channel]]\nname = \"west inlet\"",
               "[[basin]]\nname = \"island\"\nbayArea = 1e6\n[[channel]]\nname = \"west inlet\""),
       "bay.toml:19: [[basin]] \"island\": no channel joins it to the sea"},
      {replace("[[basin]]\nname = \"west\"", "[[bay]]\nname = \"west\""), "bay: unknown table"},
      {replace("period = 44712", "period = \"long\""), "[sea]: period: not a number: the string \"long\""},
      {"[sea\n", "bay.toml:1:5: not valid TOML"},
      // The key registry's ranges and words, as for a case file.
      {replace("tidePhase = 10", "tidePhase = inf"),
       "[[channel]] \"west inlet\": tidePhase: must be a finite number of degrees, got inf"},
      {replace("amplitude = 0.1", "amplitude = -0.1"),
       "[[sea.constituent]] 1: amplitude: must be a finite number not below 0, got -0.1"},
      {replace("riverFlow = 20", "river_flow = -20"),
       "river_flow: must be a finite number not below 0, got -20"},
  };
  // A case file's check says the same of the same value.
  CaseInputs single = zef::study::testing::TypicalInlet();
  single.manningN = -0.03;
  const std::vector<CaseError> caseErrors = CheckCase(single, Mode::Section);
  ASSERT_EQ(caseErrors.size(), 1u);
  EXPECT_EQ(caseErrors[0].key + ": " + caseErrors[0].what,
            "manningN: must be a finite number not below 0, got -0.03");
  for (const Row& row : rows) {
    std::vector<std::string> errs;
    EXPECT_FALSE(ReadSystemText(row.text, "bay.toml", errs)) << row.message;
    bool found = false;
    for (const std::string& e : errs) found = found || e.find(row.message) != std::string::npos;
    EXPECT_TRUE(found) << "wanted: " << row.message << "\ngot: " << (errs.empty() ? "" : errs[0]);
  }
}

}  // namespace

// The law in years against independent forms of it. Two identical inlets
// into one bay, at the same area A each, are one channel of area 2A and
// perimeter 2P (the same hydraulic radius and length, twice the flow) for
// the hydraulics, while each keeps its own relation: their both-open
// equilibrium lies where that one channel's peak equals the equilibrium
// velocity of A, pi (A / c)^(1/m) / (A T), and each rate is
// M / L ((uhat / ueq)^3 - 1) with that one channel's peak.
TEST(SystemLaw, TwoIdenticalInletsReduceToOneOfTwiceTheArea) {
  SystemCase two = Sea();
  two.basins = {{"bay", {1e7, 0.0}}};
  two.channels = {Inlet("a", 0, 300.0, 500.0), Inlet("b", 0, 300.0, 500.0)};
  two.littoralDrift = 1e5;
  const SystemModel pair(two, PeakCriterion::Flood);
  const auto single = [&](double area) {
    SystemCase one = Sea();
    one.basins = {{"bay", {1e7, 0.0}}};
    SystemChannel ch = Inlet("ab", 0, 2.0 * area, 500.0);
    ch.channel.perimeter = 100.0;
    one.channels = {ch};
    const SystemModel m(one, PeakCriterion::Flood);
    const SystemModel::Evaluation e = m.Evaluate({2.0 * area});
    EXPECT_TRUE(e.found);
    return e.result.channels[0].peakFloodVel;
  };
  const auto ueq = [](double area) {
    return 3.14159265358979 * std::pow(area / 3.039e-5, 1.0 / 1.05) / (area * 44712.0);
  };
  for (double area : {80.0, 250.0, 600.0}) {
    const SystemModel::Evaluation e = pair.Evaluate({area, area});
    ASSERT_TRUE(e.found);
    const double law = 1e5 / 500.0 * (std::pow(single(area) / ueq(area), 3) - 1.0);
    for (std::size_t j = 0; j < 2; ++j)
      // ueq to the decimals the library keeps of the relation (2e-6).
      EXPECT_NEAR(e.areaRate[j], law, 1e-5 * 1e5 / 500.0) << area;
  }
  EquilibriumSearchOptions o;
  o.points = 12;
  const SystemEquilibria eq = FindSystemEquilibria(pair, o);
  int diagonal = 0;
  for (const SystemEquilibrium& q : eq.equilibria) {
    if (!BothOpen(q) || std::fabs(q.areas[0] / q.areas[1] - 1.0) > 1e-6) continue;
    ++diagonal;
    EXPECT_NEAR(single(q.areas[0]) / ueq(q.areas[0]), 1.0, 1e-5) << q.areas[0];
    // In the symmetric direction the pair is the single inlet's law: its
    // eigenvalue along (1, 1) is the slope of M / L ((u(2A) / ueq(A))^3 - 1).
    const double a = q.areas[0], d = 1e-3 * a;
    const auto rate = [&](double x) {
      return 1e5 / 500.0 * (std::pow(single(x) / ueq(x), 3) - 1.0);
    };
    const double slope = (rate(a + d) - rate(a - d)) / (2.0 * d);
    const double along = q.jacobian[0] + q.jacobian[1];  // J (1, 1), by symmetry
    EXPECT_NEAR(along, slope, 1e-3 * std::fabs(slope)) << a;
  }
  EXPECT_GE(diagonal, 1);
}

// Rates that share no code with the system's: the law written out from the
// answer of the network's own figures at one inlet, with a drift of the
// channel's own against the system's, and a closed inlet's -M / L.
TEST(SystemLaw, EachInletItsOwnDriftAndLength) {
  SystemCase c = TwoInlets(0.0);
  c.littoralDrift = 1e5;
  c.channels[1].littoralDrift = 4e4;
  const SystemModel model(c, PeakCriterion::Flood);
  ASSERT_TRUE(model.DriftGiven());
  const SystemModel::Evaluation e = model.Evaluate({200.0, 350.0});
  ASSERT_TRUE(e.found);
  const double drift[2] = {1e5, 4e4}, length[2] = {500.0, 800.0};
  for (std::size_t j = 0; j < 2; ++j) {
    const nl::ChannelResult& r = e.result.channels[static_cast<std::size_t>(e.channelOf[j])];
    const double want = drift[j] / length[j] * (std::pow(r.peakFloodVel / r.equilVel, 3) - 1.0);
    EXPECT_NEAR(e.areaRate[j], want, 1e-12 * drift[j] / length[j]) << j;
  }
  const SystemModel::Evaluation closed = model.Evaluate({200.0, 0.0});
  EXPECT_EQ(closed.areaRate[1], -4e4 / 800.0);
  // No drift given: a unit drift at each inlet.
  const SystemModel unit(TwoInlets(0.0), PeakCriterion::Flood);
  EXPECT_FALSE(unit.DriftGiven());
  EXPECT_EQ(unit.Drift(1), 1.0);
}
