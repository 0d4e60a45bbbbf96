// The sweep of a model that has none of its own: its peaks at the
// library's trial areas (model/sweep_rule.h, through
// study/case/model_numbers.h: factor SweepStart, + SweepStep, ..., area =
// factor * areaScale) with the library's stop rule on the flood peak.
#ifndef ZEFCALC_STUDY_MODELS_TRIAL_SWEEP_H
#define ZEFCALC_STUDY_MODELS_TRIAL_SWEEP_H

#include "study/models/model.h"

namespace zef::study {

// TrialSweep - the curves of `model` from Model::PeaksAt: the trial areas,
// flood and ebb peaks (hasEbbVel), equilibrium velocities and their
// convergence, named after the model; no crossing (RunSweep evaluates it).
// An instant model's areas are taken one by one until the stop; an
// iterative model's a batch at a time over the study's thread pool (one at
// a time inside a pool that already holds the cores), each area on its own
// so that the bits are the same for any number of threads, at most a batch
// less one solved past the stop.
SweepResult TrialSweep(const CaseInputs& inputs, const Model& model);

}  // namespace zef::study

#endif
