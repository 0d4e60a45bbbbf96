/*
 * Writes the model's sweep factors, step limit and stop velocities out as text, taking each number
 * from the model so that messages and help change with it.
 */
#include "study/case/model_numbers.h"

#include <cstdio>

#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

// Three significant digits with trailing zeros dropped: 0.5 stays "0.5", 1.2345 becomes "1.23".
std::string ThreeDigits(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

}  // namespace

std::string SweepFactorsText() {
  return ThreeDigits(SweepFactor(1)) + ", " + ThreeDigits(SweepFactor(2)) + ", " +
         ThreeDigits(SweepFactor(3));
}

std::string StopVelocitiesText() {
  return FormatForReading(StopVelocity(SIUnits)) + " " + VelocityUnit(SIUnits) + " in SI, " +
         FormatForReading(StopVelocity(EnglishUnits)) + " " + VelocityUnit(EnglishUnits) +
         " in English units";
}

std::string MaxSweepStepsText() { return std::to_string(MaxSweepSteps); }

std::string LastSweepFactorText() { return ThreeDigits(LastSweepFactor); }

}  // namespace zef::study
