// libFuzzer target: the study layer's case-file reader (TOML) on arbitrary
// file contents, for both subcommands. Beyond crashes and sanitizer reports
// it checks the reader's contract: a refused text comes with messages that
// name it, an accepted one passes the case checks, and no message carries a
// control character of the text's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/case_check.h"
#include "study/case/case_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "case-file reader: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

// A message shows the caller's text with its control characters escaped.
bool Printable(const std::string& message) {
  for (const char c : message) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string origin = "fuzz.toml";
  for (const zef::study::Mode mode : {zef::study::Mode::Sweep, zef::study::Mode::Section}) {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    const auto inputs = zef::study::ReadCaseText(text, origin, mode, {}, errors, &warnings);
    for (const std::vector<std::string>* list : {&errors, &warnings})
      for (const std::string& m : *list)
        if (!Printable(m)) Fail("a control character in a message", m);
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
