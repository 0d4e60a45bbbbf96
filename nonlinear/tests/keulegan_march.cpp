// Keulegan's equation marched from rest (keulegan_march.h).
#include "keulegan_march.h"

#include <algorithm>
#include <boost/numeric/odeint/stepper/runge_kutta4.hpp>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zef::nl::test {

KeuleganMarch MarchKeulegan(double K, double q) {
  constexpr double Pi = 3.141592653589793;
  constexpr int perCycle = 40000;
  const int cycles = std::max(40, static_cast<int>(8.0 / K));
  const double h = 2.0 * Pi / perCycle;
  const auto f = [K, q](double z, double& dz, double tau) {
    const double d = std::sin(tau) - z;
    dz = K * (d >= 0.0 ? std::sqrt(d) : -std::sqrt(-d)) + q;
  };
  boost::numeric::odeint::runge_kutta4<double> rk4;
  double z = 0.0;
  std::vector<double> last(perCycle + 1);
  for (int c = 0; c < cycles; ++c) {
    for (int s = 0; s < perCycle; ++s) {
      if (c == cycles - 1) last[static_cast<std::size_t>(s)] = z;
      rk4.do_step(f, z, (c * perCycle + s) * h, h);
    }
  }
  last[perCycle] = z;
  std::size_t iMax = 1;
  double lo = last[0], sum = 0.0;
  for (std::size_t i = 1; i < perCycle; ++i) {
    if (last[i] > last[iMax]) iMax = i;
    lo = std::min(lo, last[i]);
  }
  for (std::size_t i = 0; i < perCycle; ++i) sum += last[i];
  const double a = last[iMax - 1], b = last[iMax], c = last[iMax + 1];
  const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
  const double hi = b - 0.25 * (a - c) * shift;
  const double tauMax = (static_cast<double>(iMax) + shift) * h;
  return {0.5 * (hi - lo), (tauMax - 0.5 * Pi) * 180.0 / Pi, sum / perCycle};
}

}  // namespace zef::nl::test
