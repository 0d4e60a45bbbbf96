// Many sweeps as a table: named columns, one case a row, as a CSV batch file
// or a data frame brings them. One set of checks of the columns as a whole,
// one row loop, one set of output columns, for every front end.
//
//   ReadColumns    the columns: each names a sweep input (either spelling;
//                  not the sea tide's constituent, duration or seaLevelFile,
//                  which a row does not take), or is the label column
//                  "name" or the model column "model" (linear or nonlinear,
//                  per row); none twice.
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
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/case_parse.h"
#include "study/criterion.h"
#include "study/keys.h"
#include "study/model.h"
#include "study/results.h"

namespace zef::study {

// Problems with the table as a whole (its columns, the overrides), as
// opposed to problems of one row, which go to its status. The text names no
// file: the caller adds it.
class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The column passed through as each row's label.
constexpr const char* LabelColumn = "name";
// The column that chooses each row's model by name (ModelFromName); an
// empty cell leaves RowOptions::model.
constexpr const char* ModelColumn = "model";

// The columns a table run adds after the inputs: steps, crossArea,
// crossVel, ampRatio, status (in the key style asked for).
const std::array<const char*, 5>& OutputColumns(KeyStyle style);

// A row's status: these three, or "error: " and what is wrong with the row.
constexpr const char* StatusOk = "ok";
constexpr const char* StatusNoCrossing = "no crossing";
// The nonlinear model did not find a periodic state to its tolerance: the
// row's figures are given, but less accurate than stated.
constexpr const char* StatusNotConverged = "not converged";

// How the columns of a table map to keys.
struct TableLayout {
  std::vector<std::string> names;            // as given
  std::vector<std::optional<Key>> columnKey;  // nullopt for the label and model
  int modelColumn = -1;                       // the model column, or -1
  std::array<int, KeyCount> column{};         // column of a key, or -1
  std::array<int, KeyCount> overrideIndex{};  // index into overrides, or -1
  std::vector<KeyOverride> overrides;
  std::vector<Key> extraKeys;                 // overridden, without a column
};

// ReadColumns - the layout of the column names (trim them first if the
// source pads them). Throws TableError on an unknown name, a key that is
// not a sweep input or not one a row takes, or a key, the label or the
// model column given twice.
TableLayout ReadColumns(const std::vector<std::string>& names);

// AddOverrides - adds values for every row; each must be a valid value on
// its own, or TableError ("--set KEY=VALUE: what is wrong").
void AddOverrides(TableLayout& layout, const std::vector<KeyOverride>& overrides);

// MissingKeys - the required keys the layout gives no value for, in key
// order (prismCoef/prismExp are required only by rows with a custom
// relation, which find out for themselves).
std::vector<Key> MissingKeys(const TableLayout& layout);

// The outcome of one row.
struct RowOutcome {
  std::optional<SweepSummary> summary;  // nullopt when the row was refused
  std::string status;                   // StatusOk, StatusNoCrossing, "error: ..."
};

// One row's values, one cell per column of the layout; nullopt is a value
// not given (an empty field, a missing value). The label column's cell is
// not read; the model column's is the model's name.
using RowCells = std::vector<std::optional<InputValue>>;

// Fills the cells of row `row`; returns what makes the whole row unreadable
// (a malformed record, the wrong number of fields), or "" when it is read.
using RowReader = std::function<std::string(std::size_t row, RowCells& cells)>;

// Receives the outcome of row `row`. Called on the worker threads, once per
// row, in no particular order: store by row.
using RowWriter = std::function<void(std::size_t row, const RowOutcome& outcome)>;

struct RowOptions {
  unsigned threads = 0;              // 0 = every core
  const Model* model = nullptr;      // nullptr = LinearModel()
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
  std::string name;                              // either spelling, or "name"
  std::vector<std::optional<InputValue>> values;  // one per row
};

// The outputs, row for row: crossArea, crossVel and ampRatio are NaN when
// the row has no crossing or was refused, steps 0 when refused.
struct TableResults {
  std::vector<std::int32_t> steps;
  std::vector<double> crossArea;
  std::vector<double> crossVel;
  std::vector<double> ampRatio;
  std::vector<std::string> status;
};

// CheckTableColumns - ReadColumns and MissingKeys for a table without
// overrides: TableError "tideAmp: missing (no column; also missing: period)"
// when keys are missing.
TableLayout CheckTableColumns(const std::vector<std::string>& names);

// RunTable - every row of the columns (each must have `rows` values, or
// TableError); the label column's values are not read. A model column
// beside options.model is a TableError (the model is chosen one way).
TableResults RunTable(const std::vector<TableColumn>& columns, std::size_t rows,
                      const RowOptions& options);

}  // namespace zef::study

#endif
