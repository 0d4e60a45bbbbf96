// A network of the sea, basins and channels, and its equations.
//
// Each basin is lumped: its surface (area Ab, fixed) rises and falls as one.
// Each channel is prismatic, of fixed cross-section A, wetted perimeter P
// (hydraulic radius R = A / P) and length L, and joins the sea to a basin
// (an inlet) or one basin to another (a connection). With u > 0 flowing from
// the channel's `from` end to its `to` end:
//
//   (L/g) du/dt = eta_from - eta_to - F u|u| / (2g),
//   F = lossEntry + lossExit + f L / (4R),   f = c g n^2 / R^(1/3),
//   Ab_k d eta_k/dt = sum_in A u - sum_out A u + Q_k,
//
// with gravity g and friction constant c of the unit system (model/constants:
// 9.81 m/s^2 and 8.0 in metres, 32.2 ft/s^2 and 3.6 in feet; the 3.6 is
// Manning's 1.486^2 in feet), Manning n, river inflow Q_k >= 0. An inlet's
// sea end sees factor * eta_s(t - lag), lag given in degrees of the main
// constituent; the common tide eta_s is SeaTide's. Lengths in metres or
// feet, times in seconds throughout.
//
// NetworkSystem forms every constant of these equations once, in the
// dimensionless variables the integrator works in:
//   tau = w t,   u_i = U_i v_i,   eta_k = H z_k,
// (w the main frequency, H the sea's level scale, U_i a velocity scale per
// channel: the smaller of the frictionless w H Ab / A and the frictional
// sqrt(2 g H / F)), so that every state component is of order one and one
// absolute and relative tolerance fits all of them, in either unit system:
//   dv_i/dtau = a_i (z_from - z_to) - b_i v_i |v_i|,
//     a_i = g H / (L_i w U_i),  b_i = F_i U_i / (2 L_i w),
//   dz_k/dtau = sum_i c_ki v_i + q_k,  c_ki = +-A_i U_i / (w H Ab_k),
//     q_k = Q_k / (w H Ab_k),
// where the sea end's z is factor * eta_s(tau - lag) / H. The state vector is
// (v_1 .. v_m, z_1 .. z_nb); with the variational equations it is followed
// by the n x n matrix Phi = d state(tau) / d state(tau0), row by row
// (dPhi/dtau = J Phi).
#ifndef ZEFCALC_NONLINEAR_NETWORK_H
#define ZEFCALC_NONLINEAR_NETWORK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "nonlinear/sea_tide.h"

namespace zef::nl {

// The sea as a channel end.
constexpr int Sea = -1;

// The area-prism relation of the library, for the equilibrium velocity
// (model/area_prism.h).
struct PrismChoice {
  std::int32_t relationSet = 0;  // 0..3 built in, any other: the two below
  double prismCoef = 0.0;
  double prismExp = 1.0;
};

struct Basin {
  double surfaceArea = 0.0;  // Ab [m^2 or ft^2]
  double riverFlow = 0.0;    // Q >= 0 [m^3/s or ft^3/s]
};

struct Channel {
  double area = 0.0;           // cross-section A
  double perimeter = 0.0;      // wetted perimeter; R = A / perimeter
  double length = 0.0;         // L
  double manningN = 0.0;       // n
  double lossEntry = 0.0;
  double lossExit = 0.0;
  int from = Sea;              // Sea or a basin index; u > 0 from here ...
  int to = 0;                  // ... to this basin index
  double seaFactor = 1.0;      // inlet only: amplitude factor on the tide
  double seaLagDeg = 0.0;      // inlet only: lag [degrees of the main constituent]
  // The channel's own area-prism relation for its equilibrium velocity (each
  // inlet of a system its own); when empty, the network's.
  std::optional<PrismChoice> prism;
};

struct Network {
  std::int32_t unitSystem = 1;  // 0: feet; nonzero: metres (as the library)
  PrismChoice prism;
  SeaTide sea;
  std::vector<Basin> basins;
  std::vector<Channel> channels;
};

// CheckNetwork - throws std::invalid_argument naming the channel or basin
// and the field: no basin or no channel, a non-finite or non-positive area,
// perimeter, length or surface area, a negative n, loss or river flow, a
// non-finite or non-positive sea factor, an end index out of range, a
// channel from a basin to itself or ending at the sea, a basin that no
// channel reaches from the sea, and everything CheckSeaTide refuses.
void CheckNetwork(const Network& net);

// The constants of one channel in physical units, formed once.
struct ChannelConstants {
  double hydRadius;       // R = A / P
  double frictionFactor;  // f = c g n^2 / R^(1/3)
  double lossTotal;       // F = lossEntry + lossExit + f L / (4R)
};
ChannelConstants FormChannelConstants(const Channel& ch, double g,
                                      double frictionConst);

class NetworkSystem {
 public:
  explicit NetworkSystem(const Network& net);  // CheckNetwork first

  std::size_t Channels() const { return ch_.size(); }
  std::size_t Basins() const { return basin_.size(); }
  std::size_t Size() const { return n_; }  // state size without Phi

  const SeaLevel& Tide() const { return sea_; }
  double Gravity() const { return g_; }
  double LevelScale() const { return H_; }
  double VelocityScale(std::size_t i) const { return ch_[i].U; }
  const ChannelConstants& Constants(std::size_t i) const { return ch_[i].k; }

  // The dimensionless constants of channel i's equation.
  struct ChannelTerms {
    double a;       // g H / (L w U)
    double b;       // F U / (2 L w)
    int from;       // Sea or a basin index
    int to;
    double factor;  // sea amplitude factor (inlets; 1 otherwise)
    double lag;     // sea lag, radians of the main phase (inlets; 0 otherwise)
  };
  ChannelTerms Terms(std::size_t i) const;
  // Basin k's equation: dz_k/dtau = sum over links of c v_channel + q.
  struct Link {
    std::size_t channel;
    double c;
  };
  const std::vector<Link>& Links(std::size_t k) const { return basin_[k].links; }
  double Inflow(std::size_t k) const { return basin_[k].q; }

  // The sea level at channel i's sea end, dimensionless (inlets only).
  double SeaZ(std::size_t i, double tau) const;
  double SeaZSlope(std::size_t i, double tau) const;

  // dx/dtau of the state x (first n entries read, n written). sinCos, when
  // given, holds sin(tau) and cos(tau) (an integrator's oscillator pair):
  // a tide of whole-number harmonics (SeaLevel::AllHarmonic) is then
  // evaluated without a transcendental call.
  void Rhs(const double* x, double* dxdt, double tau,
           const double* sinCos = nullptr) const;
  // One component of dx/dtau.
  double RhsComponent(const double* x, std::size_t c, double tau,
                      const double* sinCos = nullptr) const;
  // J = d f / d x (n x n, row major) and d f / d tau (n).
  void Jacobian(const double* x, double* J, double* dfdt, double tau) const;
  // The variational system: x and Phi (n + n*n entries).
  void RhsVariational(const double* x, double* dxdt, double tau,
                      const double* sinCos = nullptr) const;
  // Its Jacobian ((n + n^2)^2, row major) and d f / d tau, for an implicit
  // stepper.
  void JacobianVariational(const double* x, double* J, double* dfdt,
                           double tau) const;

  // The largest |d(dv_i/dtau)/dv_i| = 2 b_i |v_i| for velocities up to
  // vPeak[i] (dimensionless): how stiff the channels are, per radian of the
  // main constituent.
  double Stiffness(const std::vector<double>& vPeak) const;

  // Right-hand-side evaluations since construction (for the benchmarks).
  long long Evaluations() const { return evaluations_; }
  void CountEvaluation() const { ++evaluations_; }

 private:
  struct Ch {
    ChannelConstants k;
    double U;     // velocity scale
    double a;     // g H / (L w U)
    double b;     // F U / (2 L w)
    int from;     // Sea or basin index
    int to;
    double factor;
    double lag;   // radians of the main phase
    double cosLag;
    double sinLag;
  };
  double SeaZFrom(std::size_t i, double tau, const double* sinCos) const;
  struct Bs {
    std::vector<Link> links;
    double q;
  };

  SeaLevel sea_;
  double g_;
  double H_;
  std::size_t n_;
  std::vector<Ch> ch_;
  std::vector<Bs> basin_;
  mutable long long evaluations_ = 0;
};

}  // namespace zef::nl

#endif
