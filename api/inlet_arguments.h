// The inlet inputs of both entry points, read from the caller's cells.
#ifndef ZEFCALC_API_INLET_ARGUMENTS_H
#define ZEFCALC_API_INLET_ARGUMENTS_H

#include <cstdint>

#include "model/inlet_case.h"

namespace zef {

// ReadInletCase - every input cell but the area (or area scale), read once
// at the start of a call, and the case formed from them.
inline InletCase ReadInletCase(const double* tideAmp, const double* tideAmp2,
                               const double* bayArea, const double* lossEntry,
                               const double* lossExit,
                               const double* channelLength,
                               const double* manningN, const double* perimeter,
                               const double* period,
                               const std::int32_t* unitSystem,
                               const std::int32_t* relationSet,
                               const double* prismCoef,
                               const double* prismExp) {
  return MakeInletCase({*tideAmp, *tideAmp2, *bayArea, *lossEntry, *lossExit,
                        *channelLength, *manningN, *perimeter, *period,
                        *unitSystem, *relationSet, *prismCoef, *prismExp});
}

}  // namespace zef

#endif
