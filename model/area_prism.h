// The area-prism relation of a tidal inlet, and the equilibrium velocity it
// assigns to an inlet area.
//
// An inlet in equilibrium with its tide has a cross-sectional area A tied to
// its tidal prism P (the volume that flows in on the flood) by A = c P^m. The
// model uses the relation inverted, P = (A / c)^e with e = 1/m, and turns the
// prism into the peak velocity of a sinusoidal flow through A that carries P
// in half a period T: V_e = pi P / (A T). The built-in coefficients and
// exponents, and where they come from, are in constants.h.
// Units: A in m^2 (ft^2), P in m^3 (ft^3), T in s, V_e in m/s (ft/s).
// Accuracy: a few ulps of arithmetic (two quotients, a pow, two products),
// with PiF, pi in single precision, 3e-8 high; the relations themselves are
// fits to measured inlets, good to the scatter of those.
#ifndef ZEFCALC_MODEL_AREA_PRISM_H
#define ZEFCALC_MODEL_AREA_PRISM_H

#include <cstdint>

#include "model/constants.h"
#include "model/libm.h"

namespace zef {

// The relation of one call: P = (A / coef)^invExponent.
struct AreaPrism {
  double coef;         // c, m^(2 - 3m) or ft^(2 - 3m)
  double invExponent;  // e = 1/m
};

// SelectAreaPrism - the relation a call uses.
// Given: the unit selector; the relation set, 0..3 for a built-in relation
// (its SI coefficient only when the selector equals 1, its English one for
// every other selector), any other value for the caller's prismCoef (c) and
// prismExp (m, so e = 1.0 / m in double).
// Returns: c and e. Nothing is checked: a zero exponent gives e = infinity.
AreaPrism SelectAreaPrism(std::int32_t unitSystem, std::int32_t relationSet,
                          double prismCoef, double prismExp);

// PrismFromArea - the tidal prism P = (area / c)^e. A zero or negative area,
// or a zero coefficient, gives what division and pow give (infinity, NaN).
template <typename Math = Libm>
double PrismFromArea(double area, const AreaPrism& relation) {
  return Math::Pow(area / relation.coef, relation.invExponent);
}

// EquilibriumVelocity - V_e = (P * PiF) / (area * period), P from
// PrismFromArea; period in seconds. A zero area or period divides by zero.
template <typename Math = Libm>
double EquilibriumVelocity(double area, double period, const AreaPrism& relation) {
  const double prism = PrismFromArea<Math>(area, relation);
  return (prism * PiF) / (area * period);
}

}  // namespace zef

#endif
