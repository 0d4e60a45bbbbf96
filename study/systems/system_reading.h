// The reading of a system of one inlet: where an inlet opened at each area
// of its search range goes, as the reading of a sweep says it
// (study/runs/reading.h).
//
// A system of one inlet into one basin is the single inlet: its open
// equilibria are the roots of uhat/ueq - 1 along the inlet's area (found by
// the search to its tolerance, system_equilibria.h), and between two of
// them the sign of the rate is fixed, so the ranges of starting area and
// their fates are ReadEquilibria's of those roots, over the search range
// (areaMin to areaMax) for the swept one. Without an open equilibrium the
// closed state says which: stable, every inlet closes; else it grows. The
// roots are found by the search's own solves, not placed between samples,
// so no caveat of the samples applies; the search's own shortcomings (roots
// beyond the range, solves without a periodic state) are the command's
// warnings already. Systems of more inlets have no such reading: their
// equilibria and eigenvalues are the answer.
#ifndef ZEFCALC_STUDY_SYSTEM_READING_H
#define ZEFCALC_STUDY_SYSTEM_READING_H

#include <optional>

#include "study/runs/reading.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"

namespace zef::study {

// ReadOneInlet - the reading of a system of one inlet (resolved, its ranges
// and verdict, its warnings SystemPerimeterWarnings'); nullopt for a system
// of more inlets.
std::optional<Reading> ReadOneInlet(const SystemModel& model,
                                    const SystemEquilibria& equilibria);

}  // namespace zef::study

#endif
