// The JSON form of a system of inlets: its figures at the given areas and
// its equilibria, the same keys for every front end.
//
//   {"command": "system", "criterion": "flood", "units": {... "rate",
//    "eigenvalue"}, "law": {"transportExponent", "driftGiven"},
//    "channels": {NAME: {"kind": "inlet"|"connection", "area", "floodPeakVel",
//                        "ebbPeakVel" (and, for one release, their old names
//                        "peakFloodVel", "peakEbbVel"), "tidalPrism", "equilVel",
//                        "littoralDrift" (null where none is given),
//                        "excess" (uhat / ueq - 1), "rate" (the law's dA/dt,
//                        system.h)}},
//    "basins": {NAME: {"ampRatio", "range"}},
//    "equilibria": [{"areas": {INLET: area}, "kind": "stable"|"unstable"|"saddle",
//                    "eigenvalues": [{"re", "im"}], "residual"}],
//    "search": {"evaluations", "unconverged", "candidatesLost"}}
//
// equilVel and rate are the inlets' (null for a connection; excess and
// littoralDrift are left out for one); a closed
// inlet's area is 0. Numbers are the doubles themselves; a non-finite one
// (an eigenvalue of +infinity, a figure without a periodic state) is null.
#ifndef ZEFCALC_STUDY_SYSTEM_JSON_H
#define ZEFCALC_STUDY_SYSTEM_JSON_H

#include <nlohmann/json.hpp>

#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"

namespace zef::study {

nlohmann::ordered_json SystemJson(const SystemModel& model,
                                  const SystemModel::Evaluation& given,
                                  const SystemEquilibria& equilibria);

}  // namespace zef::study

#endif
