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
//   Description  one line on what the model is, for help texts and the
//            page's note (no trailing full stop).
//   Linearised  whether its friction is linearised (its frictionless
//            answer is then 0/0 rather than infinite).
//   Cost     Instant for a model whose sweep takes about a millisecond (a
//            closed form per area), Iterative for one that integrates to
//            a periodic state per area (a front end runs it off its main
//            thread).
//   RefusedKeys  the keys of the case record it does not take, whatever
//            their value; Refusals names those that a case gives.
//   Figures  the figures of SectionFigures that its sections report, in
//            the order of the enum; a section leaves one absent only where
//            it has no value (no ebb peak of a flow that never ebbs).
//   CrossingIsSection  whether the sweep's crossing is the model's
//            Section at the crossing area, left to the study (the default:
//            no, the model's Sweep gives it, as the library's does).
//   LibraryConventions  whether it keeps the library's own conventions
//            (the overtide's fixed lag, the section's friction constant in
//            feet), which the convention warnings name.
//   Section  every field of SectionResult; of its figures those the model
//            gives, the others left absent.
//   Sweep    the curves over the library's trial areas with its stop rule
//            on the flood peak (`steps` counts the entries written), their
//            convergence and river marks. A model whose crossing is its
//            section at the crossing area (CrossingIsSection) leaves the
//            crossing to the study, which finds the equilibria of the
//            criterion's curve and evaluates the section there once
//            (RunSweep). One whose own sweep gives its crossing (the
//            library's) fills every field of SweepResult but `equilibria`
//            and `criterion`: the crossing of the flood peak with the
//            equilibrium velocity, evaluated in full, the crossing fields
//            ZEFCALC_NO_CROSSING and crossingFound false when the curves
//            do not cross.
//   AddEbbPeaks  the ebb peak of every step of a sweep it made, for the
//            criteria that need it (criterion.h), where Sweep does not
//            give it already.
//   PeakAt   the criterion's peak velocity of the model's continuous
//            answer at one area, with the case's other inputs (its fixed
//            perimeter among them), and the equilibrium velocity there: the
//            functions of area whose samples are the sweep's curves, for
//            refining an equilibrium between two trial areas
//            (refined_equilibria.h).
//   PeakBetween  PeakAt at an area between the trial areas `lower` and
//            lower + 1 of `sweep`, which is what this model's Sweep gave
//            for the same inputs: the same function of area to the model's
//            tolerance, which the model may solve from its own answers at
//            those two trial areas (SweepResult::stepStates), as the
//            refinement does (refined_equilibria.h); by default PeakAt.
//   PeaksAt  the flood and ebb peaks and the equilibrium velocity at one
//            trial area, from which the study's sweep of trial areas
//            (trial_sweep.h) makes the curves of a model that has no sweep
//            of its own; by default two calls of PeakAt.
//   Quantities  the measurable figures of the section (quantities.h) that
//            the model gives, from its own continuous answer; by default
//            none (calibration then names the model's lack of them).
//   PeriodSeriesOf  the section's sea level, bay level and velocity
//            through one main period at `points` + 1 equal steps, with
//            their peaks, from the model's own continuous answer where it
//            has one (period_series.h states the accuracy); by default the
//            section's half-hourly samples within the period, marked as
//            sampled. Throws std::invalid_argument for a number of points
//            outside MinPointsPerPeriod .. MaxPointsPerPeriod.
//
// A model keeps no state between calls that a caller could see: the batch
// calls one model object from several threads at once. A case that a
// model cannot solve after all throws std::invalid_argument, which every
// front end reports as bad input.
#ifndef ZEFCALC_STUDY_MODEL_H
#define ZEFCALC_STUDY_MODEL_H

#include <cstddef>
#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"
#include "study/case/keys.h"
#include "study/models/period_series.h"
#include "study/models/quantities.h"
#include "study/models/results.h"

namespace zef::study {

// The two curves of a stability diagram at one area.
struct PeakPoint {
  double peak = 0.0;      // the criterion's peak velocity
  double equilVel = 0.0;  // the area-prism relation's velocity
};

// A sweep's figures at one trial area.
struct TrialPeaks {
  double flood = 0.0;     // the flood peak (magnitude)
  double ebb = 0.0;       // the ebb peak (magnitude; 0 when it never ebbs)
  double equilVel = 0.0;
  bool converged = true;  // the model's iteration met its tolerance there
};

// How long a model takes for a sweep: a closed form per trial area, or an
// integration to the periodic state per trial area.
enum class ModelCost { Instant, Iterative };

// "instant", "iterative" (JSON, Python, the page).
const char* CostName(ModelCost cost);

class Model {
 public:
  virtual ~Model() = default;

  virtual const char* Name() const = 0;
  // The traits of the contract above. The defaults are those of a model
  // that has not described itself; the registry's test refuses one.
  virtual const char* Description() const { return ""; }
  virtual bool Linearised() const { return false; }
  virtual ModelCost Cost() const { return ModelCost::Iterative; }
  virtual std::vector<Key> RefusedKeys() const { return {}; }
  virtual std::vector<Figure> Figures() const { return {}; }
  virtual bool LibraryConventions() const { return false; }
  virtual bool CrossingIsSection() const { return false; }
  bool Takes(Key key) const;
  virtual SectionResult Section(const CaseInputs& inputs) const = 0;
  virtual SweepResult Sweep(const CaseInputs& inputs) const = 0;
  virtual PeakPoint PeakAt(const CaseInputs& inputs, double area, Criterion criterion) const = 0;
  virtual PeakPoint PeakBetween(const CaseInputs& inputs, double area, Criterion criterion,
                                const SweepResult& sweep, std::size_t lower) const {
    static_cast<void>(sweep);
    static_cast<void>(lower);
    return PeakAt(inputs, area, criterion);
  }
  virtual TrialPeaks PeaksAt(const CaseInputs& inputs, double area) const;
  virtual SectionQuantities Quantities(const CaseInputs& inputs) const {
    static_cast<void>(inputs);
    return {};
  }
  virtual PeriodSeries PeriodSeriesOf(const CaseInputs& inputs, int points) const;

  // Fills result.ebbVel for the result's steps and sets hasEbbVel; false
  // when the model cannot (then ebbVel is not read). By default what Sweep
  // gave.
  virtual bool AddEbbPeaks(const CaseInputs& /*inputs*/, SweepResult& result) const {
    return result.hasEbbVel;
  }

  // The inputs of a checked case that this model does not take, each with
  // the reason (keys in camelCase); empty when it takes them all. By
  // default the keys of RefusedKeys that the case gives (refusals.h).
  virtual std::vector<CaseError> Refusals(const CaseInputs& inputs) const;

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
