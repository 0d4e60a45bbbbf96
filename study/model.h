// The model behind a study: what evaluates one inlet cross-section and one
// area sweep for a case.
//
// The study layer (runs, batches, tables, JSON, every front end) reaches a
// model only through this interface, so that another model of the inlet
// can stand beside the library's linear one without a change above it.
// A model takes a checked case (CheckCase) and fills the study's result
// records in the case's units:
//
//   Section  every field of SectionResult.
//   Sweep    every field of SweepResult except `equilibria`, which the
//            study derives from the curves (RunSweep). `steps` counts the
//            entries written; the crossing fields hold ZEFCALC_NO_CROSSING
//            and crossingFound is false when the curves do not cross.
//   Quantities  the measurable figures of the section (quantities.h) that
//            the model gives, from its own continuous answer; by default
//            none (calibration then names the model's lack of them).
//
// A model keeps no state between calls that a caller could see: the batch
// calls one model object from several threads at once.
#ifndef ZEFCALC_STUDY_MODEL_H
#define ZEFCALC_STUDY_MODEL_H

#include "study/case_inputs.h"
#include "study/quantities.h"
#include "study/results.h"

namespace zef::study {

class Model {
 public:
  virtual ~Model() = default;

  virtual SectionResult Section(const CaseInputs& inputs) const = 0;
  virtual SweepResult Sweep(const CaseInputs& inputs) const = 0;
  virtual SectionQuantities Quantities(const CaseInputs& inputs) const {
    static_cast<void>(inputs);
    return {};
  }

 protected:
  Model() = default;
  Model(const Model&) = default;
  Model& operator=(const Model&) = default;
};

// LinearModel - the library's model: ZefCalib and ZefCalc of the public
// header, called as any host calls them, so that every result is theirs bit
// for bit. One object for the whole program.
const Model& LinearModel();

}  // namespace zef::study

#endif
