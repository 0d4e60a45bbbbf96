#include "study/systems/system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "study/case/keys.h"
#include "study/case/model_numbers.h"
#include "study/models/library.h"
#include "study/models/velocity_peaks.h"

namespace zef::study {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DefaultScanFactor = 100.0;

// Which basins the channels in use join to the sea (breadth first over the
// channels, either way along each).
std::vector<bool> Reached(const SystemCase& c, const std::vector<bool>& used) {
  std::vector<bool> reached(c.basins.size(), false);
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t i = 0; i < c.channels.size(); ++i) {
      if (!used[i]) continue;
      const nl::Channel& ch = c.channels[i].channel;
      const bool fromIn = ch.from == nl::Sea || reached[static_cast<std::size_t>(ch.from)];
      const bool toIn = reached[static_cast<std::size_t>(ch.to)];
      if (fromIn && !toIn) {
        reached[static_cast<std::size_t>(ch.to)] = true;
        grew = true;
      } else if (toIn && ch.from != nl::Sea && !reached[static_cast<std::size_t>(ch.from)]) {
        reached[static_cast<std::size_t>(ch.from)] = true;
        grew = true;
      }
    }
  }
  return reached;
}

// Whether a solve's figures serve: its periodic state found, or its
// shooting stalled within a hundred times its tolerance (it can, just above
// the tolerance, where rounding in a stiff network outweighs the last
// correction; the figures are then still good to about that).
bool Usable(const nl::SolveInfo& info, const nl::SolverOptions& o) {
  return info.converged || info.correction <= 100.0 * o.periodicTol;
}

}  // namespace

const char* ShapeName(ChannelShape s) {
  return s == ChannelShape::Similar ? "similar" : "fixed";
}

std::optional<ChannelShape> ShapeFromName(std::string_view name) {
  if (name == "fixed") return ChannelShape::FixedPerimeter;
  if (name == "similar") return ChannelShape::Similar;
  return std::nullopt;
}

double ScanMin(const SystemChannel& c) {
  return c.areaMin > 0.0 ? c.areaMin : c.channel.area / DefaultScanFactor;
}

double ScanMax(const SystemChannel& c) {
  return c.areaMax > 0.0 ? c.areaMax : c.channel.area * DefaultScanFactor;
}

SystemModel::SystemModel(SystemCase c, PeakCriterion criterion,
                         const nl::SolverOptions& options)
    : case_(std::move(c)), criterion_(criterion), options_(options) {
  for (std::size_t i = 0; i < case_.channels.size(); ++i)
    if (case_.channels[i].IsInlet()) inlets_.push_back(i);
}

std::vector<double> SystemModel::GivenAreas() const {
  std::vector<double> a;
  for (std::size_t i : inlets_) a.push_back(case_.channels[i].channel.area);
  return a;
}

bool SystemModel::Admissible(const std::vector<bool>& open) const {
  std::vector<bool> used(case_.channels.size(), true);
  bool any = false;
  for (std::size_t k = 0; k < inlets_.size(); ++k) {
    used[inlets_[k]] = open[k];
    any = any || open[k];
  }
  if (!any) {
    // Everything closed: a state only when no river has to get out.
    for (const SystemBasin& b : case_.basins)
      if (b.basin.riverFlow > 0.0) return false;
    return true;
  }
  const std::vector<bool> reached = Reached(case_, used);
  for (std::size_t k = 0; k < case_.basins.size(); ++k)
    if (!reached[k] && case_.basins[k].basin.riverFlow > 0.0) return false;
  return true;
}

nl::Network SystemModel::NetworkAt(const std::vector<double>& areas,
                                   std::vector<int>* channelOf,
                                   std::vector<int>* basinOf) const {
  const std::size_t nc = case_.channels.size();
  std::vector<bool> used(nc, true);
  std::vector<double> area(nc);
  for (std::size_t i = 0; i < nc; ++i) area[i] = case_.channels[i].channel.area;
  for (std::size_t k = 0; k < inlets_.size(); ++k) {
    area[inlets_[k]] = areas[k];
    used[inlets_[k]] = areas[k] > 0.0;
  }
  const std::vector<bool> reached = Reached(case_, used);

  nl::Network net;
  net.unitSystem = case_.unitSystem;
  net.sea = case_.sea;
  std::vector<int> bmap(case_.basins.size(), -1);
  for (std::size_t k = 0; k < case_.basins.size(); ++k) {
    if (!reached[k]) continue;
    bmap[k] = static_cast<int>(net.basins.size());
    net.basins.push_back(case_.basins[k].basin);
  }
  std::vector<int> cmap(nc, -1);
  for (std::size_t i = 0; i < nc; ++i) {
    const SystemChannel& sc = case_.channels[i];
    nl::Channel ch = sc.channel;
    if (!used[i] || bmap[static_cast<std::size_t>(ch.to)] < 0) continue;
    ch.to = bmap[static_cast<std::size_t>(ch.to)];
    if (ch.from != nl::Sea) ch.from = bmap[static_cast<std::size_t>(ch.from)];
    if (sc.shape == ChannelShape::Similar)
      ch.perimeter = sc.channel.perimeter * std::sqrt(area[i] / sc.channel.area);
    ch.area = area[i];
    cmap[i] = static_cast<int>(net.channels.size());
    net.channels.push_back(ch);
  }
  if (channelOf) *channelOf = std::move(cmap);
  if (basinOf) *basinOf = std::move(bmap);
  return net;
}

nl::SolverOptions SystemModel::ScanOptions(double tolerance) const {
  nl::SolverOptions o = options_;
  o.absTol = std::max(o.absTol, tolerance);
  o.relTol = std::max(o.relTol, tolerance);
  o.periodicTol = std::max(o.periodicTol, 100.0 * tolerance);
  o.looseTol = std::max(o.looseTol, 100.0 * tolerance);
  o.looseUntil = std::max(o.looseUntil, 1e4 * tolerance);
  // A point that does not converge soon is left without rates (the scan
  // steps over it) rather than relaxed again and again.
  o.maxNewton = std::min(o.maxNewton, 15);
  o.maxRelaxations = std::min(o.maxRelaxations, 1);
  return o;
}

bool SystemModel::DriftGiven() const {
  if (case_.littoralDrift > 0.0) return true;
  for (std::size_t i : inlets_)
    if (case_.channels[i].littoralDrift > 0.0) return true;
  return false;
}

double SystemModel::Drift(std::size_t inlet) const {
  const double own = case_.channels[inlets_[inlet]].littoralDrift;
  if (own > 0.0) return own;
  return case_.littoralDrift > 0.0 ? case_.littoralDrift : 1.0;
}

double SystemModel::AreaRate(std::size_t inlet, double r) const {
  if (std::isnan(r)) return NaN;
  if (r == std::numeric_limits<double>::infinity()) return r;
  const double length = case_.channels[inlets_[inlet]].channel.length;
  return Drift(inlet) / length * (std::pow(1.0 + r, case_.transportExponent) - 1.0);
}

double SystemModel::Peak(const nl::ChannelResult& r) const {
  switch (criterion_) {
    case PeakCriterion::Flood: return r.peakFloodVel;
    case PeakCriterion::Ebb: return r.peakEbbVel;
    case PeakCriterion::Max: return LargerPeak(r.peakFloodVel, r.peakEbbVel);
  }
  return r.peakFloodVel;
}

SystemModel::Evaluation SystemModel::Evaluate(
    const std::vector<double>& areas, const std::vector<double>* start,
    const nl::SolverOptions* options) const {
  Evaluation e;
  const nl::Network net = NetworkAt(areas, &e.channelOf, &e.basinOf);
  e.rate.assign(inlets_.size(), NaN);
  e.result = nl::SolveNetwork(net, options ? *options : options_, start);
  e.found = Usable(e.result.info, options ? *options : options_);
  for (std::size_t k = 0; k < inlets_.size(); ++k) {
    const int j = e.channelOf[inlets_[k]];
    if (j < 0) {
      e.rate[k] = ClosedRate(k);
      continue;
    }
    const nl::ChannelResult& r = e.result.channels[static_cast<std::size_t>(j)];
    if (e.found) e.rate[k] = (Peak(r) - r.equilVel) / r.equilVel;
  }
  e.areaRate.resize(inlets_.size());
  for (std::size_t k = 0; k < inlets_.size(); ++k) e.areaRate[k] = AreaRate(k, e.rate[k]);
  return e;
}

double SystemModel::ClosedRate(std::size_t inlet) const {
  const SystemChannel& sc = case_.channels[inlets_[inlet]];
  const nl::PrismChoice p = sc.channel.prism.value_or(nl::PrismChoice{});
  // The power of uhat in A for a vanishing channel: friction's R^(2/3), or
  // none without bed friction (the losses alone: uhat tends to a constant).
  double flowExp = 0.0;
  if (sc.channel.manningN > 0.0)
    flowExp = sc.shape == ChannelShape::Similar ? 1.0 / 3.0 : 2.0 / 3.0;
  // The power of ueq in A: e - 1 with e the inverse exponent of the
  // relation, 1/m of the built-in set's exponent or of the custom one.
  const double m = IsCustomRelation(p.relationSet)
                       ? p.prismExp
                       : BuiltInRelationDecimals[p.relationSet].exponent;
  const double e = 1.0 / m;
  const double d = (e - 1.0) - flowExp;
  if (std::fabs(d) <= 1e-12) return NaN;  // the limit is the system's
  return d < 0.0 ? -1.0 : std::numeric_limits<double>::infinity();
}

bool RetryAtFullTolerance(const SystemModel::Evaluation& e,
                          const nl::SolverOptions* options) {
  return options != nullptr && !e.found && e.result.info.correction <= 1e3 * options->periodicTol;
}

}  // namespace zef::study
