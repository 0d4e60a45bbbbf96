// The model behind a study: what evaluates one inlet cross-section and one
// area sweep for a case.
//
// The study layer (runs, batches, tables, JSON, every front end) reaches a
// model only through this interface, so that another model of the inlet
// can stand beside the library's linear one without a change above it.
// A model takes a checked case (CheckCase) that it does not refuse
// (Refusals) and fills the study's result records in the case's units:
//
//   Name     the model's name, as the registry (model_registry.h) knows it
//            and every result it fills carries.
//   Section  every field of SectionResult; of its figures those the model
//            gives, the others left absent.
//   Sweep    every field of SweepResult except `equilibria` and
//            `criterion`, which the study derives from the curves
//            (RunSweep): the curves over the library's trial areas with its
//            stop rule on the flood peak, and the crossing of the flood
//            peak with the equilibrium velocity, evaluated in full. `steps`
//            counts the entries written; the crossing fields hold
//            ZEFCALC_NO_CROSSING and crossingFound is false when the curves
//            do not cross. `crossing` holds the section there in full when
//            the model evaluates it as a section.
//   AddEbbPeaks  the ebb peak of every step of a sweep it made, for the
//            criteria that need it (criterion.h), where Sweep does not
//            give it already.
//   PeakAt   the criterion's peak velocity of the model's continuous
//            answer at one area, with the case's other inputs (its fixed
//            perimeter among them), and the equilibrium velocity there: the
//            functions of area whose samples are the sweep's curves, for
//            refining an equilibrium between two trial areas
//            (refined_equilibria.h).
//   Quantities  the measurable figures of the section (quantities.h) that
//            the model gives, from its own continuous answer; by default
//            none (calibration then names the model's lack of them).
//
// A model keeps no state between calls that a caller could see: the batch
// calls one model object from several threads at once. A case that a
// model cannot solve after all throws std::invalid_argument, which every
// front end reports as bad input.
#ifndef ZEFCALC_STUDY_MODEL_H
#define ZEFCALC_STUDY_MODEL_H

#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"
#include "study/models/quantities.h"
#include "study/models/results.h"

namespace zef::study {

// The two curves of a stability diagram at one area.
struct PeakPoint {
  double peak = 0.0;      // the criterion's peak velocity
  double equilVel = 0.0;  // the area-prism relation's velocity
};

class Model {
 public:
  virtual ~Model() = default;

  virtual const char* Name() const = 0;
  virtual SectionResult Section(const CaseInputs& inputs) const = 0;
  virtual SweepResult Sweep(const CaseInputs& inputs) const = 0;
  virtual PeakPoint PeakAt(const CaseInputs& inputs, double area, Criterion criterion) const = 0;
  virtual SectionQuantities Quantities(const CaseInputs& inputs) const {
    static_cast<void>(inputs);
    return {};
  }

  // Fills result.ebbVel for the result's steps and sets hasEbbVel; false
  // when the model cannot (then ebbVel is not read). By default what Sweep
  // gave.
  virtual bool AddEbbPeaks(const CaseInputs& /*inputs*/, SweepResult& result) const {
    return result.hasEbbVel;
  }

  // The inputs of a checked case that this model does not take, each with
  // the reason (keys in camelCase); empty when it takes them all.
  virtual std::vector<CaseError> Refusals(const CaseInputs& /*inputs*/) const {
    return {};
  }

 protected:
  Model() = default;
  Model(const Model&) = default;
  Model& operator=(const Model&) = default;
};

// LinearModel - the library's model: ZefCalib and ZefCalc of the public
// header, called as any host calls them, so that every result is theirs bit
// for bit. It takes the harmonic tide only and no river flow. One object
// for the whole program.
const Model& LinearModel();

// NonlinearModel - the nonlinear inlet model (nonlinear/inlet.h): quadratic
// friction and the inertia of the channel, solved for the periodic state;
// it takes every sea tide of the case record and a river flow. One object
// for the whole program.
const Model& NonlinearModel();

}  // namespace zef::study

#endif
