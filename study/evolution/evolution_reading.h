// The reading of the sweep an evolution runs on (study/runs/reading.h).
//
// An evolution follows the law between the equilibria of the case's sweep
// (EvolutionPlan::sweep): where that sweep's samples cannot show the
// curves, its equilibria are no ground for a history, and the evolution is
// refused with the reading's verdict, which says why and where to sweep
// again. Its warnings (the library's conventions by the criterion, a
// perimeter too short for the trial areas) and notes are the reading's,
// for a front end to show as it shows a sweep's.
#ifndef ZEFCALC_STUDY_EVOLUTION_READING_H
#define ZEFCALC_STUDY_EVOLUTION_READING_H

#include <string>

#include "study/evolution/evolution_case.h"
#include "study/evolution/history.h"
#include "study/models/convention_warnings.h"
#include "study/models/model.h"
#include "study/runs/reading.h"

namespace zef::study {

// EvolutionReading - ReadResult of the plan's sweep of the case by `model`
// (the one that planned it), in the front end's spelling.
Reading EvolutionReading(const EvolutionCase& c, const EvolutionPlan& plan, const Model& model,
                         ModelSpelling spelling);

// CannotEvolve - for an unresolved reading, "the sweep of the case cannot
// carry an evolution: " and its verdict; "" for a resolved one.
std::string CannotEvolve(const Reading& reading);

}  // namespace zef::study

#endif
