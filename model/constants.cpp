/*
 * Maps the unit selector to its constants; any nonzero value, even a negative one, means SI.
 */
#include "model/constants.h"

namespace zef {

UnitValues UnitConstants(std::int32_t unitSystem) {
  if (unitSystem != 0) {
    return {GravitySI, SweepFrictionSI, StopVelocitySI};
  }
  return {GravityEnglish, SweepFrictionEnglish, StopVelocityEnglish};
}

}  // namespace zef
