#include "tools/zefcalc/output/output_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/case/number_format.h"
#include "study/models/model_registry.h"
#include "study/models/velocity_peaks.h"
#include "study/runs/reading.h"
#include "study/runs/result_csv.h"
#include "study/runs/result_json.h"
#include "tools/zefcalc/output/output_text.h"

namespace zef::cli {

using study::CaseInputs;
using study::SectionResult;
using study::SweepResult;
using namespace text;

namespace {

using Value = std::optional<double>;

// The largest flood and ebb samples of a series (magnitudes; 0 when the flow
// never runs that way): the linear model's peaks, as its table shows them.
double LargestFlood(const study::Series& v) { return study::PeakOrZero(study::FloodPeak(v)); }
double LargestEbb(const study::Series& v) { return study::PeakOrZero(study::EbbPeak(v)); }

// The difference of `b` from `a` in per cent of `a`, or "" where it has no
// meaning (a missing value, a zero or non-finite reference).
std::string Difference(const Value& a, const Value& b) {
  if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b) || *a == 0.0) return "";
  // Dividing by the magnitude lets the sign say which way `b` lies even for a negative reference:
  // from -2 to -1 gives +50, not -50.
  const double pct = 100.0 * (*b - *a) / std::fabs(*a);
  char buf[48];
  // The sign is printed for increases too, with three significant digits and no trailing zeros:
  // 1.25 against 1.30 reads "+4 %".
  std::snprintf(buf, sizeof buf, "%+.3g %%", pct);
  return buf;
}

// A missing value becomes a dash and not an empty cell, so it can be told from the blank that
// Difference returns.
std::string Shown(const Value& v) { return v ? Round(*v) : "-"; }

// One figure of each model.
struct Row {
  std::string name;  // with its unit
  // One entry per model, in the order of the names given to Rows. An absent figure still takes its
  // place as an empty Value; dropping it would shift the later models' figures under the wrong
  // heads.
  std::vector<Value> values;
  std::string note;  // for a table of one model
};

// Shared by Rows and ConvergedLine, so that the "converged" line falls under the same columns as
// the figures above it.
constexpr std::size_t NameWidth = 24;
constexpr std::size_t ValueWidth = 16;

// The rows under a head of the models' names (with several); with two
// models the difference in per cent of the first.
void Rows(std::ostream& out, const std::vector<std::string>& models,
          const std::vector<Row>& rows) {
  const bool several = models.size() > 1;
  // A percentage needs one reference and one other model, so three or more get plain columns
  // without a difference.
  const bool compare = models.size() == 2;
  if (several) {
    out << "  " << PadRight("", NameWidth);
    for (const std::string& m : models) out << PadLeft(m, ValueWidth);
    if (compare) out << PadLeft("difference", ValueWidth);
    out << "\n";
  }
  for (const Row& r : rows) {
    out << "  " << PadRight(r.name, NameWidth);
    for (const Value& v : r.values) out << PadLeft(Shown(v), ValueWidth);
    // Reads both entries unconditionally: with two models each row must hold two values.
    if (compare) out << PadLeft(Difference(r.values[0], r.values[1]), ValueWidth);
    // Notes appear only where a single value column leaves the end of the line free for them.
    if (!several && !r.note.empty()) out << "  (" << r.note << ")";
    out << "\n";
  }
}

std::vector<std::string> Names(const std::vector<SectionResult>& results) {
  std::vector<std::string> n;
  for (const SectionResult& r : results) n.emplace_back(study::ModelName(r));
  return n;
}
std::vector<std::string> Names(const std::vector<SweepResult>& results) {
  std::vector<std::string> n;
  for (const SweepResult& r : results) n.emplace_back(study::ModelName(r));
  return n;
}

// Joins names as a sentence would: "a", "a and b", "a, b and c". With three names, i = 1 gets the
// comma and i = 2, the last, gets " and ". An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i)
    s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return s;
}

// The figures of a section (or of the inlet at a sweep's crossing), each
// model's own; `figures` is null where the model evaluated no section there
// (the library's crossing), whose peaks are then read off `velocity`.
struct Figures {
  // Both pointers borrow from the results being printed and own nothing, so a Figures must not
  // outlive that vector.
  const study::Series* velocity;
  const study::SectionFigures* figures;
};

void AddSectionRows(std::vector<Row>& rows, const CaseInputs& c,
                    const std::vector<Figures>& models) {
  const std::int32_t u = c.unitSystem;
  using study::Figure;
  // Each figure's row under its name and unit (results.h).
  auto add = [&](Figure figure, const char* note) {
    Row r{WithUnit(study::FigureName(figure).json, study::FigureUnit(figure, u)), {}, note};
    bool any = false;
    for (const Figures& f : models) {
      Value v = f.figures ? f.figures->Get(figure) : std::nullopt;
      if (!v && figure == Figure::FloodPeakVel) v = LargestFlood(*f.velocity);
      if (!v && figure == Figure::EbbPeakVel) v = LargestEbb(*f.velocity);
      r.values.push_back(v);
      any = any || r.values.back().has_value();
    }
    if (any) rows.push_back(r);
  };
  add(Figure::FloodPeakVel,
      "largest velocity into the bay, over the period (linear: of 97 half-hourly samples)");
  add(Figure::EbbPeakVel,
      "largest velocity out of the bay, over the period (linear: of 97 half-hourly samples)");
  add(Figure::TidalPrism, "flood volume per period");
  add(Figure::LagHighWater, "bay high water after the sea's, in degrees of the period");
  add(Figure::BayRange, "highest minus lowest bay level per period, averaged");
  add(Figure::SeaRange, "the same of the sea");
  add(Figure::RangeRatio, "bayRange / seaRange (ampRatio is the main constituent's)");
  add(Figure::MeanBayLevel, "mean bay level");
  add(Figure::MeanVelocity, "mean inlet velocity");
  add(Figure::KeuleganK, "Keulegan's repletion coefficient");
  add(Figure::KingK1, "King's friction number");
  add(Figure::KingK2, "King's inertia number");
  if (c.riverFlow != 0.0) add(Figure::RiverFlow, "into the bay");
}

// "converged" of each nonlinear result: what the figures are worth.
void ConvergedLine(std::ostream& out, const std::vector<bool>& converged,
                   const std::vector<bool>& nonlinear, bool periodic) {
  bool any = false;
  for (bool n : nonlinear) any = any || n;
  if (!any) return;
  out << "  " << PadRight("converged", NameWidth);
  for (std::size_t m = 0; m < converged.size(); ++m)
    out << PadLeft(nonlinear[m] ? (converged[m] ? "yes" : "NO") : "-", ValueWidth);
  if (converged.size() == 1 && !periodic)
    out << (converged[0] ? "  (the sea does not repeat: the figures are of the main periods "
                           "after the spin-up)"
                         : "  (the integration after the spin-up did not meet its tolerance: "
                           "the figures are less accurate than stated)");
  else if (converged.size() == 1)
    out << (converged[0] ? "  (periodic state found to the tolerance)"
                         : "  (the periodic state was not found to the tolerance: "
                           "the figures are less accurate than stated)");
  out << "\n";
}

// What the comparison cannot show: where the two models' figures differ in
// kind and not only in value.
void ComparisonNotes(std::ostream& out, bool crossing) {
  out << "  (ampRatio: every model's amplitude ratio of the main constituent; the\n"
         "   linear peaks are the largest of its 97 half-hourly samples, the\n"
         "   nonlinear ones of its continuous solution over the period"
      << (crossing ? "; each model at its own crossing area)\n" : ")\n");
}

void SectionRows(std::ostream& out, const CaseInputs& c,
                 const std::vector<SectionResult>& results) {
  const std::int32_t u = c.unitSystem;
  std::vector<Row> rows;
  auto both = [&](const std::string& name, const char* unit, const char* note, auto value) {
    Row r{WithUnit(name, unit), {}, note};
    for (const SectionResult& s : results) r.values.push_back(value(s));
    rows.push_back(r);
  };
  both("hydRadius", study::LengthUnit(u), "area / perimeter",
       [](const SectionResult& s) -> Value { return s.hydRadius; });
  both("ampRatio", "",
       "bay/sea amplitude, main constituent",
       [](const SectionResult& s) -> Value { return s.ampRatio; });
  both("equilVel", study::VelocityUnit(u), "equilibrium velocity of the area-prism relation",
       [](const SectionResult& s) -> Value { return s.equilVel; });
  std::vector<Figures> figures;
  for (const SectionResult& s : results) figures.push_back({&s.velocity, &s.figures});
  AddSectionRows(rows, c, figures);
  Rows(out, Names(results), rows);
  std::vector<bool> converged, nonlinear;
  bool periodic = true;
  for (const SectionResult& s : results) {
    converged.push_back(study::Converged(s));
    nonlinear.push_back(s.figures.converged.has_value());
    periodic = periodic && s.figures.periodic;
  }
  ConvergedLine(out, converged, nonlinear, periodic);
}

// The series of several models: the sea tide once, the bay tide and the
// velocity of each.
void SeriesColumns(std::ostream& out, std::int32_t u, const std::vector<SectionResult>& results) {
  const std::vector<std::string> names = Names(results);
  std::vector<std::string> heads = {"time [h]", WithUnit("seaTide", study::LengthUnit(u))};
  for (const std::string& m : names)
    heads.push_back(WithUnit("bayTide", study::LengthUnit(u)) + " " + m);
  for (const std::string& m : names)
    heads.push_back(WithUnit("velocity", study::VelocityUnit(u)) + " " + m);
  std::vector<std::size_t> widths;
  // Eleven characters hold a value such as -123.456789 with its six decimals; a longer heading
  // widens its column.
  for (const std::string& h : heads) widths.push_back(std::max<std::size_t>(h.size(), 11));
  // The time has one decimal and needs less room; nine still holds the eight characters of "time
  // [h]".
  widths[0] = 9;
  out << " ";
  for (std::size_t i = 0; i < heads.size(); ++i) out << " " << PadLeft(heads[i], widths[i]);
  out << "\n";
  // Time and sea tide are printed from the first result on behalf of all. The other results are
  // indexed by the same j, so their series must be at least as long as this time axis.
  const SectionResult& first = results.front();
  for (std::size_t j = 0; j < first.timeAxis.size(); ++j) {
    out << "  " << PadLeft(Fixed(first.timeAxis[j], 1), widths[0]) << " "
        << PadLeft(Fixed(first.seaTide[j], 6), widths[1]);
    // Columns 0 and 1 are time and sea tide. The counter then runs through all bay tides before
    // all velocities, as the heads do: with two models 2 and 3 are tides, 4 and 5 velocities.
    std::size_t col = 2;
    for (const SectionResult& r : results)
      out << " " << PadLeft(Fixed(r.bayTide[j], 6), widths[col++]);
    for (const SectionResult& r : results)
      out << " " << PadLeft(Fixed(r.velocity[j], 6), widths[col++]);
    out << "\n";
  }
}

// --- Sweeps.

std::string StepsText(const SweepResult& r, const char* areaUnit) {
  // Needs at least one step, because the last area is read at k - 1: 30 steps read sweepArea[0]
  // and sweepArea[29].
  const std::size_t k = static_cast<std::size_t>(r.steps);
  return std::to_string(r.steps) + " steps, trial areas " + Round(r.sweepArea[0]) + " to " +
         Round(r.sweepArea[k - 1]) + " " + areaUnit;
}

void EquilibriaRows(std::ostream& out, const CaseInputs& c,
                    const std::vector<SweepResult>& results) {
  const std::int32_t u = c.unitSystem;
  const std::string ha = WithUnit("area", study::AreaUnit(u));
  const std::string hv = WithUnit("velocity", study::VelocityUnit(u));
  // The criterion is taken from the first result and stands for all, so results printed together
  // must share it.
  out << "\nEquilibria (where the " << study::CriterionLabel(results[0].criterion)
      << " equals the equilibrium velocity)\n";
  // Two models whose equilibria are of the same kinds in the same order
  // are compared pair by pair; otherwise each model's are listed in turn.
  bool paired = results.size() == 2 &&
                results[0].equilibria.size() == results[1].equilibria.size();
  // Runs only when the counts agree, which keeps both indexes in range, and stops at the first
  // pair whose kinds differ.
  for (std::size_t i = 0; paired && i < results[0].equilibria.size(); ++i)
    paired = results[0].equilibria[i].kind == results[1].equilibria[i].kind;
  // Two models without any equilibrium also count as paired, but there is nothing to compare, so
  // they pass on to the listing per model below.
  if (paired && !results[0].equilibria.empty()) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < results[0].equilibria.size(); ++i) {
      const study::Equilibrium& a = results[0].equilibria[i];
      const study::Equilibrium& b = results[1].equilibria[i];
      const std::string kind = std::to_string(i + 1) + " " + study::KindName(a.kind);
      rows.push_back({kind + ": " + ha, {study::BestArea(a), study::BestArea(b)}, ""});
      // The blanks are as wide as the kind and its ": " in the row above, so the velocity label
      // stands directly under the area label.
      rows.push_back({std::string(kind.size() + 2, ' ') + hv,
                      {study::BestVelocity(a), study::BestVelocity(b)},
                      ""});
    }
    Rows(out, Names(results), rows);
    return;
  }
  for (const SweepResult& r : results) {
    if (results.size() > 1) out << "  " << study::ModelName(r) << " model:\n";
    EquilibriumLines(out, u, r.equilibria, "the crossing");
  }
}

void ReadingLines(std::ostream& out, const CaseInputs& c,
                  const std::vector<SweepResult>& results) {
  bool first = true;
  for (const SweepResult& r : results) {
    const study::Reading reading = study::ReadResult(c, r);
    const std::string of =
        results.size() > 1 ? std::string(" (") + study::ModelName(r) + ")" : std::string();
    if (!reading.river.empty()) {
      out << (first ? "\n" : "") << "River" << of << ": " << reading.river << ".\n";
      first = false;
    }
    if (reading.verdict.empty()) continue;
    out << (first ? "\n" : "") << "Reading" << of << ": " << reading.verdict << ".\n";
    for (const std::string& note : reading.notes) out << "  Note: " << note << ".\n";
    first = false;
  }
}

void CrossingRows(std::ostream& out, const CaseInputs& c,
                  const std::vector<SweepResult>& results) {
  const std::int32_t u = c.unitSystem;
  bool any = false;
  for (const SweepResult& r : results) any = any || r.crossingFound;
  out << "\nCrossing (the last equilibrium), the inlet evaluated there in full\n";
  // With no crossing in any model every row would be dashes, so one sentence replaces the table.
  if (!any) {
    out << "  no crossing: the curves do not cross\n";
    return;
  }
  std::vector<Row> rows;
  auto add = [&](const std::string& name, const char* unit, const char* note, auto value) {
    Row row{WithUnit(name, unit), {}, note};
    for (const SweepResult& r : results)
      row.values.push_back(r.crossingFound ? value(r) : std::nullopt);
    rows.push_back(row);
  };
  add("crossArea", study::AreaUnit(u), "", [](const SweepResult& r) -> Value { return r.crossArea; });
  add("crossVel", study::VelocityUnit(u), "",
      [](const SweepResult& r) -> Value { return r.crossVel; });
  add("ampRatio", "",
      "bay/sea amplitude, main constituent",
      [](const SweepResult& r) -> Value { return r.ampRatio; });
  add("hydRadius", study::LengthUnit(u), "",
      [](const SweepResult& r) -> Value { return r.hydRadius; });
  std::vector<Figures> figures;
  // Kept apart from `rows` at first, because these figures are not yet guarded by crossingFound as
  // the ones above are.
  std::vector<Row> extra;
  for (const SweepResult& r : results)
    figures.push_back({&r.velocity, r.crossing ? &r.crossing->figures : nullptr});
  AddSectionRows(extra, c, figures);
  for (Row& row : extra) {
    // The peaks fall back on the velocity series even for a model that has no crossing, which
    // would show a number for an inlet that was never found. Clearing the entry turns it into "-"
    // and leaves the difference blank.
    for (std::size_t m = 0; m < results.size(); ++m)
      if (!results[m].crossingFound) row.values[m].reset();
    rows.push_back(row);
  }
  Rows(out, Names(results), rows);
  for (const SweepResult& r : results)
    if (!r.crossingFound)
      out << "  (" << study::ModelName(r) << " model: no crossing, the curves do not cross)\n";
}

void CurveRows(std::ostream& out, const CaseInputs& c, const std::vector<SweepResult>& results) {
  const std::int32_t u = c.unitSystem;
  const bool compare = results.size() == 2;
  const std::vector<std::string> names = Names(results);
  const char* vel = study::VelocityUnit(u);
  // The heads and, further down, the cells are built separately but matched by position through
  // `widths`. A column added to one must be added at the same place in the other. Two models that
  // both have ebb velocities give nine columns: step, area, two peaks, difference, two ebb peaks,
  // difference, equilVel.
  std::vector<std::string> heads = {"step", WithUnit("sweepArea", study::AreaUnit(u))};
  // The model's name is added to a heading only when there are several to tell apart.
  auto suffix = [&](std::size_t m) { return results.size() > 1 ? " " + names[m] : std::string(); };
  for (std::size_t m = 0; m < results.size(); ++m)
    heads.push_back(WithUnit("peakVel", vel) + suffix(m));
  if (compare) heads.emplace_back("difference");
  // Ebb columns exist only for models that have such a curve, so the count decides whether there
  // is a pair to compare.
  std::size_t ebbModels = 0;
  for (std::size_t m = 0; m < results.size(); ++m) {
    if (!results[m].hasEbbVel) continue;
    heads.push_back(WithUnit("peakEbbVel", vel) + suffix(m));
    ++ebbModels;
  }
  if (compare && ebbModels == 2) heads.emplace_back("difference");
  heads.push_back(WithUnit("equilVel", vel));
  std::vector<std::size_t> widths;
  for (const std::string& h : heads) widths.push_back(std::max<std::size_t>(h.size(), 12));
  widths[0] = 4;
  out << "\nStability curves\n ";
  for (std::size_t i = 0; i < heads.size(); ++i) out << " " << PadLeft(heads[i], widths[i]);
  out << "\n";
  // The table runs to the longest sweep; shorter ones are filled out with dashes.
  std::size_t steps = 0;
  for (const SweepResult& r : results) steps = std::max(steps, static_cast<std::size_t>(r.steps));
  for (std::size_t i = 0; i < steps; ++i) {
    // Every model sweeps the same trial areas; a step is shown from any
    // model that reached it.
    auto at = [&](const SweepResult& r, const study::SweepArray& a) -> Value {
      // For sweeps of 20 and 30 steps, the row of step 25 shows "-" for the first model, and
      // Difference returns a blank for the pair.
      if (i >= static_cast<std::size_t>(r.steps)) return std::nullopt;
      return a[i];
    };
    // Finds the first model that has this step. It cannot stay null: i is below the largest step
    // count, so at least one result reaches it.
    const SweepResult* reached = nullptr;
    for (const SweepResult& r : results)
      if (!reached && i < static_cast<std::size_t>(r.steps)) reached = &r;
    std::vector<std::string> cells = {std::to_string(i + 1), Round(reached->sweepArea[i])};
    std::vector<Value> peak, ebb;
    for (const SweepResult& r : results) {
      peak.push_back(at(r, r.peakVel));
      cells.push_back(Shown(peak.back()));
    }
    // Pushed even when blank, since skipping it would move the later cells one column to the left.
    if (compare) cells.push_back(Difference(peak[0], peak[1]));
    for (const SweepResult& r : results) {
      if (!r.hasEbbVel) continue;
      ebb.push_back(at(r, r.ebbVel));
      cells.push_back(Shown(ebb.back()));
    }
    if (compare && ebbModels == 2) cells.push_back(Difference(ebb[0], ebb[1]));
    // One column serves all models, read from the same result as the trial area so that the two
    // belong together.
    cells.push_back(Round(reached->equilVel[i]));
    out << " ";
    for (std::size_t j = 0; j < cells.size(); ++j) out << " " << PadLeft(cells[j], widths[j]);
    out << "\n";
  }
}

void SweepTable(std::ostream& out, const CaseInputs& c, const std::vector<SweepResult>& results) {
  const char* area = study::AreaUnit(c.unitSystem);
  TableInputs(out, c, study::Mode::Sweep);
  out << "\nSweep";
  if (results.size() == 1) {
    out << study::OfModel(results[0].model, " of the ") << " by the "
        << study::CriterionLabel(results[0].criterion) << ": " << StepsText(results[0], area)
        << "\n";
  } else {
    out << "s of the " << Joined(Names(results)) << " models by the "
        << study::CriterionLabel(results[0].criterion) << ":\n";
    for (const SweepResult& r : results)
      out << "  " << PadRight(study::ModelName(r), 10) << StepsText(r, area) << "\n";
  }
  EquilibriaRows(out, c, results);
  ReadingLines(out, c, results);
  CrossingRows(out, c, results);
  std::vector<bool> converged, nonlinear;
  bool periodic = true;
  for (const SweepResult& r : results) {
    converged.push_back(study::Converged(r));
    nonlinear.push_back(r.crossing && r.crossing->figures.converged.has_value());
    periodic = periodic && (!r.crossing || r.crossing->figures.periodic);
  }
  ConvergedLine(out, converged, nonlinear, periodic);
  if (results.size() > 1) ComparisonNotes(out, true);
  CurveRows(out, c, results);
}

}  // namespace

// The heading takes its area from the first result, so all results must be for the same section.
// One model gets the notes beside its figures and the plain series table; several get comparison
// columns.
void WriteSectionTable(std::ostream& out, const CaseInputs& inputs,
                       const std::vector<SectionResult>& results) {
  const CaseInputs& c = inputs;
  TableInputs(out, c, study::Mode::Section);
  out << "\nSection of area " << Round(results[0].areaOut) << " "
      << study::AreaUnit(c.unitSystem);
  if (results.size() == 1)
    out << study::OfModel(results[0].model, ", ") << "\n";
  else
    out << ": the " << Joined(Names(results)) << " models\n";
  SectionRows(out, c, results);
  if (results.size() > 1) ComparisonNotes(out, false);
  out << "\nSeries over 48 hours\n";
  if (results.size() == 1)
    SeriesTable(out, c.unitSystem, results[0].timeAxis, results[0].seaTide, results[0].bayTide,
                results[0].velocity);
  else
    SeriesColumns(out, c.unitSystem, results);
}

void WriteSections(std::ostream& out, Format format, const CaseInputs& inputs,
                   const std::vector<SectionResult>& results) {
  const CaseInputs& c = inputs;
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    // Keyed by model name even for a single result, and in the order of `results`, which
    // ordered_json preserves. Two results with the same name would share a key, the later
    // replacing the earlier.
    for (const SectionResult& r : results) j[study::ModelName(r)] = study::SectionJson(c, r);
    out << j.dump(2) << "\n";
    return;
  }
  if (format == Format::Csv) {
    std::string head = "timeAxis";
    // Columns are grouped by model, with the model's name after a dot: timeAxis, then seaTide,
    // bayTide and velocity of the first, then of the next. The text table groups by quantity
    // instead.
    for (const SectionResult& r : results)
      for (const char* s : {"seaTide", "bayTide", "velocity"})
        head += std::string(",") + s + "." + study::ModelName(r);
    out << head << "\r\n";
    // The first result's time axis sets the number of lines, so every series must reach that
    // length.
    for (std::size_t j = 0; j < results[0].timeAxis.size(); ++j) {
      std::string line;
      study::AppendShortest(line, results[0].timeAxis[j]);
      for (const SectionResult& r : results) {
        // Must keep the order of the three names in the header loop above, as nothing else ties a
        // number to its column.
        for (double v : {r.seaTide[j], r.bayTide[j], r.velocity[j]}) {
          line += ',';
          study::AppendShortest(line, v);
        }
      }
      out << line << "\r\n";
    }
    return;
  }
  WriteSectionTable(out, c, results);
}

void WriteSweeps(std::ostream& out, Format format, const CaseInputs& inputs,
                 const std::vector<SweepResult>& results) {
  const CaseInputs& c = inputs;
  if (format == Format::Json) {
    // Each sweep's JSON with its reading.
    const auto withReading = [&](const SweepResult& r) {
      nlohmann::ordered_json one = study::SweepJson(c, r);
      one["reading"] = study::ReadingJson(study::ReadResult(c, r));
      return one;
    };
    if (results.size() == 1) {
      out << withReading(results[0]).dump(2) << "\n";
      return;
    }
    nlohmann::ordered_json j;
    for (const SweepResult& r : results) j[study::ModelName(r)] = withReading(r);
    out << j.dump(2) << "\n";
    return;
  }
  if (format == Format::Csv) {
    out << study::SweepsCsv(results);
    return;
  }
  SweepTable(out, c, results);
}

}  // namespace zef::cli
