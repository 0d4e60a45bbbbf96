// zefcalc batch: a CSV file of cases through the study layer's streaming
// batch, with a progress bar on a terminal and a summary at the end.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "study/runs/batch.h"
#include "study/case/case_file.h"
#include "study/runs/case_table.h"
#include "study/case/number_format.h"
#include "tools/zefcalc/commands/commands.h"
#include "tools/zefcalc/commands/model_option.h"
#include "tools/zefcalc/commands/option_values.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/output/progress.h"
#include "tools/zefcalc/output/output_policy.h"
#include "tools/zefcalc/output/report.h"

namespace zef::cli {

int RunBatchCommand(const BatchOptions& o) {
  study::CsvBatchOptions options;
  if (!ParseOverrides(o.sets, options.overrides)) return ExitBadInput;
  if (!OutputsAllowed({{"the batch file", o.input}}, {{"-o", o.output}})) return ExitBadInput;
  options.threads = o.threads;
  options.chunkRows = o.chunk;
  // Without --model a column "model" may choose it row by row.
  options.model = o.model;
  options.criterion = CriterionOf(o.criterion);

  std::unique_ptr<std::ifstream> file;
  std::istream* in = &std::cin;
  std::uint64_t totalBytes = 0;
  const std::string name = o.input == "-" ? "standard input" : o.input;
  if (o.input != "-") {
    file = std::make_unique<std::ifstream>();
    std::string problem;
    if (!study::OpenInputFile(o.input, *file, problem)) {
      Complain(o.input + ": cannot read the batch file: " + problem);
      return ExitBadInput;
    }
    file->seekg(0, std::ios::end);
    const std::streamoff size = file->tellg();
    file->seekg(0, std::ios::beg);
    if (size > 0) totalBytes = static_cast<std::uint64_t>(size);
    file->clear();
    in = file.get();
  }
  // Rows done and, for a regular file, the share of it read.
  Progress progress;
  options.progress = [&](std::uint64_t rows, std::uint64_t bytes) {
    progress.Show(totalBytes > 0 ? static_cast<double>(bytes) / static_cast<double>(totalBytes)
                                 : -1.0,
                  std::to_string(rows) + " rows");
  };

  study::CsvBatchStats stats;
  bool badInput = false, failed = false;
  const int rc = WithOutput(o.output, [&](std::ostream& out) {
    try {
      stats = study::RunCsvBatch(*in, out, options);
    } catch (const study::TableError& e) {
      progress.Finish();
      Complain(name + ": " + e.what());
      badInput = true;
    } catch (const study::InputReadError& e) {
      // An input that cannot be read is bad input, as a case file is.
      progress.Finish();
      Complain(name + ": cannot read the batch file: " + e.what());
      badInput = true;
    } catch (const std::exception& e) {
      progress.Finish();
      failed = true;
      if (out.bad()) return false;  // WithOutput names the output file
      Complain(name + ": " + e.what());
    }
    return !badInput && !failed;
  });
  progress.Finish();
  if (badInput) return ExitBadInput;
  if (failed) return ExitFailure;
  if (rc != ExitOk) return rc;
  for (int k = 0; k < study::WarningKindCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (stats.warnings.rows[i] == 0) continue;
    Warn(name + ": " + study::Counted(stats.warnings.rows[i], "row", "rows") + " " +
         study::RowWarningText(static_cast<study::WarningKind>(k)) + " (the first on line " +
         std::to_string(stats.warnings.first[i]) +
         "; zefcalc sweep of that case says more)");
  }
  Complain(study::Counted(stats.rows, "row", "rows") + ", " +
           std::to_string(stats.rows - stats.badRows) + " computed (" +
           std::to_string(stats.noCrossing) + " without a crossing), " +
           std::to_string(stats.badRows) + " with bad input");
  if (stats.notConverged > 0)
    Warn(name + ": " + study::Counted(stats.notConverged, "row", "rows") + " of status \"" +
         study::StatusNotConverged +
         "\": the model did not find the periodic state to its tolerance "
         "there, and the figures are less accurate than stated");
  return stats.badRows > 0 ? ExitBadInput : ExitOk;
}

}  // namespace zef::cli
