// What the equilibria of a stability diagram say about an inlet's future.
//
// Between two neighbouring equilibria the sign of (peak velocity minus
// equilibrium velocity) is fixed, so an inlet opened at any area there scours
// (the peak is above: the area grows) or silts (below: the area shrinks)
// until it meets an equilibrium. A stable equilibrium therefore draws in
// every area between its neighbouring unstable ones (or the ends of the
// sweep); below the lowest unstable one an inlet closes; above the highest
// unstable one, with nothing stable beyond it, it grows past the swept range.
//
// ReadEquilibria turns the list (increasing area, kinds alternating as the
// crossing search finds them) into those ranges, in increasing area; the
// sentence is what the tool prints after "Reading: ". Each equilibrium's
// area is its refined one where the sweep found it (BestArea), else the
// interpolated one. StartSentence reads
// the same ranges at one starting area. Areas are in the case's unit of
// area; nothing here depends on the unit system but the unit text passed in.
//
// ReadResult (below) is the one reader of a sweep that every front end
// shows: the tool's sweep, batch, uncertainty (each sample), evolve,
// Python and the page. It withholds the verdict where the samples cannot
// show the curves (SamplesCaveat) and names what decided it (Reading::notes);
// a front end prints or stores what it returns and reads nothing itself.
#ifndef ZEFCALC_STUDY_READING_H
#define ZEFCALC_STUDY_READING_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/case/case_warnings.h"
#include "study/models/convention_warnings.h"
#include "study/models/equilibria.h"
#include "study/models/model.h"
#include "study/models/results.h"

namespace zef::study {

enum class Fate { Closes, Settles, Grows };

struct AreaRange {
  double from;       // lower bound (the first swept area at the bottom end)
  double to;         // upper bound (the last swept area at the top end)
  bool fromIsEnd;    // `from` is the end of the swept range, not an equilibrium
  bool toIsEnd;      // `to` is the end of the swept range
  Fate fate;
  double settlesAt;  // Settles: the stable equilibrium's area
};

// ReadEquilibria - the ranges of starting area and where each one goes.
// Without an equilibrium the curves do not cross and one range covers the
// sweep: it closes when the peak velocity stays below the equilibrium
// velocity (`peakBelow`, as at the first step), else it grows. No range at
// all when the sweep's ends are not finite. Equilibria without a finite
// area are skipped.
std::vector<AreaRange> ReadEquilibria(const std::vector<Equilibrium>& equilibria,
                                      double firstArea, double lastArea,
                                      bool peakBelow);

// ReadSweep - ReadEquilibria of a sweep: its equilibria over the areas it
// swept, the order of the criterion's curve and the equilibrium velocity at
// the first step deciding a diagram without a crossing. No range for a sweep without a step.
std::vector<AreaRange> ReadSweep(const SweepResult& result);

// RiverSentence - for a sweep whose first steps cannot carry the river
// (SweepResult::firstCarryingStep > 0), e.g. "below 150.1 m^2 the inlet
// cannot carry the river: at 140.1 m^2 the bay would stand 1.23 m above the
// sea to pass it, more than the sea's range"; those areas are left out of
// the equilibria and the reading. Empty otherwise.
std::string RiverSentence(const SweepResult& result, std::int32_t unitSystem);

// RangeHolding - the range that holds `area` (the lower one where two meet,
// at an unstable equilibrium); nullptr outside the ranges or for NaN.
const AreaRange* RangeHolding(const std::vector<AreaRange>& ranges, double area);

// StartSentence - what becomes of an inlet that starts at `area`, as one
// sentence: it runs faster than its equilibrium velocity and scours (the
// area grows) or slower and silts (it shrinks), up to the stable area of
// its range, or closes, or grows beyond the swept range; e.g. "An inlet
// starting at 150 m^2 runs faster than its equilibrium velocity: it scours
// and grows to the stable 270 m^2." Within 0.1 % of an equilibrium the inlet
// is at it, and the sentence says what a small change either way does.
// Outside the swept areas it says so. Empty when `area` is not a positive
// finite number or there is no range. Numbers as ReadingSentence has them.
std::string StartSentence(const std::vector<AreaRange>& ranges, double area,
                          const std::string& areaUnit);

// ReadingSentence - the ranges as one sentence, numbers to 4 significant
// digits, e.g. "an inlet smaller than 58.35 m^2 (unstable) tends to close;
// one larger settles at 270 m^2 (stable)". Empty when there is no range.
std::string ReadingSentence(const std::vector<AreaRange>& ranges,
                            const std::string& areaUnit);

// What the samples of a sweep can show. The reading above trusts the
// equilibria between samples; it is only as good as the samples' view of
// the criterion's peak-velocity curve V (CriterionVelocity) against the
// equilibrium velocity E. Three ways the samples fail, each seen on real
// inlets at a coarse areaScale:
//
//  1. Too steep a side: V rises to its largest sample, or falls from it, by
//     more than half of that sample within fewer than ResolvedSteps steps.
//     The crossings on that side are then placed by a straight line across
//     a curve that bends (the typical inlet at areaScale 2500 gives its
//     unstable equilibrium at 239 m^2 where it lies at 58.35), or missed.
//     A side that the sweep does not reach (V largest at its last step, or
//     at its first) is not judged by its samples alone.
//  2. A rise that no sample shows. Without a river an inlet of no area
//     carries no flow, so V rises from 0 at area 0 to its largest sample;
//     within fewer than ResolvedSteps steps of area 0 the samples have not
//     seen that rise (the typical inlet at areaScale 10000 has 2 samples,
//     10 and 1010 m^2, both below E, and a stable 270 m^2 between them).
//     With a river a small inlet runs fast to carry it, and V need not
//     vanish: `peakVanishes` false leaves this test out.
//  3. A hidden pair: where the curves come closest without crossing (the
//     smallest |V - E| among samples whose neighbours lie on the same side),
//     the gap is less than it changes over a neighbouring step, so the two
//     curves may cross twice between samples (the typical inlet's
//     relationSet 3 at manningN 0.1129 and areaScale 300: 0.00016 m/s below
//     at 270.3 m^2, where a finer sweep finds 257.9 and 266.8 m^2).
//
// SamplesCaveat - why the samples of the sweep cannot support a verdict, as
// the tool prints it after "Reading: "; empty when no fault shows (or the
// sweep has fewer than two finite steps). E.g. "the samples cannot show the
// curve: the peak velocity rises from 0.1757 to 0.959 m/s within 1 step (3
// to 303 m^2), so equilibria there may be missed or misplaced; no verdict".
// The areaScale of the sweep is read from its steps, 0.1 areaScale apart.
// `shortSide`, when given, receives the steps the fault spans (at least 1),
// for a smaller areaScale to try.
constexpr int ResolvedSteps = 3;
std::string SamplesCaveat(const SweepResult& result, const std::string& areaUnit,
                          const std::string& velocityUnit, bool peakVanishes = true,
                          std::size_t* shortSide = nullptr);

// SweepReading - what follows "Reading: " for a sweep, from its samples
// alone: the caveat when there is one, else ReadingSentence of ReadSweep.
// Empty without a step. A front end shows ReadResult's instead, which also
// says where to sweep again and what decided the verdict.
std::string SweepReading(const SweepResult& result, const std::string& areaUnit,
                         const std::string& velocityUnit);

// The reading of a sweep result, the one every front end shows (the tool's
// commands, the uncertainty study per sample, Python, the page): the
// verdict and what it rests on.
struct Reading {
  // Whether the samples carry a verdict (no SamplesCaveat).
  bool resolved = false;
  // What follows "Reading: ": ReadingSentence of the ranges when resolved;
  // else the caveat, ending "no verdict", and where a smaller areaScale was
  // found that resolves the curves, "Sweep again with a smaller areaScale
  // (e.g. --set areaScale=300)". Empty without a step that carries the
  // river.
  std::string verdict;
  // The ranges of starting area and where each goes; empty unless resolved.
  // Their equilibria are the refined ones where the sweep refined them.
  std::vector<AreaRange> ranges;
  // Unresolved: an areaScale whose own sweep (the same model and criterion)
  // the reader ran and found resolved; NaN when none was looked for or
  // none of the few tried resolved them.
  double checkedScale = std::numeric_limits<double>::quiet_NaN();
  // The areas left out because they cannot carry the river (RiverSentence);
  // empty when none are.
  std::string river;
  // What decided the verdict, each one sentence without a final stop: an
  // equilibrium that is a jump of the peak curve across the equilibrium
  // velocity (Equilibrium::jump, no crossing), a reading by the larger peak
  // that differs, the library's overtide phase.
  std::vector<std::string> notes;
  // The warnings of the sweep, each one sentence without a final stop, in
  // the order the tool prints them: where the library's conventions decide
  // the answer (ConventionWarnings of the sweep by its criterion, in the
  // options' spelling), then the perimeter too short for the trial areas it
  // reached (SweepPerimeter's text). A front end shows these and forms none
  // of its own.
  std::vector<std::string> warnings;
  // The kind of each of `warnings`, in the same order (OvertidePhase,
  // PerimeterTooSmall): what a table of cases counts its rows by.
  std::vector<WarningKind> warningKinds;
};

// The stable equilibrium of a reading an inlet settles at from the most
// starting areas' side: the largest stable area of the ranges (refined
// where the sweep refined it); NaN when it has none or is unresolved.
double LargestStableArea(const Reading& reading);

struct ReadingOptions {
  // Look for a smaller areaScale that resolves the curves (a few sweeps of
  // the case, without refinement) when the samples do not.
  bool suggestScale = true;
  // With a river, read the case by the larger peak at each area too (one
  // more sweep) and note where that differs.
  bool compareCriteria = true;
  // How the texts name an input and a model: --set areaScale=300 and
  // --model harmonic, or area_scale=300 and model="harmonic".
  ModelSpelling spelling = ModelSpelling::Tool;
};

// ReadResult - the reading of `result`, a sweep of `inputs` by `model`
// (the one that filled it), with its warnings whatever the samples show. Throws nothing a sweep of the case would not.
Reading ReadResult(const CaseInputs& inputs, const SweepResult& result, const Model& model,
                   const ReadingOptions& options = {});
// The same, of the registered model the result names (ModelName).
Reading ReadResult(const CaseInputs& inputs, const SweepResult& result,
                   const ReadingOptions& options = {});

}  // namespace zef::study

#endif
