// Many sweeps as a table: named columns, one case a row, as a CSV batch file
// or a data frame brings them. One set of checks of the columns as a whole,
// one row loop, one set of output columns, for every front end.
//
//   ReadColumns    the columns: each names a sweep input (either spelling;
//                  not the sea tide's constituent, duration or seaLevelFile,
//                  which a row does not take), is the model column "model"
//                  (linear or nonlinear, per row), is a result column of an
//                  earlier run (OutputColumns, in either style: recomputed),
//                  or is anything else (a site name, an id: passed through
//                  unchanged); no input and no model column twice.
//   AddOverrides   values for every row (KeyOverride), which supply a
//                  column the table lacks or replace one it has.
//   MissingKeys    required keys with neither a column nor an override.
//   RunRows        every row built (CaseBuilder), checked and swept on all
//                  cores; a refused row (bad inputs, or a sweep without a
//                  finite answer) gets its reason in its status and the
//                  others complete.
//   RunTable       the whole of it for columns held in memory.
//
// Row results do not depend on the thread count (each row is one sweep of
// its own); messages name the keys as the columns spell them.
#ifndef ZEFCALC_STUDY_CASE_TABLE_H
#define ZEFCALC_STUDY_CASE_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/case/case_parse.h"
#include "study/case/case_warnings.h"
#include "study/models/criterion.h"
#include "study/case/keys.h"
#include "study/models/model.h"
#include "study/models/results.h"

namespace zef::study {

// Problems with the table as a whole (its columns, the overrides), as
// opposed to problems of one row, which go to its status. The text names no
// file: the caller adds it.
class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The column that chooses each row's model by name (ModelFromName); an
// empty cell leaves RowOptions::model. It is written back unchanged.
constexpr const char* ModelColumn = "model";

// The columns a table run adds after the inputs: steps, crossArea,
// crossVel, ampRatio, status, then the reading of the row's sweep
// (RowReading): crossKind, stableArea, unstableArea, reading (in the key
// style asked for).
inline constexpr std::size_t OutputColumnCount = 9;
const std::array<const char*, OutputColumnCount>& OutputColumns(KeyStyle style);

// What a column of a table is.
enum class ColumnRole {
  Input,        // a sweep input, read for every row
  Model,        // the model column: read for every row, written back unchanged
  PassThrough,  // not an input: written back unchanged
  Result,       // an output column of an earlier run: dropped, recomputed
};

// A row's status: these three, or "error: " and what is wrong with the row.
constexpr const char* StatusOk = "ok";
constexpr const char* StatusNoCrossing = "no crossing";
// The nonlinear model did not find a periodic state to its tolerance: the
// row's figures are given, but less accurate than stated.
constexpr const char* StatusNotConverged = "not converged";

// How the columns of a table map to keys.
struct TableLayout {
  std::vector<std::string> names;            // as given
  std::vector<ColumnRole> role;              // of each column
  std::vector<std::optional<Key>> columnKey;  // of each input column
  int modelColumn = -1;                       // the model column, or -1
  std::array<int, KeyCount> column{};         // column of a key, or -1
  std::array<int, KeyCount> overrideIndex{};  // index into overrides, or -1
  std::vector<KeyOverride> overrides;
  std::vector<Key> extraKeys;                 // overridden, without a column
};

// ReadColumns - the layout of the column names (trim them first if the
// source pads them). Throws TableError on a key that is not a sweep input
// ("area") or not one a row takes, or an input or the model column given
// twice (an input under either spelling).
TableLayout ReadColumns(const std::vector<std::string>& names);

// MissingKeyHint - for a required key without a column: a passed-through
// column whose name differs from the key only in case, '_', '-' or blanks
// ("Manning_N" for manningN), as " (the column \"Manning_N\" is passed
// through as it is not an input name; name it manningN if it is that)",
// or "".
std::string MissingKeyHint(const TableLayout& layout, Key key);

// AddOverrides - adds values for every row; each must be a valid value on
// its own, or TableError ("--set KEY=VALUE: what is wrong").
void AddOverrides(TableLayout& layout, const std::vector<KeyOverride>& overrides);

// MissingKeys - the required keys the layout gives no value for, in key
// order (prismCoef/prismExp are required only by rows with a custom
// relation, which find out for themselves).
std::vector<Key> MissingKeys(const TableLayout& layout);

// What the reading of a row's sweep (ReadResult, reading.h) says: the
// kind of its crossing (the last equilibrium), its stable area (the largest
// stable equilibrium, refined) and the unstable one below it (where the
// range that settles there begins; without a stable area the smallest
// unstable one), NaN where there is none or the samples cannot show the
// curves, the verdict, and the reading's warnings with their kinds
// (Reading::warnings, Reading::warningKinds) as it gives them.
struct RowReading {
  const char* crossKind = "";  // "stable", "unstable"; "" without a crossing
  bool resolved = false;
  double stableArea = std::numeric_limits<double>::quiet_NaN();
  double unstableArea = std::numeric_limits<double>::quiet_NaN();
  std::string verdict;
  std::vector<std::string> warnings;
  std::vector<WarningKind> warningKinds;
};

// The outcome of one row.
struct RowOutcome {
  std::optional<SweepSummary> summary;  // nullopt when the row was refused
  std::string status;                   // StatusOk, StatusNoCrossing, "error: ..."
  // Of a row that was run: its case's own warnings (prismCoef/prismExp
  // ignored); its sweep's are its reading's.
  std::vector<CaseWarning> warnings;
  RowReading reading;                   // of a row that was run
};

// WarningKindsOf - the kinds of a row's warnings: its case's, then its
// reading's.
std::vector<WarningKind> WarningKindsOf(const RowOutcome& outcome);

// How many rows had each kind of warning, and the first of them (its index,
// or whatever number the caller gives rows by).
struct WarningCounts {
  std::array<std::uint64_t, WarningKindCount> rows{};
  std::array<std::uint64_t, WarningKindCount> first{};
  void Add(const std::vector<WarningKind>& kinds, std::uint64_t row);
};

// The warning of table rows of one kind, after "N rows ": e.g. "with
// prismCoef/prismExp and a built-in relation set, which ignores them".
const char* RowWarningText(WarningKind kind);

// One row's values, one cell per column of the layout; nullopt is a value
// not given (an empty field, a missing value). Only input columns' cells
// and the model column's (the model's name) are read.
using RowCells = std::vector<std::optional<InputValue>>;

// Fills the cells of row `row`; returns what makes the whole row unreadable
// (a malformed record, the wrong number of fields), or "" when it is read.
using RowReader = std::function<std::string(std::size_t row, RowCells& cells)>;

// Receives the outcome of row `row`. Called on the worker threads, once per
// row, in no particular order: store by row.
using RowWriter = std::function<void(std::size_t row, const RowOutcome& outcome)>;

struct RowOptions {
  unsigned threads = 0;              // 0 = every core
  const Model* model = nullptr;      // nullptr = DefaultModel()
  Criterion criterion = Criterion::Flood;
  bool snakeCaseMessages = false;    // SnakeCaseKeys on every row error
};

// RunRow - one row: its cells (the overridden ones skipped), the overrides,
// CaseBuilder, the row's model (its model cell, else options.model) and
// its refusals, and its sweep by options.criterion (RunSweep). A sweep
// without a finite answer (SweepNotFinite) is a refused row like one whose
// inputs are refused; one that the model cannot solve (it throws
// std::invalid_argument) too.
RowOutcome RunRow(const TableLayout& layout, const RowCells& cells,
                  const RowOptions& options);

// RunRows - RunRow for rows 0 .. rows-1 on the pool (ParallelFor). An
// exception of the reader or of a row becomes that row's error status.
void RunRows(const TableLayout& layout, std::size_t rows, const RowReader& read,
             const RowWriter& write, const RowOptions& options);

// --- Columns held in memory (a data frame).

struct TableColumn {
  std::string name;                              // an input in either spelling, or any other
  std::vector<std::optional<InputValue>> values;  // one per row; read for inputs only
};

// The outputs, row for row: crossArea, crossVel and ampRatio are NaN when
// the row has no crossing or was refused, steps 0 when refused.
struct TableResults {
  std::vector<std::int32_t> steps;
  std::vector<double> crossArea;
  std::vector<double> crossVel;
  std::vector<double> ampRatio;
  std::vector<std::string> status;
  std::vector<RowReading> reading;  // empty verdicts for refused rows
  WarningCounts warnings;
};

// CheckTableColumns - ReadColumns and MissingKeys for a table without
// overrides: TableError "tideAmp: missing (no column; also missing: period)"
// when keys are missing.
TableLayout CheckTableColumns(const std::vector<std::string>& names);

// RunTable - every row of the columns (each input column and the model
// column must have `rows` values, or TableError); other columns' values are
// not read. A model column beside options.model is a TableError (the model
// is chosen one way).
TableResults RunTable(const std::vector<TableColumn>& columns, std::size_t rows,
                      const RowOptions& options);

}  // namespace zef::study

#endif
