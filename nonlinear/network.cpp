/*
 * Validates a network, reduces it to dimensionless coefficients and evaluates its equations and
 * their derivatives. CheckNetwork has to pass before a NetworkSystem is built, because the
 * constructor divides by areas and lengths and indexes basins without testing them. The
 * constructor fills one record per channel and a signed link list per basin. The right-hand side,
 * the Jacobian and the variational forms read these same coefficients, so a change to an equation
 * must be carried through its derivatives too.
 */
#include "nonlinear/network.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "model/constants.h"
#include "model/units.h"

namespace zef::nl {

namespace {


// Infinity passes v > 0, so the finite test is what stops it; NaN fails both.
bool PositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }
bool NonNegativeFinite(double v) { return std::isfinite(v) && v >= 0.0; }

void Require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

}  // namespace

void CheckNetwork(const Network& net) {
  CheckSeaTide(net.sea);
  Require(!net.basins.empty(), "network: at least one basin is needed");
  Require(!net.channels.empty(), "network: at least one channel is needed");
  const int nb = static_cast<int>(net.basins.size());
  for (std::size_t k = 0; k < net.basins.size(); ++k) {
    const std::string name = "basin " + std::to_string(k + 1) + ": ";
    Require(PositiveFinite(net.basins[k].surfaceArea), name + "surfaceArea must be positive");
    Require(NonNegativeFinite(net.basins[k].riverFlow), name + "riverFlow must be 0 or more");
  }
  for (std::size_t i = 0; i < net.channels.size(); ++i) {
    const Channel& c = net.channels[i];
    const std::string name = "channel " + std::to_string(i + 1) + ": ";
    Require(PositiveFinite(c.area), name + "area must be positive");
    Require(PositiveFinite(c.perimeter), name + "perimeter must be positive");
    Require(PositiveFinite(c.length), name + "length must be positive");
    Require(NonNegativeFinite(c.manningN), name + "manningN must be 0 or more");
    Require(NonNegativeFinite(c.lossEntry), name + "lossEntry must be 0 or more");
    Require(NonNegativeFinite(c.lossExit), name + "lossExit must be 0 or more");
    Require(c.from == Sea || (c.from >= 0 && c.from < nb), name + "from is no basin and not the sea");
    Require(c.to >= 0 && c.to < nb, name + "to must be a basin");
    Require(c.from != c.to, name + "joins a basin to itself");
    Require(PositiveFinite(c.seaFactor), name + "seaFactor must be positive");
    Require(std::isfinite(c.seaLagDeg), name + "seaLagDeg must be a finite number");
  }
  // Every basin must be reached from the sea, or its level would drift.
  std::vector<char> reached(net.basins.size(), 0);
  // Passes repeat because a channel may be listed before the one that wets its end: with basin 0
  // to 1 listed ahead of sea to 0, the first pass reaches 0, the second reaches 1, and the third
  // adds nothing and ends the loop.
  bool grew = true;
  while (grew) {
    grew = false;
    for (const Channel& c : net.channels) {
      const bool fromWet = c.from == Sea || reached[static_cast<std::size_t>(c.from)] != 0;
      const bool toWet = reached[static_cast<std::size_t>(c.to)] != 0;
      if (fromWet && !toWet) {
        reached[static_cast<std::size_t>(c.to)] = 1;
        grew = true;
      } else if (toWet && c.from != Sea && reached[static_cast<std::size_t>(c.from)] == 0) {
        // A connection also spreads from its `to` end back to its `from` end, since water can flow
        // through it either way.
        reached[static_cast<std::size_t>(c.from)] = 1;
        grew = true;
      }
    }
  }
  for (std::size_t k = 0; k < reached.size(); ++k) {
    Require(reached[k] != 0, "basin " + std::to_string(k + 1) + ": no channel joins it to the sea");
  }
}

ChannelConstants FormChannelConstants(const Channel& ch, double g,
                                      double frictionConst) {
  ChannelConstants k{};
  k.hydRadius = ch.area / ch.perimeter;
  k.frictionFactor =
      frictionConst * g * ch.manningN * ch.manningN / std::cbrt(k.hydRadius);
  k.lossTotal = ch.lossEntry + ch.lossExit +
                k.frictionFactor * ch.length / (4.0 * k.hydRadius);
  return k;
}

NetworkSystem::NetworkSystem(const Network& net)
    : sea_(net.sea), n_(net.channels.size() + net.basins.size()) {
  const UnitValues units = UnitConstants(net.unitSystem);
  g_ = units.g;
  H_ = sea_.LevelScale();
  const double w = sea_.Omega();
  basin_.resize(net.basins.size());
  for (std::size_t k = 0; k < net.basins.size(); ++k) {
    basin_[k].q = net.basins[k].riverFlow / (w * H_ * net.basins[k].surfaceArea);
  }
  ch_.resize(net.channels.size());
  for (std::size_t i = 0; i < net.channels.size(); ++i) {
    const Channel& c = net.channels[i];
    Ch& d = ch_[i];
    d.k = FormChannelConstants(c, g_, units.frictionConst);
    double Ab = net.basins[static_cast<std::size_t>(c.to)].surfaceArea;
    if (c.from != Sea) {
      // The smaller of the two basins gives the lower frictionless velocity.
      Ab = std::min(Ab, net.basins[static_cast<std::size_t>(c.from)].surfaceArea);
    }
    const double frictionless = w * H_ * Ab / c.area;
    // Without losses the quotient is infinite, so the minimum below picks the frictionless scale
    // and b becomes 0.
    const double frictional = std::sqrt(2.0 * g_ * H_ / d.k.lossTotal);
    d.U = std::min(frictionless, frictional);
    d.a = g_ * H_ / (c.length * w * d.U);
    d.b = d.k.lossTotal * d.U / (2.0 * c.length * w);
    d.from = c.from;
    d.to = c.to;
    // A connection's own seaFactor and seaLagDeg are ignored; it gets 1 and 0.
    d.factor = c.from == Sea ? c.seaFactor : 1.0;
    d.lag = c.from == Sea ? c.seaLagDeg * (Pi / 180.0) : 0.0;
    // Both ends use this one scale with opposite signs, each over its own surface area, so the
    // volume leaving one basin equals the volume entering the other.
    const double scale = c.area * d.U / (w * H_);
    basin_[static_cast<std::size_t>(c.to)].links.push_back(
        {i, scale / net.basins[static_cast<std::size_t>(c.to)].surfaceArea});
    if (c.from != Sea) {
      basin_[static_cast<std::size_t>(c.from)].links.push_back(
          {i, -scale / net.basins[static_cast<std::size_t>(c.from)].surfaceArea});
    }
  }
}

NetworkSystem::ChannelTerms NetworkSystem::Terms(std::size_t i) const {
  const Ch& d = ch_[i];
  return {d.a, d.b, d.from, d.to, d.factor, d.lag};
}

double NetworkSystem::SeaZ(std::size_t i, double tau) const {
  const Ch& d = ch_[i];
  // Subtracting the lag delays the tide: with a lag of pi/2, the channel has at tau = pi/2 the
  // sea's level of phase 0, times its factor.
  return d.factor * sea_.Level(tau - d.lag) / H_;
}

double NetworkSystem::SeaZSlope(std::size_t i, double tau) const {
  const Ch& d = ch_[i];
  return d.factor * sea_.Slope(tau - d.lag) / H_;
}

// An index c below the channel count selects a velocity equation; from there on, c minus that
// count is the basin index.
double NetworkSystem::RhsComponent(const double* x, std::size_t c,
                                   double tau) const {
  const std::size_t m = ch_.size();
  if (c < m) {
    const Ch& d = ch_[c];
    const double zFrom = d.from == Sea ? SeaZ(c, tau) : x[m + static_cast<std::size_t>(d.from)];
    const double zTo = x[m + static_cast<std::size_t>(d.to)];
    const double v = x[c];
    // v|v| keeps the sign of v, so friction opposes the flow in both directions: v = -0.5 adds
    // 0.25 b.
    return d.a * (zFrom - zTo) - d.b * v * std::fabs(v);
  }
  const Bs& b = basin_[c - m];
  double s = b.q;
  for (const Link& l : b.links) s += l.c * x[l.channel];
  return s;
}

void NetworkSystem::Rhs(const double* x, double* dxdt, double tau) const {
  // dxdt must not overlap x, because later components still read the old velocities and levels.
  for (std::size_t c = 0; c < n_; ++c) dxdt[c] = RhsComponent(x, c, tau);
}

void NetworkSystem::Jacobian(const double* x, double* J, double* dfdt,
                             double tau) const {
  const std::size_t m = ch_.size();
  std::fill(J, J + n_ * n_, 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    const Ch& d = ch_[i];
    double* row = J + i * n_;
    // The slope of v|v| is 2|v| in either direction: v = -0.5 gives -b. It vanishes at slack
    // water.
    row[i] = -2.0 * d.b * std::fabs(x[i]);
    if (d.from != Sea) row[m + static_cast<std::size_t>(d.from)] += d.a;
    row[m + static_cast<std::size_t>(d.to)] -= d.a;
    // Only the sea's level depends on tau explicitly. River inflow is constant, hence the zeros
    // for the basins below.
    dfdt[i] = d.from == Sea ? d.a * SeaZSlope(i, tau) : 0.0;
  }
  for (std::size_t k = 0; k < basin_.size(); ++k) {
    double* row = J + (m + k) * n_;
    for (const Link& l : basin_[k].links) row[l.channel] += l.c;
    dfdt[m + k] = 0.0;
  }
}

// Phi_rc sits at index n + r n + c, in x and dxdt alike. A channel's row of J has at most three
// nonzero entries, so its row of the product combines at most three rows of Phi, with no full
// matrix product.
void NetworkSystem::RhsVariational(const double* x, double* dxdt,
                                   double tau) const {
  const std::size_t m = ch_.size();
  Rhs(x, dxdt, tau);
  const double* Phi = x + n_;
  double* dPhi = dxdt + n_;
  // (J Phi), row by row, from the sparse rows of J.
  for (std::size_t i = 0; i < m; ++i) {
    const Ch& d = ch_[i];
    const double jii = -2.0 * d.b * std::fabs(x[i]);
    const double* pi = Phi + i * n_;
    const double* pTo = Phi + (m + static_cast<std::size_t>(d.to)) * n_;
    double* out = dPhi + i * n_;
    // The sea's level is not part of the state, so an inlet has no `from` row of Phi to add.
    if (d.from == Sea) {
      for (std::size_t c = 0; c < n_; ++c) out[c] = jii * pi[c] - d.a * pTo[c];
    } else {
      const double* pFrom = Phi + (m + static_cast<std::size_t>(d.from)) * n_;
      for (std::size_t c = 0; c < n_; ++c) {
        out[c] = jii * pi[c] + d.a * (pFrom[c] - pTo[c]);
      }
    }
  }
  for (std::size_t k = 0; k < basin_.size(); ++k) {
    double* out = dPhi + (m + k) * n_;
    std::fill(out, out + n_, 0.0);
    for (const Link& l : basin_[k].links) {
      const double* p = Phi + l.channel * n_;
      for (std::size_t c = 0; c < n_; ++c) out[c] += l.c * p[c];
    }
  }
}

void NetworkSystem::JacobianVariational(const double* x, double* J,
                                        double* dfdt, double tau) const {
  const std::size_t m = ch_.size();
  // For one inlet and one basin n = 2 and N = 6: J then needs 36 entries, and Phi_10 is state
  // entry 4.
  const std::size_t N = n_ + n_ * n_;
  std::fill(J, J + N * N, 0.0);
  // The top-left block is J itself; dfdt of Phi is 0.
  std::vector<double> Jx(n_ * n_);
  Jacobian(x, Jx.data(), dfdt, tau);
  std::fill(dfdt + n_, dfdt + N, 0.0);
  for (std::size_t r = 0; r < n_; ++r) {
    for (std::size_t s = 0; s < n_; ++s) J[r * N + s] = Jx[r * n_ + s];
  }
  // d(J Phi)_{rc} / d Phi_{sc} = J_rs.
  for (std::size_t r = 0; r < n_; ++r) {
    for (std::size_t s = 0; s < n_; ++s) {
      const double jrs = Jx[r * n_ + s];
      if (jrs == 0.0) continue;
      // The columns of Phi do not mix, so each J_rs is repeated once per column c, linking entries
      // of the same column only.
      for (std::size_t c = 0; c < n_; ++c) {
        J[(n_ + r * n_ + c) * N + (n_ + s * n_ + c)] = jrs;
      }
    }
  }
  // Only J_ii of a channel depends on the state: d J_ii / d v_i =
  // -2 b_i sign(v_i), so d(J Phi)_{ic} / d v_i = -2 b_i sign(v_i) Phi_ic.
  for (std::size_t i = 0; i < m; ++i) {
    // |v| has no derivative at 0; taking the sign as 0 there leaves these entries zero.
    const double s = x[i] > 0.0 ? 1.0 : (x[i] < 0.0 ? -1.0 : 0.0);
    const double dj = -2.0 * ch_[i].b * s;
    for (std::size_t c = 0; c < n_; ++c) {
      J[(n_ + i * n_ + c) * N + i] = dj * x[n_ + i * n_ + c];
    }
  }
}

double NetworkSystem::Stiffness(const std::vector<double>& vPeak) const {
  double s = 0.0;
  for (std::size_t i = 0; i < ch_.size(); ++i) {
    // vPeak needs an entry per channel, as LinearGuess::PeakVelocity gives. With b = 3, v = 0.5
    // and b = 1, v = 2 the rates are 3 and 4, and 4 is returned.
    s = std::max(s, 2.0 * ch_[i].b * std::fabs(vPeak[i]));
  }
  return s;
}

}  // namespace zef::nl
