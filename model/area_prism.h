// The area-prism relation A = c * P^m, inverted, and the equilibrium velocity.
#ifndef ZEFCALC_MODEL_AREA_PRISM_H
#define ZEFCALC_MODEL_AREA_PRISM_H

#include <cstdint>

namespace zef {

// PrismFromArea - tidal prism P = (area / c)^e of the area-prism relation.
// Given: inlet area; the unit selector (c is the SI coefficient only when it
// equals 1); the relation set 0..3 for a built-in relation, any other value
// for the caller's prismCoef (c) and prismExp (m, so e = 1.0 / m in double).
// Returns: P. Nothing is checked: a zero or negative area, coefficient or
// exponent gives what division and pow give (infinity, NaN).
double PrismFromArea(const double& area, const std::int32_t& unitSystem,
                     const std::int32_t& relationSet, const double& prismCoef,
                     const double& prismExp);

// EquilibriumVelocity - V_e = (P * PiF) / (area * period), P from
// PrismFromArea: the peak of a sinusoidal flow through the area that carries
// the prism in half a period. period is in seconds.
double EquilibriumVelocity(const double& area, const double& period,
                           const std::int32_t& unitSystem,
                           const std::int32_t& relationSet,
                           const double& prismCoef, const double& prismExp);

}  // namespace zef

#endif
