// libFuzzer target: the study layer's case-file reader (TOML) on arbitrary
// file contents, for both subcommands. Beyond crashes and sanitizer reports
// it checks the reader's contract: a refused text comes with messages that
// name it, an accepted one passes the case checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "study/case_check.h"
#include "study/case_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "case-file reader: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string origin = "fuzz.toml";
  for (const zef::study::Mode mode : {zef::study::Mode::Sweep, zef::study::Mode::Section}) {
    std::vector<std::string> errors;
    const auto inputs = zef::study::ReadCaseText(text, origin, mode, {}, errors);
    if (inputs) {
      if (!errors.empty()) Fail("accepted with errors", errors.front());
      const std::vector<zef::study::CaseError> problems = zef::study::CheckCase(*inputs, mode);
      if (!problems.empty()) Fail("accepted a case that fails its checks", problems.front().Text());
    } else {
      if (errors.empty()) Fail("refused without a message", origin);
      for (const std::string& e : errors) {
        if (e.compare(0, origin.size(), origin) != 0) Fail("message does not name the file", e);
      }
    }
  }
  return 0;
}
