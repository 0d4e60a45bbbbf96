// libFuzzer target: the zefcalc tool's case-file reader (TOML) on arbitrary
// file contents, for both subcommands. The reader takes a path, so the input
// is written to an in-memory file and read back through /proc/self/fd.
// Beyond crashes and sanitizer reports it checks the reader's contract: a
// refused file comes with messages that name it, an accepted one passes the
// case checks.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/study/case_check.h"
#include "tools/zefcalc/case_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "case-file reader: %s: %s\n", what, detail.c_str());
  std::abort();
}

int CaseFile() {
  static const int fd = memfd_create("zefcalc-case", 0);
  if (fd < 0) Fail("memfd_create", "failed");
  return fd;
}

void Store(int fd, const std::uint8_t* data, std::size_t size) {
  if (ftruncate(fd, 0) != 0) Fail("ftruncate", "failed");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) Fail("pwrite", "failed");
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = CaseFile();
  Store(fd, data, size);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (const zef::study::Mode mode : {zef::study::Mode::Sweep, zef::study::Mode::Section}) {
    std::vector<std::string> errors;
    const auto inputs = zef::cli::LoadCase(path, mode, {}, errors);
    if (inputs) {
      if (!errors.empty()) Fail("accepted with errors", errors.front());
      const std::vector<zef::study::CaseError> problems = zef::study::CheckCase(*inputs, mode);
      if (!problems.empty()) Fail("accepted a case that fails its checks", problems.front().Text());
    } else {
      if (errors.empty()) Fail("refused without a message", path);
      for (const std::string& e : errors) {
        if (e.compare(0, path.size(), path) != 0) Fail("message does not name the file", e);
      }
    }
  }
  return 0;
}
