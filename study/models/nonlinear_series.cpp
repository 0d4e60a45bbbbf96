#include "study/models/nonlinear_series.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <boost/math/tools/toms748_solve.hpp>

#include "nonlinear/network.h"
#include "nonlinear/sea_tide.h"
#include "nonlinear/trajectory.h"
#include "study/case/model_numbers.h"

namespace zef::study {

namespace {

constexpr double TwoPi = 2.0 * Pi;

// The largest maximum (high) or smallest minimum of one state component's
// extrema, scaled to physical units, as a mark in hours (tau / omega).
void MarkExtremes(const std::vector<nl::Extremum>& extrema, double scale, double hoursPerTau,
                  std::optional<SeriesMark>& high, std::optional<SeriesMark>& low) {
  for (const nl::Extremum& e : extrema) {
    const SeriesMark mark{e.tau * hoursPerTau, e.value * scale};
    std::optional<SeriesMark>& slot = e.isMax ? high : low;
    if (!slot || (e.isMax ? mark.value > slot->value : mark.value < slot->value)) slot = mark;
  }
}

// The sea's highest and lowest level over the period: the roots of its
// slope between samples where it changes sign.
void MarkSea(const nl::SeaLevel& sea, const std::vector<double>& tau, double hoursPerTau,
             std::optional<SeriesMark>& high, std::optional<SeriesMark>& low) {
  const auto slope = [&](double t) { return sea.Slope(t); };
  for (std::size_t k = 0; k + 1 < tau.size(); ++k) {
    const double a = slope(tau[k]);
    const double b = slope(tau[k + 1]);
    double root = 0.0;
    if (a == 0.0) {
      root = tau[k];
    } else if ((a > 0.0) != (b > 0.0) && b != 0.0) {
      std::uintmax_t iterations = 100;
      const std::pair<double, double> r = boost::math::tools::toms748_solve(
          slope, tau[k], tau[k + 1], a, b, boost::math::tools::eps_tolerance<double>(52),
          iterations);
      root = 0.5 * (r.first + r.second);
    } else {
      continue;
    }
    const SeriesMark mark{root * hoursPerTau, sea.Level(root)};
    const bool isMax = a > 0.0 || (a == 0.0 && b < 0.0);
    std::optional<SeriesMark>& slot = isMax ? high : low;
    if (!slot || (isMax ? mark.value > slot->value : mark.value < slot->value)) slot = mark;
  }
}

}  // namespace

std::optional<PeriodSeries> NonlinearPeriodSeries(const nl::InletCase& c,
                                                  const nl::SectionResult& section, int points) {
  CheckPointsPerPeriod(points);
  const nl::Network net = nl::InletNetwork(c);
  const nl::NetworkSystem sys(net);
  const nl::SeaLevel& sea = sys.Tide();
  if (!sea.Periodic() || section.state.size() != sys.Size()) return std::nullopt;

  // The periodic state at tau = 0 in the integrator's dimensionless units:
  // the channel's velocity over its scale, the bay's level over the sea's.
  const double U = sys.VelocityScale(0);
  const double H = sys.LevelScale();
  const std::vector<double> x0{section.state[0] / U, section.state[1] / H};

  const std::size_t count = static_cast<std::size_t>(points) + 1;
  std::vector<double> tau(count);
  for (std::size_t k = 0; k < count; ++k)
    tau[k] = TwoPi * static_cast<double>(k) / static_cast<double>(points);
  nl::Observation ob;
  ob.from = 0.0;
  ob.to = TwoPi;
  // The inner samples; the two ends are the window's first and last state.
  ob.sampleTau.assign(tau.begin() + 1, tau.end() - 1);

  const nl::SolverOptions opt;
  nl::IntegrationSettings set;
  set.absTol = opt.absTol;
  set.relTol = opt.relTol;
  set.method = section.info.implicitStepper ? nl::Integrator::Implicit : nl::Integrator::Explicit;
  const nl::RunResult run = nl::Integrate(sys, x0, 0.0, TwoPi, set, &ob);
  const nl::Observed& o = run.observed;

  const double hoursPerTau = 1.0 / (sea.Omega() * SecondsPerHour);
  PeriodSeries s;
  s.continuous = true;
  s.periodHours = TwoPi * hoursPerTau;
  s.hours.resize(count);
  s.sea.resize(count);
  s.bay.resize(count);
  s.velocity.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::vector<double>& x =
        k == 0 ? o.first : (k + 1 == count ? o.last : o.samples[k - 1]);
    s.hours[k] = tau[k] * hoursPerTau;
    s.sea[k] = sea.Level(tau[k]);
    s.velocity[k] = U * x[0];
    s.bay[k] = H * x[1];
  }
  MarkExtremes(o.extrema[0], U, hoursPerTau, s.flood, s.ebb);
  MarkExtremes(o.extrema[1], H, hoursPerTau, s.bayHigh, s.bayLow);
  MarkSea(sea, tau, hoursPerTau, s.seaHigh, s.seaLow);
  // An extremum at a turn of the flow that never reverses is no peak that
  // way; the period's ends are no interior extremum but may be the peak.
  const auto endMark = [&](std::size_t k) { return SeriesMark{s.hours[k], s.velocity[k]}; };
  for (const std::size_t k : {std::size_t{0}, count - 1}) {
    if (!s.flood || s.velocity[k] > s.flood->value) s.flood = endMark(k);
    if (!s.ebb || s.velocity[k] < s.ebb->value) s.ebb = endMark(k);
  }
  if (s.flood && !(s.flood->value > 0.0)) s.flood.reset();
  if (s.ebb && !(s.ebb->value < 0.0)) s.ebb.reset();
  return s;
}

}  // namespace zef::study
