// The results of a study: one cross-section, one area sweep, and the few
// figures of a sweep that a row of a batch reports.
//
// Units are those of the case's unit system: lengths in m or ft, areas in
// their squares, velocities in m/s or ft/s, times in hours. The series hold
// the two days of the time axis, 0, 0.5, ..., 48 h.
//
// Every model fills the same fields; the nonlinear model's further figures
// (peaks of flood and ebb, tidal prism, lag of high water, the
// dimensionless numbers, convergence) are its own section record, carried
// whole in `nonlinear`, which is empty for the linear model.
#ifndef ZEFCALC_STUDY_RESULTS_H
#define ZEFCALC_STUDY_RESULTS_H

#include <array>
#include <optional>
#include <vector>

#include "nonlinear/inlet.h"
#include "study/models/criterion.h"
#include "study/models/equilibria.h"
#include "zefcalc.h"

namespace zef::study {

using Series = std::array<double, ZEFCALC_SERIES_LENGTH>;
using SweepArray = std::array<double, ZEFCALC_MAX_SWEEP_STEPS>;

struct SectionResult {
  double hydRadius = 0.0;
  double ampRatio = 0.0;
  double equilVel = 0.0;
  double areaOut = 0.0;
  Series timeAxis{};  // hours 0, 0.5, ..., 48
  Series seaTide{};
  Series bayTide{};
  Series velocity{};
  // The nonlinear model's section in full; the fields above are its
  // figures of the same names (ampRatio: bay range over sea range).
  std::optional<nl::SectionResult> nonlinear;
};

struct SweepResult {
  int steps = 0;  // entries written to the sweep arrays, 1 ... 200
  SweepArray sweepArea{};
  SweepArray peakVel{};
  SweepArray equilVel{};
  bool crossingFound = false;
  double crossArea = ZEFCALC_NO_CROSSING;  // -9999 when not found
  double crossVel = ZEFCALC_NO_CROSSING;
  double ampRatio = ZEFCALC_NO_CROSSING;
  double hydRadius = 0.0;  // at the crossing; at the last step when not found
  Series timeAxis{};       // hours 0, 0.5, ..., 48
  Series velocity{};       // at the crossing; at the last step when not found
  Series seaTide{};        // at the crossing; zeros when not found
  Series bayTide{};        // at the crossing; zeros when not found
  std::vector<Equilibrium> equilibria;  // increasing area; last = crossing
  // The velocity that the crossing and the equilibria are of (RunSweep).
  Criterion criterion = Criterion::Flood;
  // The ebb peak (magnitude, 0 when the flow never ebbs) per step, when the
  // model has given it (Model::AddEbbPeaks).
  bool hasEbbVel = false;
  SweepArray ebbVel{};
  // The nonlinear model's: whether every step's periodic state was found to
  // its tolerance, and the section in full at the crossing (at the last
  // trial area when there is none).
  bool stepsConverged = true;
  std::optional<nl::SectionResult> nonlinear;
  // The nonlinear model's, per step (empty for the linear model): whether
  // the step's periodic state was found to its tolerance, whether the inlet
  // at that area can carry the river (nl::CarriesRiver), and the head by
  // which the bay would stand above the sea to pass it (nl::RiverHead).
  std::vector<bool> stepConverged;
  std::vector<bool> carriesRiver;
  std::vector<double> riverHead;
  // The steps before this one (0-based) cannot carry the river; the
  // equilibria and the reading are those of the steps from here on.
  int firstCarryingStep = 0;
};

// The few figures of a sweep that a batch row reports.
struct SweepSummary {
  int steps = 0;
  bool crossingFound = false;
  double crossArea = ZEFCALC_NO_CROSSING;
  double crossVel = ZEFCALC_NO_CROSSING;
  double ampRatio = ZEFCALC_NO_CROSSING;
  bool converged = true;
};

// Summarize - those figures of a sweep.
SweepSummary Summarize(const SweepResult& result);

// CriterionVelocity - the curve of the sweep's criterion, one value per
// step: peakVel, ebbVel, or the larger of the two (a NaN of either stays
// NaN). Needs ebbVel for Ebb and Max.
SweepArray CriterionVelocity(const SweepResult& result);

// Converged - false when the nonlinear model did not find a periodic state
// to its tolerance (in a sweep step, or the section itself); its figures
// are then less accurate than stated. Always true for the linear model.
bool Converged(const SectionResult& result);
bool Converged(const SweepResult& result);

// The name of the model a result is of: "linear" or "nonlinear".
const char* ModelName(const SectionResult& result);
const char* ModelName(const SweepResult& result);

}  // namespace zef::study

#endif
