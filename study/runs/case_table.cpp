#include "study/runs/case_table.h"

#include <cctype>
#include <exception>
#include <limits>

#include "study/case/case_error.h"
#include "study/models/finite_answer.h"
#include "study/models/model_registry.h"
#include "study/case/number_format.h"
#include "study/runs/reading.h"
#include "study/support/parallel.h"
#include "study/runs/run.h"

namespace zef::study {

namespace {

// The layout's per-key arrays have KeyCount entries and are indexed with this, so the enumerators
// must run from 0 to KeyCount - 1. AddOverrides casts such an index back to a Key.
std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

std::string RowError(const std::string& what, const RowOptions& options) {
  return "error: " + (options.snakeCaseMessages ? SnakeCaseKeys(what) : what);
}

// A row takes the harmonic tide only: the constituents and the record are
// tables and files of their own, and their duration goes with them.
bool TableTakes(Key key) {
  return key != Key::Constituent && key != Key::Duration && key != Key::SeaLevelFile;
}

std::string NotATableInput() {
  return std::string("not an input of a table of cases (a row takes the harmonic tide, ") +
         KeyName(Key::TideAmp) + " and " + KeyName(Key::TideAmp2) +
         "; a case file takes the others)";
}

// The model named by a model cell.
const Model* ModelOfCell(const InputValue& cell, std::string& what) {
  const bool text = cell.kind == InputValue::Kind::Text || cell.kind == InputValue::Kind::String;
  // Blanks are trimmed from a copy, so the message below still quotes the cell as it was written.
  std::string name = text ? cell.text : std::string();
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
  std::string problem;
  // A cell that holds no text skips the lookup and is reported as "(not a name)". What ModelByName
  // leaves in problem is dropped, because the text below names the column and lists the choices.
  if (const Model* m = text ? ModelByName(name, problem) : nullptr) return m;
  what = std::string(ModelColumn) + ": unknown model " +
         (text ? "\"" + ForMessage(cell.text) + "\"" : std::string("(not a name)")) +
         " (use " + ModelChoices() + ")";
  return nullptr;
}

// The reading of a row's sweep, without a smaller areaScale looked for or
// a second criterion (a row is one sweep).
RowReading ReadRow(const CaseInputs& inputs, const SweepResult& sweep, const Model& model) {
  RowReading out;
  const Reading reading = ReadResult(inputs, sweep, model, {false, false});
  out.resolved = reading.resolved;
  out.verdict = reading.verdict;
  out.warnings = reading.warnings;
  out.warningKinds = reading.warningKinds;
  if (sweep.crossingFound && !sweep.equilibria.empty())
    out.crossKind = KindName(sweep.equilibria.back().kind);
  if (!reading.resolved) return out;
  out.stableArea = LargestStableArea(reading);
  const AreaRange* settling = nullptr;
  for (const AreaRange& r : reading.ranges)
    if (r.fate == Fate::Settles && r.settlesAt == out.stableArea) settling = &r;
  if (settling != nullptr) {
    if (!settling->fromIsEnd) out.unstableArea = settling->from;
  } else if (!reading.ranges.empty() && !reading.ranges.front().toIsEnd) {
    out.unstableArea = reading.ranges.front().to;
  }
  return out;
}

}  // namespace

std::vector<WarningKind> WarningKindsOf(const RowOutcome& outcome) {
  std::vector<WarningKind> kinds;
  for (const CaseWarning& w : outcome.warnings) kinds.push_back(w.kind);
  kinds.insert(kinds.end(), outcome.reading.warningKinds.begin(),
               outcome.reading.warningKinds.end());
  return kinds;
}

void WarningCounts::Add(const std::vector<WarningKind>& kinds, std::uint64_t row) {
  std::array<bool, WarningKindCount> seen{};
  for (const WarningKind kind : kinds) {
    const auto k = static_cast<std::size_t>(kind);
    if (seen[k]) continue;
    seen[k] = true;
    if (rows[k]++ == 0) first[k] = row;
  }
}

const char* RowWarningText(WarningKind kind) {
  switch (kind) {
    case WarningKind::PrismIgnored:
      return "with prismCoef/prismExp and a built-in relation set, which ignores them";
    case WarningKind::PerimeterTooSmall:
      return "with a perimeter too short to hold the largest trial areas of the sweep "
             "(a half-circle of perimeter P holds at most P^2/(2 pi))";
    case WarningKind::OvertidePhase:
      return "run by the library's linear model with an overtide (tideAmp2), whose fixed "
             "phase decides the equilibria of the ebb or the larger peak (compare "
             "the harmonic and nonlinear models)";
  }
  return "";
}

const std::array<const char*, OutputColumnCount>& OutputColumns(KeyStyle style) {
  static const std::array<const char*, OutputColumnCount> camel = {
      "steps", "crossArea", "crossVel", "ampRatio", "status",
      "crossKind", "stableArea", "unstableArea", "reading"};
  static const std::array<const char*, OutputColumnCount> snake = {
      "steps", "cross_area", "cross_vel", "amp_ratio", "status",
      "cross_kind", "stable_area", "unstable_area", "reading"};
  return style == KeyStyle::Camel ? camel : snake;
}

namespace {

// Both styles are tried whatever style this run writes, so the output columns of an earlier run
// are recognized in either.
bool IsResultColumn(const std::string& name) {
  for (KeyStyle style : {KeyStyle::Camel, KeyStyle::Snake})
    for (const char* c : OutputColumns(style))
      if (name == c) return true;
  return false;
}

// A name as a careless hand may write a key: lower case, without '_', '-'
// and blanks.
std::string Folded(const std::string& name) {
  std::string s;
  // std::tolower is undefined for negative values other than EOF, so a char is made unsigned
  // first; bytes beyond ASCII may be negative.
  for (char c : name)
    if (c != '_' && c != '-' && c != ' ' && c != '\t')
      s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Every path through the loop that does not throw adds one entry each to names, role and
// columnKey, so the three stay parallel and one column index serves them all.
TableLayout ReadColumns(const std::vector<std::string>& names) {
  TableLayout L;
  // The arrays start at zero, which is a valid column and override index, so "none" has to be
  // filled in as -1.
  L.column.fill(-1);
  L.overrideIndex.fill(-1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    L.names.push_back(name);
    if (name == ModelColumn) {
      if (L.modelColumn >= 0) throw TableError(name + ": column appears twice");
      L.modelColumn = static_cast<int>(i);
      L.role.push_back(ColumnRole::Model);
      L.columnKey.push_back(std::nullopt);
      continue;
    }
    const std::optional<Key> key = KeyFromName(name);
    if (!key) {
      // Columns without a key are not checked for repeats: two pass-through columns may share a
      // name.
      L.role.push_back(IsResultColumn(name) ? ColumnRole::Result : ColumnRole::PassThrough);
      L.columnKey.push_back(std::nullopt);
      continue;
    }
    if (!KeyApplies(*key, Mode::Sweep))
      throw TableError(name + ": not a sweep input (a sweep takes areaScale)");
    if (!TableTakes(*key)) throw TableError(name + ": " + NotATableInput());
    const std::size_t k = Index(*key);
    // The test is by key, not by name, so two columns that spell one input differently collide
    // here.
    if (L.column[k] >= 0) throw TableError(name + ": column appears twice");
    L.column[k] = static_cast<int>(i);
    L.role.push_back(ColumnRole::Input);
    L.columnKey.push_back(key);
  }
  return L;
}

std::string MissingKeyHint(const TableLayout& L, Key key) {
  const std::string want = Folded(KeyName(key, KeyStyle::Camel));
  for (std::size_t i = 0; i < L.names.size(); ++i) {
    if (L.role[i] == ColumnRole::PassThrough && Folded(L.names[i]) == want)
      return " (the column \"" + ForMessage(L.names[i]) +
             "\" is passed through as it is not an input name; name it " +
             KeyName(key) + " if it is that)";
  }
  return {};
}

void AddOverrides(TableLayout& L, const std::vector<KeyOverride>& overrides) {
  for (const KeyOverride& o : overrides) {
    // A fresh builder for each override means that the first error in it belongs to this value.
    // Finish is not called, so rules that involve several inputs wait until RunRow.
    CaseBuilder probe(Mode::Sweep);
    if (!probe.Set(o.key, InputValue::FromText(o.value)))
      throw TableError("--set " + ForMessage(o.key) + "=" + ForMessage(o.value) +
                       ": " + probe.Errors().front().what);
    // The dereference relies on Set having accepted the key's name above, so this check must stay
    // after it.
    if (!TableTakes(*KeyFromName(o.key)))
      throw TableError("--set " + ForMessage(o.key) + "=" + ForMessage(o.value) +
                       ": " + NotATableInput());
    const std::size_t k = Index(*KeyFromName(o.key));
    // The index is set just below, so a key overridden twice enters extraKeys only once.
    if (L.overrideIndex[k] < 0 && L.column[k] < 0)
      L.extraKeys.push_back(static_cast<Key>(k));
    // A repeated key moves the index to its latest override. The earlier one stays in the list,
    // and RunRow hands both to the builder in the order given.
    L.overrideIndex[k] = static_cast<int>(L.overrides.size());
    L.overrides.push_back(o);
  }
}

std::vector<Key> MissingKeys(const TableLayout& L) {
  std::vector<Key> missing;
  for (Key key : AllKeys()) {
    const std::size_t k = Index(key);
    if (KeyRequired(key, Mode::Sweep, FirstBuiltInRelation) && L.column[k] < 0 &&
        L.overrideIndex[k] < 0)
      missing.push_back(key);
  }
  return missing;
}

RowOutcome RunRow(const TableLayout& L, const RowCells& cells,
                  const RowOptions& options) {
  CaseBuilder b(Mode::Sweep);
  for (std::size_t i = 0; i < L.names.size() && i < cells.size(); ++i) {
    const std::optional<Key>& key = L.columnKey[i];
    if (!key || !cells[i]) continue;  // the label, or not given
    if (L.overrideIndex[Index(*key)] >= 0) continue;
    b.Set(L.names[i], *cells[i]);
  }
  for (const KeyOverride& o : L.overrides)
    b.Override(o.key, InputValue::FromText(o.value));
  const std::optional<CaseInputs> c = b.Finish();
  RowOutcome out;
  if (!c) {
    out.status = RowError(JoinErrors(b.Errors()), options);
    return out;
  }
  const Model* model = options.model ? options.model : &DefaultModel();
  const std::size_t modelCell = static_cast<std::size_t>(L.modelColumn);
  if (L.modelColumn >= 0 && modelCell < cells.size() && cells[modelCell]) {
    std::string what;
    model = ModelOfCell(*cells[modelCell], what);
    if (model == nullptr) {
      out.status = RowError(what, options);
      return out;
    }
  }
  if (const std::string refused = Refusals(*c, *model); !refused.empty()) {
    out.status = RowError(refused, options);
    return out;
  }
  const SweepResult sweep = RunSweep(*c, *model, options.criterion);
  // Curves that are not finite are no answer: "no crossing" would be a
  // finding the sweep never made.
  const std::string notFinite = SweepNotFinite(*c, sweep);
  if (!notFinite.empty()) {
    out.status = RowError(notFinite, options);
    return out;
  }
  out.summary = Summarize(sweep);
  out.reading = ReadRow(*c, sweep, *model);
  out.status = !out.summary->converged      ? StatusNotConverged
               : out.summary->crossingFound ? StatusOk
                                            : StatusNoCrossing;
  out.warnings = b.Warnings();
  return out;
}

void RunRows(const TableLayout& layout, std::size_t rows, const RowReader& read,
             const RowWriter& write, const RowOptions& options) {
  ParallelFor(rows, options.threads, [&](std::size_t row) {
    RowOutcome outcome;
    try {
      RowCells cells(layout.names.size());
      const std::string unreadable = read(row, cells);
      if (!unreadable.empty())
        outcome.status = RowError(unreadable, options);
      else
        outcome = RunRow(layout, cells, options);
    } catch (const std::exception& e) {
      outcome = RowOutcome{std::nullopt, RowError(e.what(), options), {}, {}};
    }
    write(row, outcome);
  });
}

TableLayout CheckTableColumns(const std::vector<std::string>& names) {
  TableLayout layout = ReadColumns(names);
  const std::vector<Key> missing = MissingKeys(layout);
  if (missing.empty()) return layout;
  std::string what = std::string(KeyName(missing.front())) + ": missing (no column";
  for (std::size_t i = 1; i < missing.size(); ++i)
    what += std::string(i == 1 ? "; also missing: " : ", ") + KeyName(missing[i]);
  // The hint is looked up for the first missing key alone, the one that opens the message.
  throw TableError(what + ")" + MissingKeyHint(layout, missing.front()));
}

TableResults RunTable(const std::vector<TableColumn>& columns, std::size_t rows,
                      const RowOptions& options) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const TableColumn& c : columns) names.push_back(c.name);
  const TableLayout layout = CheckTableColumns(names);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TableColumn& c = columns[i];
    const bool read = layout.role[i] == ColumnRole::Input || layout.role[i] == ColumnRole::Model;
    if (read && c.values.size() != rows)
      throw TableError(c.name + ": has " + Counted(c.values.size(), "value", "values") +
                       ", expected " + std::to_string(rows));
  }
  if (layout.modelColumn >= 0 && options.model != nullptr)
    throw TableError(std::string(ModelColumn) +
                     ": given as a column and for every row; choose the model one way");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  TableResults r;
  r.steps.assign(rows, 0);
  r.crossArea.assign(rows, nan);
  r.crossVel.assign(rows, nan);
  r.ampRatio.assign(rows, nan);
  r.status.assign(rows, std::string());
  r.reading.assign(rows, RowReading{});
  std::vector<std::vector<WarningKind>> warnings(rows);
  RunRows(
      layout, rows,
      [&](std::size_t row, RowCells& cells) {
        for (std::size_t i = 0; i < columns.size(); ++i)
          if (layout.columnKey[i] || static_cast<int>(i) == layout.modelColumn)
            cells[i] = columns[i].values[row];
        return std::string();
      },
      [&](std::size_t row, const RowOutcome& o) {
        r.status[row] = o.status;
        warnings[row] = WarningKindsOf(o);
        r.reading[row] = o.reading;
        if (!o.summary) return;
        r.steps[row] = o.summary->steps;
        if (!o.summary->crossingFound) return;
        r.crossArea[row] = o.summary->crossArea;
        r.crossVel[row] = o.summary->crossVel;
        r.ampRatio[row] = o.summary->ampRatio;
      },
      options);
  for (std::size_t row = 0; row < rows; ++row)
    r.warnings.Add(warnings[row], row);
  return r;
}

}  // namespace zef::study
