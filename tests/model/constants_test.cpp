// The model's constants are the single-precision values of their decimal
// forms, widened to double; the derived ones are formed in double.
#include "model/constants.h"

#include <cmath>

#include <gtest/gtest.h>

namespace zef {
namespace {

struct Listed {
  const char* name;
  double value;     // as the code holds it
  float single;     // the literal in single precision
  double decimal;   // the exact double as listed, in decimal
};

TEST(Constants, AreSinglePrecisionLiteralsWidened) {
  const Listed table[] = {
      {"TwoPi", TwoPi, 6.2831853f, 6.2831854820251465},
      {"PiF", PiF, 3.14159265f, 3.1415927410125732},
      {"OneThird", OneThird, 1.0f / 3.0f, 0.3333333432674408},
      {"SweepStart", SweepStart, 0.001f, 0.0010000000474974513},
      {"SweepStep", SweepStep, 0.1f, 0.10000000149011612},
      {"GravitySI", GravitySI, 9.81f, 9.8100004196167},
      {"GravityEnglish", GravityEnglish, 32.2f, 32.20000076293945},
      {"SweepFrictionEnglish", SweepFrictionEnglish, 3.6f, 3.5999999046325684},
      {"StopVelocitySI", StopVelocitySI, 0.33f, 0.33000001311302185},
  };
  for (const Listed& c : table) {
    EXPECT_EQ(c.value, static_cast<double>(c.single)) << c.name;
    EXPECT_EQ(c.value, c.decimal) << c.name;
  }
}

TEST(Constants, DerivedInDouble) {
  EXPECT_EQ(ThreePi, 3.0 * PiF);
  EXPECT_EQ(ThreePi, 9.42477822303772);
  EXPECT_EQ(Lag2Offset, PiF * 184.0 / 180.0);
  EXPECT_EQ(Lag2Offset, 3.2114059130350747);
  EXPECT_EQ(SecondsPerDay, 86400.0);
  EXPECT_EQ(SweepLimit, 20.0);
  EXPECT_EQ(NoCrossing, -9999.0);
  EXPECT_EQ(SeriesLength, 97);
  EXPECT_EQ(MaxSweepSteps, 200);
}

TEST(Constants, BuiltInRelations) {
  // c (SI), c (English), e = float(1 / float(m)) for the four relation sets.
  const float m[BuiltInRelationCount] = {1.05f, 0.84f, 0.91f, 0.86f};
  const float cSI[BuiltInRelationCount] = {3.039e-5f, 9.311e-4f, 2.833e-4f, 7.489e-4f};
  const float cEn[BuiltInRelationCount] = {7.75e-6f, 5.02e-4f, 1.19e-4f, 3.76e-4f};
  const double listedE[BuiltInRelationCount] = {
      0.9523810148239136, 1.1904761791229248, 1.0989010334014893, 1.1627906560897827};
  const double listedSI[BuiltInRelationCount] = {
      3.0389999665203504e-05, 0.0009310999885201454, 0.00028330000350251794,
      0.0007488999981433153};
  const double listedEn[BuiltInRelationCount] = {
      7.749999895168003e-06, 0.0005019999807700515, 0.00011899999663000926,
      0.0003760000108741224};
  for (int i = 0; i < BuiltInRelationCount; ++i) {
    const PrismRelation& rel = BuiltInRelations[i];
    EXPECT_EQ(rel.invExponent, static_cast<double>(1.0f / m[i])) << i;
    EXPECT_EQ(rel.invExponent, listedE[i]) << i;
    EXPECT_EQ(rel.coefSI, static_cast<double>(cSI[i])) << i;
    EXPECT_EQ(rel.coefSI, listedSI[i]) << i;
    EXPECT_EQ(rel.coefEnglish, static_cast<double>(cEn[i])) << i;
    EXPECT_EQ(rel.coefEnglish, listedEn[i]) << i;
  }
  // Not the double quotient.
  EXPECT_NE(BuiltInRelations[0].invExponent, 1.0 / 1.05);
}

// The SI and English coefficients of a set describe one relation: with
// A = c P^m in both systems, c_SI = c_ft * 0.3048^(2 - 3m). The published
// coefficients have four significant digits.
TEST(Constants, BuiltInRelationsAgreeBetweenTheUnitSystems) {
  const double m[BuiltInRelationCount] = {1.05, 0.84, 0.91, 0.86};
  for (int i = 0; i < BuiltInRelationCount; ++i) {
    const PrismRelation& rel = BuiltInRelations[i];
    const double converted = rel.coefEnglish * std::pow(0.3048, 2.0 - 3.0 * m[i]);
    EXPECT_NEAR(converted / rel.coefSI, 1.0, 1e-3) << "set " << i;
  }
}

// 3.6, the English friction constant of the sweep, is 8 / 1.486^2 to the two
// digits given: Manning's formula in feet carries the factor 1.486 =
// (1 / 0.3048)^(1/3).
TEST(Constants, EnglishSweepFrictionIsManningsInFeet) {
  const double manningFeet = std::cbrt(1.0 / 0.3048);
  EXPECT_NEAR(manningFeet, 1.486, 5e-4);
  EXPECT_NEAR(SweepFrictionSI / (manningFeet * manningFeet), SweepFrictionEnglish, 0.05);
}

TEST(UnitConstants, NonzeroSelectorMeansSI) {
  struct Case {
    std::int32_t selector;
    UnitValues want;
  } const cases[] = {
      {0, {GravityEnglish, SweepFrictionEnglish, 1.0}},
      {1, {GravitySI, 8.0, StopVelocitySI}},
      {2, {GravitySI, 8.0, StopVelocitySI}},
      {-1, {GravitySI, 8.0, StopVelocitySI}},
      {INT32_MIN, {GravitySI, 8.0, StopVelocitySI}},
  };
  for (const Case& c : cases) {
    const UnitValues u = UnitConstants(c.selector);
    EXPECT_EQ(u.g, c.want.g) << c.selector;
    EXPECT_EQ(u.frictionConst, c.want.frictionConst) << c.selector;
    EXPECT_EQ(u.stopVelocity, c.want.stopVelocity) << c.selector;
  }
}

}  // namespace
}  // namespace zef
