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
#ifndef ZEFCALC_STUDY_READING_H
#define ZEFCALC_STUDY_READING_H

#include <cstdint>
#include <string>
#include <vector>

#include "study/models/equilibria.h"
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

// GoverningPeakSentence - for a sweep of a case with a river (riverFlow
// > 0), which peak governs: the one that is the larger at most of the
// areas that carry the river. Empty when that is the criterion's own peak,
// for the criterion max (the larger at each area), and without a river or
// without both curves. E.g. "with the river the ebb peak is the larger at
// 109 of the 111 areas that carry it, and this reading is by the flood
// peak: read it by the ebb or the larger peak (criterion ebb or max)".
std::string GoverningPeakSentence(const SweepResult& result, double riverFlow);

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
// the criterion's peak-velocity curve V (CriterionVelocity). Two ways the
// samples fail, both seen on real inlets at a coarse areaScale:
//
//  1. Too steep a side: V rises to its largest sample, or falls from it, by
//     more than half of that sample within fewer than ResolvedSteps steps.
//     The crossings on that side are then placed by a straight line across
//     a curve that bends (the typical inlet at areaScale 2500 gives its
//     unstable equilibrium at 239 m^2 where it lies at 58.35), or missed.
//     A side that the sweep does not reach (V largest at its last step, or
//     at its first) is not judged.
//  2. A hidden pair: at V's largest sample V is below the equilibrium
//     velocity E by less than V changes over a neighbouring step, so the
//     top of the curve between two samples may reach E and cross it twice
//     (the typical inlet at areaScale 3000 scours at 200 m^2 though no
//     sample shows it).
//
// SamplesCaveat - why the samples of the sweep cannot support a verdict, as
// the tool prints it after "Reading: ", with a smaller areaScale to sweep
// again; empty when neither fault shows (or the sweep has fewer than two
// finite steps). E.g. "the samples cannot show the curve: the peak velocity
// rises from 0.1757 to 0.959 m/s within 1 step (3 to 303 m^2), so
// equilibria there may be missed or misplaced; no verdict. Sweep again
// with a smaller areaScale (e.g. --set areaScale=300)". The areaScale of
// the sweep is read from its steps, 0.1 areaScale apart.
constexpr int ResolvedSteps = 3;
std::string SamplesCaveat(const SweepResult& result, const std::string& areaUnit,
                          const std::string& velocityUnit);

// SweepReading - what follows "Reading: " for a sweep: the caveat when there
// is one, else ReadingSentence of ReadSweep. Empty without a step.
std::string SweepReading(const SweepResult& result, const std::string& areaUnit,
                         const std::string& velocityUnit);

}  // namespace zef::study

#endif
