// Many sweeps at once.
//
// RunCases runs a vector of checked cases on N threads and returns their
// summaries in the same order (for benchmarks and in-process callers).
// RunCsvBatch streams a CSV file of cases, one a row, to a CSV file of
// results: it reads a chunk of rows, computes them in parallel, writes them
// in input order and goes on, so memory stays bounded however long the file.
#ifndef ZEFCALC_TOOLS_STUDY_BATCH_H
#define ZEFCALC_TOOLS_STUDY_BATCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/study/case_check.h"
#include "tools/study/run.h"

namespace zef::study {

// The number of threads to use for a request of `threads` (0 = every core).
unsigned ResolveThreads(unsigned threads);

// Calls work(i) for i = 0 .. count-1 on `threads` threads (0 = every core);
// each index exactly once, in no particular order.
void ParallelFor(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t)>& work);

// RunCases - the sweep summaries of `cases`, in order. The cases must have
// passed CheckCase (Mode::Sweep).
std::vector<SweepSummary> RunCases(const std::vector<CaseInputs>& cases,
                                   unsigned threads = 0);

// Problems with the batch as a whole (header, --set values, unreadable
// input), as opposed to problems with one row, which go to its status.
// The text names no file: the caller adds it.
class BatchInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CsvBatchOptions {
  unsigned threads = 0;         // 0 = every core
  std::size_t chunkRows = 4096;  // rows read, computed and written at once
  // Values for every row, by key name (either spelling): supply a column the
  // file lacks or override one it has.
  std::vector<std::pair<std::string, std::string>> overrides;
  // Called after each chunk is written: rows done, input bytes consumed.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
};

struct CsvBatchStats {
  std::uint64_t rows = 0;        // data rows read (= rows written)
  std::uint64_t badRows = 0;     // rows whose status is an error
  std::uint64_t noCrossing = 0;  // good rows whose sweep found no crossing
};

// RunCsvBatch - reads the header (names of sweep inputs; a column "name" is
// passed through as a label), then every row, and writes one output row per
// input row in the same order: the input columns as given, the --set-only
// keys, then steps, crossArea, crossVel, ampRatio and status ("ok",
// "no crossing", or "error: " and what is wrong). An empty field counts as
// not given. Throws BatchInputError when the header is missing or names an
// unknown or repeated key, when a required key has neither a column nor an
// override, or when an override is not valid.
CsvBatchStats RunCsvBatch(std::istream& in, std::ostream& out,
                          const CsvBatchOptions& options);

}  // namespace zef::study

#endif
