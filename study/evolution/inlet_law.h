// The law of an inlet's area through time, after van de Kreeke (2004):
//
//   L dA/dt = M ((uhat / ueq)^p - 1)
//
// with L the channel length [m or ft], M the littoral drift that the tide
// carries into the channel [L^3/year], uhat the peak velocity of the
// chosen model by the chosen criterion at area A (the value of that
// model's sweep curve at A: for the library's model its flood peak as the
// sweep forms it, which in SI units is ZefCalib's at A with the case's
// fixed perimeter), ueq the equilibrium velocity of the area-prism relation
// at A, and p the transport exponent (3: sediment transport as the cube of
// the velocity). The inlet scours when its tide runs faster than the
// equilibrium velocity and silts when slower; dA/dt is in L^2 per year.
//
// The law as run adds the dredging of dredgeVolumePerYear V, which takes V
// out of the channel every year: dA/dt = (M ((uhat/ueq)^p - 1) + V) / L.
// Its equilibria (law_equilibria.h) are where that rate is zero: without
// V where uhat = ueq, the stability diagram's equilibria.
//
// Trends: tideAmp, bayArea and channelLength may change linearly in time
// (per year from year 0); L of the law is the channel length of the year.
//
// Accuracy: the rate is the model's figures put through the formula (for
// the library's model to its doubles; for the nonlinear model to its
// tolerance, about 1e-8).
//
// No mutable state: one InletLaw may be evaluated from several threads.
#ifndef ZEFCALC_STUDY_EVOLUTION_INLET_LAW_H
#define ZEFCALC_STUDY_EVOLUTION_INLET_LAW_H

#include <vector>

#include "study/case/case_inputs.h"
#include "study/evolution/evolution_case.h"
#include "study/models/criterion.h"
#include "study/models/equilibria.h"
#include "study/models/model.h"
#include "study/models/results.h"

namespace zef::study {

// The criterion's peak velocity and the equilibrium velocity at one area.
struct AreaVelocities {
  double peak = 0.0;
  double equil = 0.0;
};

// VelocitiesAtArea - the model's sweep curves at `area` (the case's
// perimeter fixed), Model::PeakAt: for the library's model the sweep
// step's series at that area (the sweep's friction constant).
AreaVelocities VelocitiesAtArea(const Model& model, const CaseInputs& inputs, double area,
                                Criterion criterion);

struct LawPoint {
  double peakVel = 0.0;
  double equilVel = 0.0;
  double rate = 0.0;  // dA/dt [L^2/year]
};

class InletLaw {
 public:
  // The model must take the case (Refusals empty); the settings must have
  // passed CheckEvolution. Only the drift, the exponent and the trends are
  // read from them.
  InletLaw(const Model& model, Criterion criterion, CaseInputs inputs,
           const EvolutionSettings& settings);

  const Model& ModelUsed() const { return *model_; }
  Criterion CriterionUsed() const { return criterion_; }
  const CaseInputs& Inputs() const { return inputs_; }
  double Drift() const { return drift_; }
  double Exponent() const { return exponent_; }
  double DredgedPerYear() const { return dredgePerYear_; }  // V
  bool HasTrends() const;

  // The case at `year` (the trends applied).
  CaseInputs InputsAt(double year) const;
  double LengthAt(double year) const;

  // The law at `year` and `area`. An area at or below 0 (a closing inlet
  // probed past its end within a step) has the limit of an inlet that no
  // tide runs through: uhat / ueq -> 0, rate -M / L.
  LawPoint At(double year, double area) const;

  // RateAsRun - dA/dt of the law as run: At's rate plus V / L.
  double RateAsRun(double year, double area) const;

 private:
  const Model* model_;
  Criterion criterion_;
  CaseInputs inputs_;
  double drift_;
  double exponent_;
  double dredgePerYear_;
  double tideAmpTrend_, bayAreaTrend_, lengthTrend_;
};

}  // namespace zef::study

#endif
