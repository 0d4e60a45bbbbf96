/*
 * Picks the coefficient and inverse exponent of a call's area-prism relation.
 */
#include "model/area_prism.h"

namespace zef {

AreaPrism SelectAreaPrism(std::int32_t unitSystem, std::int32_t relationSet,
                          double prismCoef, double prismExp) {
  // The range test keeps the table index valid; -1 or 4 falls through to the caller's pair.
  if (relationSet >= 0 && relationSet < BuiltInRelationCount) {
    const PrismRelation& rel = BuiltInRelations[relationSet];
    return {unitSystem == 1 ? rel.coefSI : rel.coefEnglish, rel.invExponent};
  }
  return {prismCoef, 1.0 / prismExp};
}

}  // namespace zef
