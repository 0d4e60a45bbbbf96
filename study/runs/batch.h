// Many sweeps at once.
//
// RunCases runs a vector of checked cases on N threads and returns their
// summaries in the same order (for benchmarks and in-process callers).
// RunCsvBatch streams a CSV file of cases, one a row, to a CSV file of
// results: it reads a chunk of rows, computes them on the pool, writes them
// in input order and goes on, so memory stays bounded however long the file.
// Both go through the table's row loop and the pool of parallel.h.
#ifndef ZEFCALC_STUDY_BATCH_H
#define ZEFCALC_STUDY_BATCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/case/case_parse.h"
#include "study/runs/case_table.h"
#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/support/parallel.h"
#include "study/models/results.h"
#include "study/runs/run.h"

namespace zef::study {

// RunCases - the sweep summaries of `cases`, in order. The cases must have
// passed CheckCase (Mode::Sweep).
std::vector<SweepSummary> RunCases(const std::vector<CaseInputs>& cases,
                                   unsigned threads = 0,
                                   const Model& model = DefaultModel());

struct CsvBatchOptions {
  unsigned threads = 0;          // 0 = every core
  std::size_t chunkRows = 4096;  // rows read, computed and written at once
  const Model* model = nullptr;  // nullptr = DefaultModel(); not with a model column
  Criterion criterion = Criterion::Flood;
  // Values for every row, by key name (either spelling): supply a column the
  // file lacks or override one it has.
  std::vector<KeyOverride> overrides;
  // Called after each chunk is written: rows done, input bytes consumed.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
};

struct CsvBatchStats {
  std::uint64_t rows = 0;        // data rows read (= rows written)
  std::uint64_t badRows = 0;     // rows whose status is an error
  std::uint64_t noCrossing = 0;  // good rows whose sweep found no crossing
  std::uint64_t notConverged = 0;  // good rows of StatusNotConverged
  WarningCounts warnings;        // `first`: the line where that row begins
};

// Reading the input failed part way; what() is the system's reason
// ("Input/output error"). Rows before it may have been written.
class InputReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// RunCsvBatch - reads the header (the names of the columns, blanks around
// them dropped: sweep inputs, the model column, results of an earlier run,
// anything else passed through; ReadColumns), then every row, and writes
// one output row per input row in the same order: the columns as given
// (without earlier results), the override-only keys, then OutputColumns
// (camelCase); so an output file reads back as an input and gives itself
// again. A field empty after its blanks are dropped counts as not given.
// Throws TableError when the header is missing, its columns are refused,
// an override is not valid, a required key has neither a column nor an
// override, or the header has a model column and options.model is given;
// InputReadError when reading fails; std::runtime_error when writing
// fails.
CsvBatchStats RunCsvBatch(std::istream& in, std::ostream& out,
                          const CsvBatchOptions& options);

}  // namespace zef::study

#endif
