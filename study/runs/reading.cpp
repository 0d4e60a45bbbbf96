/*
 * Puts the result of a sweep into words. The swept areas are cut at the unstable equilibria into
 * adjoining ranges in ascending order, each with a fate, and the sentences about closing, growing
 * and settling are built from that list. SweepReading first asks whether the samples resolve the
 * curve at all, and a caveat then takes the place of the reading. Separate sentences tell where
 * the river cannot pass, which peak governs, and what becomes of an inlet of a given area. An
 * empty string or list means that there is nothing to say.
 */
#include "study/runs/reading.h"

#include <algorithm>
#include <cmath>

#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

// The equilibria must come in ascending order of area, as nothing here sorts them. For a sweep
// from 10 to 500 with an unstable equilibrium at 40 and a stable one at 200, the result is 10 to
// 40 (Closes) and 40 to 500 (Settles at 200).
std::vector<AreaRange> ReadEquilibria(const std::vector<Equilibrium>& equilibria,
                                      double firstArea, double lastArea,
                                      bool peakBelow) {
  std::vector<const Equilibrium*> eq;
  for (const Equilibrium& e : equilibria)
    if (std::isfinite(BestArea(e))) eq.push_back(&e);
  std::vector<AreaRange> out;
  if (!std::isfinite(firstArea) || !std::isfinite(lastArea)) return out;
  // Without an equilibrium the curve stays on one side of the equilibrium velocity, so one
  // comparison decides the fate of the whole range. This is the only use of peakBelow.
  if (eq.empty()) {
    out.push_back({firstArea, lastArea, true, true,
                   peakBelow ? Fate::Closes : Fate::Grows, 0.0});
    return out;
  }
  // The unstable equilibria cut the swept range into pieces; each piece
  // holds at most one stable equilibrium, which draws it in.
  double from = firstArea;
  bool fromIsEnd = true;
  std::size_t i = 0;
  // Each pass ends at an unstable equilibrium or at the end of the sweep, so n unstable ones give
  // n + 1 pieces. If the last equilibrium is unstable, one more pass adds the piece above it.
  while (true) {
    // The next unstable equilibrium at or after i, and the stable one before it.
    const Equilibrium* stable = nullptr;
    while (i < eq.size() && eq[i]->kind == EquilibriumKind::Stable) {
      // Of several stable equilibria in a row, the first gives the piece its settling area.
      if (stable == nullptr) stable = eq[i];
      ++i;
    }
    const bool atEnd = i == eq.size();
    const double to = atEnd ? lastArea : BestArea(*eq[i]);
    AreaRange r{from, to, fromIsEnd, atEnd, Fate::Settles, 0.0};
    // A piece that spans the whole sweep always has a stable equilibrium here, because eq is not
    // empty. Closes is therefore given only to a first piece that ends at an unstable one.
    if (stable != nullptr) {
      r.settlesAt = BestArea(*stable);
    } else {
      // Nothing stable in this piece: below the first unstable equilibrium
      // the inlet silts shut, above the last one it scours without end.
      r.fate = fromIsEnd ? Fate::Closes : Fate::Grows;
    }
    out.push_back(r);
    if (atEnd) break;
    from = BestArea(*eq[i]);
    fromIsEnd = false;
    ++i;
  }
  return out;
}

// With areas in m2, the ranges 10 to 40 (Closes) and 40 to 500 (Settles at 200) read: "an inlet
// smaller than 40 m2 (unstable) tends to close; one larger than 40 m2 settles at 200 m2 (stable)".
std::string ReadingSentence(const std::vector<AreaRange>& ranges,
                            const std::string& areaUnit) {
  std::string s;
  const std::string u = " " + areaUnit;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const AreaRange& r = ranges[k];
    s += k == 0 ? "an inlet " : "; one ";
    if (r.fromIsEnd && r.toIsEnd) {
      s += "of any swept area (" + FormatForReading(r.from) + " to " + FormatForReading(r.to) + u + ")";
    } else if (r.fromIsEnd) {
      s += "smaller than " + FormatForReading(r.to) + u + " (unstable)";
    } else if (r.toIsEnd) {
      s += "larger than " + FormatForReading(r.from) + u;
    } else {
      s += "between " + FormatForReading(r.from) + " and " + FormatForReading(r.to) + u;
    }
    switch (r.fate) {
      case Fate::Closes: s += " tends to close"; break;
      case Fate::Grows:
        s += " grows beyond the swept range (up to " + FormatForReading(r.to) + u + ")";
        break;
      case Fate::Settles:
        s += " settles at " + FormatForReading(r.settlesAt) + u + " (stable)";
        break;
    }
  }
  return s;
}

std::vector<AreaRange> ReadSweep(const SweepResult& result) {
  const SweepResult& r = result;
  // No step carries the river, or there are no steps, so there is no curve to read.
  if (r.steps <= r.firstCarryingStep) return {};
  const std::size_t last = static_cast<std::size_t>(r.steps) - 1;
  const std::size_t first = static_cast<std::size_t>(r.firstCarryingStep);
  // The range starts at the first carrying step, since the steps before it have no curve. The
  // comparison at that step counts only when the sweep has no equilibria.
  return ReadEquilibria(r.equilibria, r.sweepArea[first], r.sweepArea[last],
                        CriterionVelocity(r)[first] < r.equilVel[first]);
}

namespace {

// A smaller areaScale for a sweep whose short side spans `steps` steps: one
// that gives it about ten, to one significant digit, rounded down.
double SmallerScale(double scale, std::size_t steps) {
  // For scale 50 and 7 steps, want is 35, the decade is 10 and the result is 30. The side then
  // spans 7 * 50 / 30, or about 11.7 steps: rounding down can only make the steps finer. The max
  // keeps log10 away from zero.
  const double want = scale * static_cast<double>(std::max<std::size_t>(steps, 1)) / 10.0;
  const double decade = std::pow(10.0, std::floor(std::log10(want)));
  return std::floor(want / decade) * decade;
}

}  // namespace

std::string SamplesCaveat(const SweepResult& result, const std::string& areaUnit,
                          const std::string& velocityUnit) {
  const SweepResult& r = result;
  // The steps that cannot carry a river come first and show no curve.
  if (r.firstCarryingStep < 0 || r.steps - r.firstCarryingStep < 2) return {};
  const std::size_t lo = static_cast<std::size_t>(r.firstCarryingStep);
  const std::size_t n = static_cast<std::size_t>(r.steps);
  const SweepArray V = CriterionVelocity(r);
  for (std::size_t i = lo; i < n; ++i)
    if (!std::isfinite(V[i]) || !std::isfinite(r.equilVel[i]) || !std::isfinite(r.sweepArea[i]))
      return {};
  // The strict comparison below keeps the first of several equal maxima. This index divides the
  // curve into the rising and the falling side that are tested separately.
  std::size_t top = lo;
  for (std::size_t i = lo + 1; i < n; ++i)
    if (V[i] > V[top]) top = i;
  const std::string a = " " + areaUnit, v = " " + velocityUnit;
  // Turns the spacing of the samples back into an areaScale, ten times the step: areas 5 and 10
  // give 50. It takes the samples to be evenly spaced.
  const double scale = 10.0 * (r.sweepArea[1] - r.sweepArea[0]);
  std::string why;
  std::size_t shortSide = 0;
  const auto steep = [&](std::size_t from, std::size_t to, const char* verb) {
    const std::size_t steps = to - from;
    // A side of no steps means that the peak lies at that end of the sweep. A side of
    // ResolvedSteps or more counts as resolved, however steep it is.
    if (steps == 0 || steps >= static_cast<std::size_t>(ResolvedSteps)) return false;
    // The side must change by more than half the peak. With a peak of 1.2, a side starting at 0.4
    // is reported (0.8 > 0.6), and one starting at 0.7 is not (0.5).
    if (!(std::fabs(V[to] - V[from]) > 0.5 * V[top])) return false;
    why = std::string("the peak velocity ") + verb + " from " + FormatForReading(V[from]) +
          " to " + FormatForReading(V[to]) + v + " within " + Counted(steps, "step", "steps") +
          " (" + FormatForReading(r.sweepArea[from]) + " to " + FormatForReading(r.sweepArea[to]) +
          a + "), so equilibria there may be missed or misplaced";
    shortSide = steps;
    return true;
  };
  // Each call fills in why and shortSide when it returns true. If the rising side is already too
  // steep, the falling one is not tried, so the text and the suggested scale describe the same
  // side.
  if (!steep(lo, top, "rises") && !steep(top, n - 1, "falls")) {
    // Covers a peak that may rise above the equilibrium velocity between two samples. With 1.00
    // for equilibrium, 0.98 at the top and 0.93 and 0.95 beside it, the gap of 0.02 is less than
    // the change of 0.05, so the caveat is given.
    const double gap = r.equilVel[top] - V[top];
    double change = 0.0;
    // The top may be the first or last carrying step, so each neighbour is tested for before it is
    // read.
    if (top > lo) change = std::max(change, std::fabs(V[top] - V[top - 1]));
    if (top + 1 < n) change = std::max(change, std::fabs(V[top + 1] - V[top]));
    if (gap > 0.0 && gap < change) {
      why = "the peak velocity's largest sample, " + FormatForReading(V[top]) + v + " at " +
            FormatForReading(r.sweepArea[top]) + a + ", is below the equilibrium velocity (" +
            FormatForReading(r.equilVel[top]) + v + ") by less than it changes over one step, "
            "so the curve may cross it twice between samples";
      // One step makes SmallerScale suggest a tenth of the present scale, so 50 becomes 5.
      shortSide = 1;
    }
  }
  if (why.empty()) return {};
  return "the samples cannot show the curve: " + why +
         "; no verdict. Sweep again with a smaller areaScale (e.g. --set areaScale=" +
         FormatForReading(SmallerScale(scale, shortSide)) + ")";
}

std::string SweepReading(const SweepResult& result, const std::string& areaUnit,
                         const std::string& velocityUnit) {
  std::string caveat = SamplesCaveat(result, areaUnit, velocityUnit);
  if (!caveat.empty()) return caveat;
  return ReadingSentence(ReadSweep(result), areaUnit);
}

std::string RiverSentence(const SweepResult& result, std::int32_t unitSystem) {
  const SweepResult& r = result;
  // The first carrying step may lie at or beyond the end of the sweep; the min limits the count to
  // steps that exist.
  const int blocked = std::min(r.firstCarryingStep, r.steps);
  if (blocked <= 0 || r.riverHead.size() < static_cast<std::size_t>(blocked)) return {};
  // The last blocked step has the largest area that still fails. When blocked < r.steps, step b +
  // 1 is the first that carries the river, and its area is the limit named below.
  const std::size_t b = static_cast<std::size_t>(blocked) - 1;
  const std::string a = std::string(" ") + AreaUnit(unitSystem);
  std::string s = blocked < r.steps
                      ? "below " + FormatForReading(r.sweepArea[b + 1]) + a
                      : "at every swept area (up to " + FormatForReading(r.sweepArea[b]) + a + ")";
  return s + " the inlet cannot carry the river: at " + FormatForReading(r.sweepArea[b]) + a +
         " the bay would stand " + FormatForReading(r.riverHead[b]) + " " +
         LengthUnit(unitSystem) + " above the sea to pass it, more than the sea's range";
}

std::string GoverningPeakSentence(const SweepResult& result, double riverFlow) {
  const SweepResult& r = result;
  // The negated comparison also turns away a NaN flow. Under Criterion::Max the reading already
  // goes by the larger peak, so there is nothing to point out.
  if (!(riverFlow > 0.0) || !r.hasEbbVel || r.criterion == Criterion::Max) return {};
  const int from = std::max(r.firstCarryingStep, 0);
  int carrying = 0, ebbLarger = 0;
  for (int i = from; i < r.steps; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (!std::isfinite(r.peakVel[k]) || !std::isfinite(r.ebbVel[k])) continue;
    ++carrying;
    // Equal peaks count on the flood's side, since the flood's share is taken as carrying -
    // ebbLarger.
    if (r.ebbVel[k] > r.peakVel[k]) ++ebbLarger;
  }
  if (carrying == 0) return {};
  // Doubling the count tests for a strict majority without integer division: 6 of 10 governs,
  // while at 5 of 10 neither peak does.
  const bool ebbGoverns = 2 * ebbLarger > carrying;
  const bool floodGoverns = 2 * (carrying - ebbLarger) > carrying;
  const bool byFlood = r.criterion == Criterion::Flood;
  // Speaks up only when the majority goes against the peak that the reading used.
  if ((byFlood && !ebbGoverns) || (!byFlood && !floodGoverns)) return {};
  const char* governing = byFlood ? "ebb" : "flood";
  const int count = byFlood ? ebbLarger : carrying - ebbLarger;
  return std::string("with the river the ") + governing + " peak is the larger at " +
         std::to_string(count) + " of the " + std::to_string(carrying) +
         " areas that carry it, and this reading is by the " + (byFlood ? "flood" : "ebb") +
         " peak: read it by the " + governing + " or the larger peak (criterion " +
         (byFlood ? "ebb" : "flood") + " or max)";
}

// Both ends are inclusive, so an area on a shared boundary belongs to the lower range, which comes
// first. The pointer refers into ranges and is valid only as long as that list is.
const AreaRange* RangeHolding(const std::vector<AreaRange>& ranges, double area) {
  for (const AreaRange& r : ranges)
    if (area >= r.from && area <= r.to) return &r;
  return nullptr;
}

namespace {

// What an inlet in range `r` does when it starts at `area` (not at an
// equilibrium): the direction, then where it ends.
std::string Moves(const AreaRange& r, double area, const std::string& u) {
  const char* faster = "runs faster than its equilibrium velocity: it scours and grows ";
  const char* slower = "runs slower than its equilibrium velocity: it silts ";
  switch (r.fate) {
    case Fate::Closes: return std::string(slower) + "up and closes";
    case Fate::Grows:
      return faster + std::string("beyond the swept range (up to ") + FormatForReading(r.to) + u + ")";
    case Fate::Settles: break;
  }
  const std::string stable = "the stable " + FormatForReading(r.settlesAt) + u;
  // An area equal to settlesAt would fall into the shrinking case; StartSentence deals with areas
  // at an equilibrium before it calls this.
  return area < r.settlesAt ? faster + std::string("to ") + stable
                            : slower + std::string("and shrinks back to ") + stable;
}

}  // namespace

std::string StartSentence(const std::vector<AreaRange>& ranges, double area,
                          const std::string& areaUnit) {
  if (ranges.empty() || !std::isfinite(area) || !(area > 0.0)) return {};
  const std::string u = " " + areaUnit;
  const std::string a = FormatForReading(area) + u;
  const double first = ranges.front().from, last = ranges.back().to;
  if (area < first || area > last)
    return "An inlet starting at " + a + " lies outside the swept areas (" +
           FormatForReading(first) + " to " + FormatForReading(last) + u + ").";
  // The equilibrium nearest the area, if it is within 0.1 % of it: a
  // stable one draws its range in, an unstable one is where two ranges meet.
  const AreaRange* nearest = nullptr;
  bool nearestStable = false;
  double distance = 0.0;
  for (const AreaRange& r : ranges) {
    const auto consider = [&](double e, bool stable) {
      const double d = std::fabs(area - e);
      // The tolerance is relative to the equilibrium: at 200 it reaches 0.2 to either side. If
      // several are that close, the nearest wins, and the earlier one on a tie.
      if (d <= 1e-3 * e && (nearest == nullptr || d < distance)) {
        nearest = &r;
        nearestStable = stable;
        distance = d;
      }
    };
    if (r.fate == Fate::Settles) consider(r.settlesAt, true);
    // Only the upper end of a range is considered, so each unstable equilibrium is tested once and
    // nearest is always the range below it.
    if (!r.toIsEnd) consider(r.to, false);
  }
  if (nearest != nullptr && nearestStable)
    return "An inlet of " + a + " is at the stable equilibrium (" +
           FormatForReading(nearest->settlesAt) + u +
           "): disturbed either way, it returns to it.";
  if (nearest != nullptr) {
    // The ranges below and above the unstable equilibrium.
    const AreaRange& below = *nearest;
    // The next element exists: a range whose toIsEnd is false is followed by another in the lists
    // that ReadEquilibria builds.
    const AreaRange& above = *(nearest + 1);
    std::string smaller;
    switch (below.fate) {
      case Fate::Closes: smaller = "closes"; break;
      case Fate::Settles: smaller = "shrinks back to the stable " + FormatForReading(below.settlesAt) + u; break;
      case Fate::Grows: smaller = "grows"; break;
    }
    std::string larger;
    switch (above.fate) {
      case Fate::Settles: larger = "grows to the stable " + FormatForReading(above.settlesAt) + u; break;
      case Fate::Grows: larger = "grows beyond the swept range (up to " + FormatForReading(above.to) + u + ")"; break;
      // ReadEquilibria gives Closes only to a range that starts at the beginning of the sweep, so
      // the range above an unstable equilibrium does not have it.
      case Fate::Closes: larger = "closes"; break;
    }
    return "An inlet of " + a + " is at the unstable equilibrium (" + FormatForReading(below.to) + u +
           "): a little smaller, it " + smaller + "; a little larger, it " + larger + ".";
  }
  // Ranges from ReadEquilibria meet without gaps, so an area within the outer limits tested above
  // is found in one of them.
  const AreaRange* holding = RangeHolding(ranges, area);
  if (holding == nullptr) return {};
  return "An inlet starting at " + a + " " + Moves(*holding, area, u) + ".";
}

}  // namespace zef::study
