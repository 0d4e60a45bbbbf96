#include "model/area_prism.h"

#include <cmath>

#include "model/constants.h"

namespace zef {

double PrismFromArea(const double& area, const std::int32_t& unitSystem,
                     const std::int32_t& relationSet, const double& prismCoef,
                     const double& prismExp) {
  double quotient;
  double invExponent;
  if (relationSet >= 0 && relationSet < BuiltInRelationCount) {
    const PrismRelation& rel = BuiltInRelations[relationSet];
    quotient = area / (unitSystem == 1 ? rel.coefSI : rel.coefEnglish);
    invExponent = rel.invExponent;
  } else {
    quotient = area / prismCoef;
    invExponent = 1.0 / prismExp;
  }
  return std::pow(quotient, invExponent);
}

double EquilibriumVelocity(const double& area, const double& period,
                           const std::int32_t& unitSystem,
                           const std::int32_t& relationSet,
                           const double& prismCoef, const double& prismExp) {
  const double prism =
      PrismFromArea(area, unitSystem, relationSet, prismCoef, prismExp);
  return (prism * PiF) / (area * period);
}

}  // namespace zef
