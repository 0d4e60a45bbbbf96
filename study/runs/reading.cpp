#include "study/runs/reading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "study/case/case_check.h"
#include "study/case/keys.h"
#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/models/model_registry.h"
#include "study/runs/run.h"
#include "study/runs/sweep_warnings.h"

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
                          const std::string& velocityUnit, bool peakVanishes,
                          std::size_t* shortSide) {
  const SweepResult& r = result;
  // The steps that cannot carry a river come first and show no curve.
  if (r.firstCarryingStep < 0 || r.steps - r.firstCarryingStep < 2) return {};
  const std::size_t lo = static_cast<std::size_t>(r.firstCarryingStep);
  const std::size_t n = static_cast<std::size_t>(r.steps);
  const SweepArray V = CriterionVelocity(r);
  for (std::size_t i = lo; i < n; ++i)
    if (!std::isfinite(V[i]) || !std::isfinite(r.equilVel[i]) || !std::isfinite(r.sweepArea[i]))
      return {};
  std::size_t top = lo;
  for (std::size_t i = lo + 1; i < n; ++i)
    if (V[i] > V[top]) top = i;
  const std::string a = " " + areaUnit, v = " " + velocityUnit;
  const double step = r.sweepArea[lo + 1] - r.sweepArea[lo];
  std::string why;
  std::size_t spans = 0;
  const auto steep = [&](std::size_t from, std::size_t to, const char* verb) {
    const std::size_t steps = to - from;
    if (steps == 0 || steps >= static_cast<std::size_t>(ResolvedSteps)) return false;
    if (!(std::fabs(V[to] - V[from]) > 0.5 * V[top])) return false;
    why = std::string("the peak velocity ") + verb + " from " + FormatForReading(V[from]) +
          " to " + FormatForReading(V[to]) + v + " within " + Counted(steps, "step", "steps") +
          " (" + FormatForReading(r.sweepArea[from]) + " to " + FormatForReading(r.sweepArea[to]) +
          a + "), so equilibria there may be missed or misplaced";
    spans = steps;
    return true;
  };
  // The rise from area 0 (where V is 0) to the largest sample, in steps.
  const auto unseenRise = [&]() {
    if (!peakVanishes || lo != 0 || !(step > 0.0)) return false;
    const double steps = static_cast<double>(top) + r.sweepArea[0] / step;
    if (!(steps < ResolvedSteps)) return false;
    spans = static_cast<std::size_t>(std::ceil(steps));
    why = "the peak velocity rises from 0 at no area (no area, no flow) to " +
          FormatForReading(V[top]) + v + " at " + FormatForReading(r.sweepArea[top]) + a +
          " within " + Counted(spans, "step", "steps") +
          ", a rise no sample shows, so equilibria there may be missed";
    return true;
  };
  // Where the curves come closest without crossing at a sample's sides.
  const auto hiddenPair = [&]() {
    std::size_t at = n;
    double least = 0.0, change = 0.0;
    for (std::size_t i = lo; i < n; ++i) {
      const double g = V[i] - r.equilVel[i];
      if (g == 0.0) continue;
      bool candidate = true;
      double most = 0.0;
      for (std::size_t j : {i - 1, i + 1}) {
        if (j < lo || j >= n || (i == lo && j == i - 1)) continue;
        const double h = V[j] - r.equilVel[j];
        if (!((h > 0.0) == (g > 0.0)) || h == 0.0 || std::fabs(h) < std::fabs(g)) candidate = false;
        most = std::max(most, std::fabs(h - g));
      }
      if (candidate && (at == n || std::fabs(g) < least)) {
        at = i;
        least = std::fabs(g);
        change = most;
      }
    }
    if (at == n || !(least < change)) return false;
    const bool below = V[at] < r.equilVel[at];
    why = "the peak velocity at " + FormatForReading(r.sweepArea[at]) + a + ", " +
          FormatForReading(V[at]) + v + ", is " + (below ? "below" : "above") +
          " the equilibrium velocity (" + FormatForReading(r.equilVel[at]) + v +
          ") by less than the gap changes over one step, so the curves may cross twice "
          "between samples";
    spans = 1;
    return true;
  };
  if (!steep(lo, top, "rises") && !steep(top, n - 1, "falls") && !unseenRise()) hiddenPair();
  if (why.empty()) return {};
  if (shortSide != nullptr) *shortSide = spans;
  return "the samples cannot show the curve: " + why + "; no verdict";
}

std::string SweepReading(const SweepResult& result, const std::string& areaUnit,
                         const std::string& velocityUnit) {
  std::string caveat = SamplesCaveat(result, areaUnit, velocityUnit);
  if (!caveat.empty()) return caveat;
  return ReadingSentence(ReadSweep(result), areaUnit);
}

double LargestStableArea(const Reading& reading) {
  double area = std::numeric_limits<double>::quiet_NaN();
  for (const AreaRange& r : reading.ranges)
    if (r.fate == Fate::Settles && !(r.settlesAt <= area)) area = r.settlesAt;
  return area;
}

namespace {

// Whether a sweep of the case at `scale` resolves its curves.
bool ResolvedAt(const CaseInputs& inputs, const Model& model, Criterion criterion, double scale) {
  CaseInputs c = inputs;
  c.areaScale = scale;
  // Only a value the case's checks take is one to suggest.
  if (!CheckCase(c, Mode::Sweep).empty()) return false;
  const SweepResult r = RunSweep(c, model, criterion, Refine::No);
  if (r.steps <= r.firstCarryingStep) return false;
  return SamplesCaveat(r, AreaUnit(c.unitSystem), VelocityUnit(c.unitSystem),
                       !(c.riverFlow > 0.0)).empty();
}

// The reading's sentence by the larger peak, where it differs from this one.
std::string MaxCriterionNote(const CaseInputs& inputs, const SweepResult& result,
                             const Model& model, const std::string& verdict) {
  if (!(inputs.riverFlow > 0.0) || result.criterion == Criterion::Max) return {};
  SweepResult byMax;
  try {
    byMax = SweepByCriterion(inputs, model, result, Criterion::Max);
  } catch (const std::invalid_argument&) {
    return {};  // the model gives no ebb peak
  }
  const std::string a = AreaUnit(inputs.unitSystem);
  std::string other = SamplesCaveat(byMax, a, VelocityUnit(inputs.unitSystem), false);
  if (other.empty()) other = ReadingSentence(ReadSweep(byMax), a);
  if (other == verdict) return {};
  return std::string("with the river the ebb peak may govern, and by the larger peak at each "
                     "area (criterion max) the reading differs: ") + other;
}

// Where an equilibrium of the reading is a jump of the peak curve across
// the equilibrium velocity, not a crossing (refined_equilibria.h), what
// holds an inlet there: the sign change alone.
std::string JumpNote(const Equilibrium& e, const std::string& areaUnit) {
  const bool stable = e.kind == EquilibriumKind::Stable;
  return "the peak velocity jumps across the equilibrium velocity at " +
         FormatForReading(e.refinedArea) + " " + areaUnit +
         (stable ? " (from above it to below as the area grows)"
                 : " (from below it to above as the area grows)") +
         ", with no crossing of the curves: an inlet is " +
         (stable ? "held at the jump (stable)" : "driven away from the jump (unstable)");
}

}  // namespace

Reading ReadResult(const CaseInputs& inputs, const SweepResult& result, const Model& model,
                   const ReadingOptions& options) {
  const CaseInputs& c = inputs;
  const SweepResult& r = result;
  Reading out;
  const std::string a = AreaUnit(c.unitSystem), v = VelocityUnit(c.unitSystem);
  out.river = RiverSentence(r, c.unitSystem);
  // Of the library's conventions only its overtide phase bears on a sweep.
  out.warnings =
      ConventionWarnings(c, model, {ConventionUse::Sweep, r.criterion, {}}, options.spelling);
  out.warningKinds.assign(out.warnings.size(), WarningKind::OvertidePhase);
  if (const auto w = SweepPerimeter(c, r)) {
    out.warnings.push_back(w->Text());
    out.warningKinds.push_back(w->kind);
  }
  if (r.steps <= r.firstCarryingStep) return out;
  const bool peakVanishes = !(c.riverFlow > 0.0);
  std::size_t shortSide = 1;
  const std::string caveat = SamplesCaveat(r, a, v, peakVanishes, &shortSide);
  if (!caveat.empty()) {
    out.verdict = caveat;
    if (options.suggestScale) {
      // Smaller areaScales, each giving the fault's side about ten steps,
      // until one resolves the curves; a few tries at most.
      double scale = c.areaScale;
      for (int tries = 0; tries < 4; ++tries) {
        scale = SmallerScale(scale, tries == 0 ? shortSide : 1);
        if (!(scale > 0.0) || !std::isfinite(scale)) break;
        if (ResolvedAt(c, model, r.criterion, scale)) {
          out.checkedScale = scale;
          break;
        }
      }
      const std::string checked = FormatForReading(out.checkedScale);
      if (std::isfinite(out.checkedScale))
        out.verdict += options.spelling == ModelSpelling::Tool
                           ? ". Sweep again with a smaller areaScale (e.g. --set areaScale=" +
                                 checked + ")"
                           : ". Sweep again with a smaller area_scale (e.g. area_scale=" +
                                 checked + ")";
    }
    return out;
  }
  out.resolved = true;
  out.ranges = ReadSweep(r);
  out.verdict = ReadingSentence(out.ranges, a);
  for (const Equilibrium& e : r.equilibria)
    if (e.jump) out.notes.push_back(JumpNote(e, a));
  if (options.compareCriteria)
    if (std::string note = MaxCriterionNote(c, r, model, out.verdict); !note.empty())
      out.notes.push_back(std::move(note));
  // The library's model lags the bay's overtide by a fixed phase; a flood
  // reading of a case with one rests on it (by ebb or max, a warning says so).
  if (model.LibraryConventions() && c.tideAmp2 > 0.0 && r.criterion == Criterion::Flood &&
      std::isfinite(LargestStableArea(out)))
    out.notes.push_back("the library's linear model lags the bay's overtide (tideAmp2) by a "
                        "fixed " + FormatForReading(std::round(Lag2Offset * 180.0 / PiF)) +
                        " degrees, and models that do not may settle elsewhere: compare " +
                        std::string(options.spelling == ModelSpelling::Tool
                                        ? "--model harmonic,nonlinear"
                                        : "model=\"harmonic\" and model=\"nonlinear\""));
  return out;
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

Reading ReadResult(const CaseInputs& inputs, const SweepResult& result,
                   const ReadingOptions& options) {
  std::string problem;
  const Model* model = ModelByName(ModelName(result), problem);
  if (model == nullptr) throw std::invalid_argument(problem);
  return ReadResult(inputs, result, *model, options);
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
