// Running one case: a section or a sweep of a model (the library's linear
// model unless another is given), with the sweep's equilibria.
//
// The case must have passed CheckCase, and the model's Refusals must be
// empty: no model checks its inputs.
#ifndef ZEFCALC_STUDY_RUN_H
#define ZEFCALC_STUDY_RUN_H

#include "study/case/case_inputs.h"
#include "study/models/criterion.h"
#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/models/results.h"

namespace zef::study {

// RunSection - the model's section of the case.
SectionResult RunSection(const CaseInputs& inputs,
                         const Model& model = DefaultModel());

// RunSweep - the model's sweep of the case and every equilibrium of its
// stability diagram (FindEquilibria over the criterion's curve and the
// equilibrium velocity). With the flood criterion the crossing is the
// model's (for the linear model the library's, bit for bit). With another
// the model adds its ebb peaks (Model::AddEbbPeaks; std::invalid_argument
// when it has none), the crossing is the last equilibrium of that curve,
// and the model's section at its area gives the figures and series there;
// without one, the section at the last trial area gives hydRadius and the
// velocity series (unless the flood curve has no crossing either: then the
// model's sweep gave them already). Each equilibrium is refined on the
// model's own curves (RefineEquilibria) unless `refine` is Refine::No, for
// a caller that reads only the crossing (the refinement costs about as
// much as the sweep itself for the library's model).
enum class Refine { Yes, No };
SweepResult RunSweep(const CaseInputs& inputs,
                     const Model& model = DefaultModel(),
                     Criterion criterion = Criterion::Flood, Refine refine = Refine::Yes);

// SweepByCriterion - `sweep` (a RunSweep of the case by the model) read
// again by another criterion: its curves kept, the equilibria, the crossing
// and their refinement as RunSweep would give them for `criterion`, bit for
// bit, without sweeping the areas again (a reader that compares criteria
// costs one sweep, not two).
SweepResult SweepByCriterion(const CaseInputs& inputs, const Model& model, SweepResult sweep,
                             Criterion criterion, Refine refine = Refine::Yes);

// RunSweepSummary - the figures of the sweep a batch row reports.
SweepSummary RunSweepSummary(const CaseInputs& inputs,
                             const Model& model = DefaultModel(),
                             Criterion criterion = Criterion::Flood);

// Refusals - the model's refusals of the case (Model::Refusals) joined into
// one message, or "".
std::string Refusals(const CaseInputs& inputs, const Model& model);

}  // namespace zef::study

#endif
