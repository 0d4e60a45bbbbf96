// Area-prism relation: which coefficient each selector and relation set
// picks, the order of the arithmetic, and the unchecked edge cases.
#include "model/area_prism.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "model/constants.h"

namespace zef {
namespace {

TEST(PrismFromArea, TypicalSIValue) {
  const double area = 100.0;
  const double prism = PrismFromArea(area, 1, 0, 0.0, 0.0);
  EXPECT_EQ(prism, std::pow(100.0 / 3.0389999665203504e-05, 0.9523810148239136));
  const double ve = EquilibriumVelocity(area, 44712.0, 1, 0, 0.0, 0.0);
  EXPECT_EQ(ve, prism * 3.1415927410125732 / (100.0 * 44712.0));
}

TEST(PrismFromArea, SelectorEqualToOneAloneGivesSICoefficients) {
  // The coefficient test is selector == 1, unlike gravity's selector != 0.
  const double area = 300.0;
  const std::int32_t selectors[] = {0, 1, 2, -1, 7};
  for (int set = 0; set < BuiltInRelationCount; ++set) {
    const PrismRelation& rel = BuiltInRelations[set];
    for (std::int32_t sel : selectors) {
      const double c = sel == 1 ? rel.coefSI : rel.coefEnglish;
      EXPECT_EQ(PrismFromArea(area, sel, set, 1.0, 1.0),
                std::pow(area / c, rel.invExponent))
          << "set " << set << " selector " << sel;
    }
  }
  EXPECT_EQ(PrismFromArea(area, 2, 0, 0.0, 0.0),
            std::pow(area / 7.749999895168003e-06, 0.9523810148239136));
}

TEST(PrismFromArea, OtherRelationSetsUseTheCallersRelation) {
  const double area = 300.0;
  const double coef = 1e-4;
  const double expo = 0.9;
  const std::int32_t sets[] = {4, -1, 99, INT32_MAX, INT32_MIN};
  for (std::int32_t set : sets) {
    for (std::int32_t sel : {0, 1}) {
      EXPECT_EQ(PrismFromArea(area, sel, set, coef, expo),
                std::pow(area / coef, 1.0 / expo))
          << "set " << set << " selector " << sel;
    }
  }
}

TEST(PrismFromArea, UncheckedInputsFlowThrough) {
  const double inf = std::numeric_limits<double>::infinity();
  // prismExp 0: the inverse exponent is 1/0 = infinity.
  EXPECT_EQ(PrismFromArea(300.0, 1, 4, 1e-4, 0.0), inf);
  EXPECT_EQ(PrismFromArea(1e-5, 1, 4, 1e-4, 0.0), 0.0);
  // A negative area gives the power of a negative base: NaN.
  EXPECT_TRUE(std::isnan(PrismFromArea(-300.0, 1, 0, 0.0, 0.0)));
  // A zero area: prism 0, equilibrium velocity 0/0.
  EXPECT_EQ(PrismFromArea(0.0, 1, 0, 0.0, 0.0), 0.0);
  EXPECT_TRUE(std::isnan(EquilibriumVelocity(0.0, 44712.0, 1, 0, 0.0, 0.0)));
  // A zero period divides by zero.
  EXPECT_EQ(EquilibriumVelocity(300.0, 0.0, 1, 0, 0.0, 0.0), inf);
}

TEST(EquilibriumVelocity, CustomRelationOfTheSingleSection) {
  const double want = std::pow(300.0 / 1e-4, 1.0 / 0.9) * 3.1415927410125732 /
                      (300.0 * 44712.0);
  EXPECT_EQ(EquilibriumVelocity(300.0, 44712.0, 1, 5, 1e-4, 0.9), want);
}

}  // namespace
}  // namespace zef
