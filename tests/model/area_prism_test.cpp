// Area-prism relation: which coefficient each selector and relation set
// picks, what the equilibrium velocity means, and the unchecked edge cases.
#include "model/area_prism.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "model/constants.h"

namespace zef {
namespace {

TEST(SelectAreaPrism, SelectorEqualToOneAloneGivesSICoefficients) {
  // The coefficient test is selector == 1, unlike gravity's selector != 0.
  const std::int32_t selectors[] = {0, 1, 2, -1, 7, INT32_MIN};
  for (int set = 0; set < BuiltInRelationCount; ++set) {
    const PrismRelation& rel = BuiltInRelations[set];
    for (std::int32_t sel : selectors) {
      const AreaPrism got = SelectAreaPrism(sel, set, 1.0, 1.0);
      EXPECT_EQ(got.coef, sel == 1 ? rel.coefSI : rel.coefEnglish)
          << "set " << set << " selector " << sel;
      EXPECT_EQ(got.invExponent, rel.invExponent) << "set " << set;
    }
  }
}

TEST(SelectAreaPrism, OtherRelationSetsUseTheCallersRelation) {
  const std::int32_t sets[] = {4, -1, 99, INT32_MAX, INT32_MIN};
  for (std::int32_t set : sets) {
    for (std::int32_t sel : {0, 1}) {
      const AreaPrism got = SelectAreaPrism(sel, set, 1e-4, 0.9);
      EXPECT_EQ(got.coef, 1e-4) << "set " << set << " selector " << sel;
      EXPECT_EQ(got.invExponent, 1.0 / 0.9) << "set " << set;
    }
  }
  // prismExp 0: the inverse exponent is 1/0 = infinity, unreported.
  EXPECT_EQ(SelectAreaPrism(1, 4, 1e-4, 0.0).invExponent,
            std::numeric_limits<double>::infinity());
}

// A flow Q(t) = V_e A sin(2 pi t / T) through the area carries the prism in
// its half period: the integral, by Simpson's rule, against P.
TEST(EquilibriumVelocity, IsThePeakOfTheSinusoidalFlowThatCarriesThePrism) {
  const double T = 44712.0;
  for (int set = 0; set < BuiltInRelationCount; ++set) {
    for (double area : {10.0, 300.0, 5e4}) {
      const AreaPrism relation = SelectAreaPrism(1, set, 0.0, 1.0);
      const double ve = EquilibriumVelocity(area, T, relation);
      const int n = 2000;
      const double h = (T / 2.0) / n;
      double sum = 0.0;
      for (int i = 0; i <= n; ++i) {
        const double weight = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
        sum += weight * ve * area * std::sin(2.0 * 3.141592653589793 * i * h / T);
      }
      const double carried = sum * h / 3.0;
      // PiF is single-precision pi: the relation is exact to 3e-8.
      EXPECT_NEAR(carried / PrismFromArea(area, relation), 1.0, 1e-7)
          << "set " << set << " area " << area;
    }
  }
}

TEST(EquilibriumVelocity, UncheckedInputsFlowThrough) {
  const double inf = std::numeric_limits<double>::infinity();
  const AreaPrism si0 = SelectAreaPrism(1, 0, 0.0, 0.0);
  // An infinite inverse exponent: the prism is infinite or zero.
  const AreaPrism zeroExp = SelectAreaPrism(1, 4, 1e-4, 0.0);
  EXPECT_EQ(PrismFromArea(300.0, zeroExp), inf);
  EXPECT_EQ(PrismFromArea(1e-5, zeroExp), 0.0);
  // A negative area gives the power of a negative base: NaN.
  EXPECT_TRUE(std::isnan(PrismFromArea(-300.0, si0)));
  // A zero area: prism 0, equilibrium velocity 0/0.
  EXPECT_EQ(PrismFromArea(0.0, si0), 0.0);
  EXPECT_TRUE(std::isnan(EquilibriumVelocity(0.0, 44712.0, si0)));
  // A zero period divides by zero.
  EXPECT_EQ(EquilibriumVelocity(300.0, 0.0, si0), inf);
}

}  // namespace
}  // namespace zef
