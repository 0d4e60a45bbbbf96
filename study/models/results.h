// The results of a study: one cross-section, one area sweep, and the few
// figures of a sweep that a row of a batch reports.
//
// Units are those of the case's unit system: lengths in m or ft, areas in
// their squares, velocities in m/s or ft/s, times in hours. The series hold
// the two days of the time axis, 0, 0.5, ..., 48 h.
//
// Every model fills the same fields, and names its model. The figures that
// not every model gives (the peaks of flood and ebb, the tidal prism, the
// lag of high water, the dimensionless numbers, convergence) are one
// record, SectionFigures, that each model fills where it can and leaves
// absent where it cannot; each figure has one name (FigureName) in JSON,
// CSV, tables and Python, with the name it had before as an alias.
#ifndef ZEFCALC_STUDY_RESULTS_H
#define ZEFCALC_STUDY_RESULTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/models/criterion.h"
#include "study/models/equilibria.h"
#include "zefcalc.h"

namespace zef::study {

using Series = std::array<double, ZEFCALC_SERIES_LENGTH>;
using SweepArray = std::array<double, ZEFCALC_MAX_SWEEP_STEPS>;

// Every figure of a section, by one name. Units: velocities in m/s or
// ft/s (magnitudes), the prism in m^3 or ft^3 (the flood volume of one
// main period), the lag in degrees of the main constituent, the flow in
// m^3/s or ft^3/s, levels in m or ft; K, K1, K2 and the ratios
// dimensionless. The first ReportedFigureCount are those a model reports
// in SectionFigures where it can (Model::Figures); the last two every
// section has from the library's fields (FigureValue, quantities.h).
enum class Figure : std::size_t {
  FloodPeakVel,  // largest velocity into the bay
  EbbPeakVel,    // largest velocity out of it; 0 when it never ebbs
  TidalPrism,
  LagHighWater,  // bay's high water after the sea's
  KeuleganK,
  KingK1,
  KingK2,
  BayRange,      // highest minus lowest level, per main period (mean)
  SeaRange,
  RangeRatio,    // BayRange / SeaRange (ampRatio is the main constituent's)
  MeanBayLevel,
  MeanVelocity,
  RiverFlow,
  AmpRatio,      // bay / sea amplitude of the main constituent (SectionResult::ampRatio)
  PeakVel,       // the largest half-hourly sample of the velocity series
};
inline constexpr std::size_t FigureCount = 15;
inline constexpr std::size_t ReportedFigureCount = 13;

// The names of a figure: JSON/CSV/command line (camelCase) and Python
// (snake_case), and the names the figure had before, still accepted and
// (where a section's document carries its full record) written beside the
// new ones for one release; nullptr where the figure had no other name.
struct FigureNames {
  const char* json;
  const char* python;
  const char* jsonAlias;
  const char* pythonAlias;
};
const FigureNames& FigureName(Figure figure);

// One line on what the figure is, for help texts and messages.
const char* FigureMeaning(Figure figure);

// Unit symbols of a figure's value: "", "m", "m/s", "m^3", "m^3/s", "deg"
// (feet in English units).
const char* FigureUnit(Figure figure, std::int32_t unitSystem);

// The figure of a name: either spelling of its name, or of the name it
// had before (`oldName` then true: say so, OldNameNote). Exact match;
// nullopt for anything else.
struct NamedFigure {
  Figure figure;
  bool oldName;
};
std::optional<NamedFigure> FigureFromName(std::string_view name);

// The note for a figure given by its old name `given`: "peakFloodVel is
// the old name of floodPeakVel, still read in this release; use
// floodPeakVel" (the new name in the spelling of `given`).
std::string OldNameNote(std::string_view given, Figure figure);

// Every figure, in the order of the enum (the order of JSON and tables).
const std::array<Figure, FigureCount>& AllFigures();

// The figures a model reports in SectionFigures, in the order of the enum.
const std::array<Figure, ReportedFigureCount>& ReportedFigures();

// The reported figures of one section (ReportedFigures; the others are
// never set).
struct SectionFigures {
  std::array<std::optional<double>, FigureCount> values{};
  // Whether the model's iteration met its tolerance; absent for a model
  // that does not iterate.
  std::optional<bool> converged;
  // Whether the figures are of a periodic state (a sea that repeats after
  // its main period) or of the whole main periods after a spin-up (a record,
  // or constituents of unrelated periods), where there is no periodic state
  // to find and `converged` says only that the integration met its tolerance.
  bool periodic = true;

  void Set(Figure f, double v) { values[static_cast<std::size_t>(f)] = v; }
  std::optional<double> Get(Figure f) const { return values[static_cast<std::size_t>(f)]; }
  bool Has(Figure f) const { return values[static_cast<std::size_t>(f)].has_value(); }
};

struct SectionResult {
  const char* model = "";  // the name of the model that filled it (model_registry.h)
  double hydRadius = 0.0;
  double ampRatio = 0.0;
  double equilVel = 0.0;
  double areaOut = 0.0;
  Series timeAxis{};  // hours 0, 0.5, ..., 48
  Series seaTide{};
  Series bayTide{};
  Series velocity{};
  SectionFigures figures;
};

struct SweepResult {
  const char* model = "";  // the name of the model that filled it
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
  // Whether every step's iteration met its tolerance (true for a model
  // that does not iterate).
  bool stepsConverged = true;
  // The section at the crossing (at the last trial area when there is
  // none) in full, from a model that evaluates it as a section of that area
  // with its figures; absent for the library, whose crossing is the fields
  // above.
  std::optional<SectionResult> crossing;
  // The nonlinear model's, per step (empty for other models): whether the
  // step's periodic state was found to its tolerance, whether the inlet at
  // that area can carry the river (nl::CarriesRiver), and the head by which
  // the bay would stand above the sea to pass it (nl::RiverHead).
  std::vector<bool> stepConverged;
  std::vector<bool> carriesRiver;
  std::vector<double> riverHead;
  // The steps before this one (0-based) cannot carry the river; the
  // equilibria and the reading are those of the steps from here on.
  int firstCarryingStep = 0;
  // Per step, the model's own periodic state there (empty where it has
  // none, and for a model that keeps none): read only by the model again,
  // to start a solve near a trial area (Model::PeakBetween).
  std::vector<std::vector<double>> stepStates;
};

// SetCrossing - the crossing of a sweep from the model's section `at`,
// evaluated at the last equilibrium `last` of the curves (nullptr when
// they do not cross: `at` is then the section at the last trial area):
// crossingFound, crossArea, crossVel and ampRatio (ZEFCALC_NO_CROSSING
// without a crossing), hydRadius, timeAxis and velocity, seaTide and
// bayTide (zeros without one), and `crossing` = `at` where `keepSection`
// (a model whose crossing is a section with its figures).
void SetCrossing(SweepResult& result, const Equilibrium* last, const SectionResult& at,
                 bool keepSection);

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

// Converged - false when the model's iteration did not meet its tolerance
// (in a sweep step, or the section itself); its figures are then less
// accurate than stated. Always true for a model that does not iterate.
bool Converged(const SectionResult& result);
bool Converged(const SweepResult& result);

// The name of the model a result is of, as the model wrote it.
const char* ModelName(const SectionResult& result);
const char* ModelName(const SweepResult& result);

// Whether the result has any figure in a unit beyond the library's
// (volume, flow, angle), for the units a JSON document lists.
bool HasFurtherUnits(const SectionFigures& figures);

}  // namespace zef::study

#endif
