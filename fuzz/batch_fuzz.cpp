// libFuzzer target: the study layer's CSV batch engine on arbitrary batch
// file contents (one thread, small chunks). Problems with the file as a whole
// are reported as TableError; anything else thrown, a crash or a sanitizer
// report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "study/runs/batch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  zef::study::CsvBatchOptions options;
  options.threads = 1;
  options.chunkRows = 16;
  try {
    const zef::study::CsvBatchStats stats = zef::study::RunCsvBatch(in, out, options);
    if (stats.badRows > stats.rows || stats.noCrossing > stats.rows) {
      std::fprintf(stderr, "batch: inconsistent counts\n");
      std::abort();
    }
  } catch (const zef::study::TableError& e) {
    // A refused file: the tool reports it and exits with code 2, with this
    // message, which shows the file's text with its control characters
    // escaped.
    for (const char c : std::string(e.what())) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7f) {
        std::fprintf(stderr, "batch: a control character in the message: %s\n", e.what());
        std::abort();
      }
    }
  }
  return 0;
}
