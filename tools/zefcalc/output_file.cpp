/*
 * Sends a result either straight to standard output or through a temporary file that is renamed
 * over the target as the last step.
 */
#include "tools/zefcalc/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "tools/zefcalc/report.h"

namespace zef::cli {

int WithOutput(const std::string& path,
               const std::function<bool(std::ostream&)>& write) {
  if (path.empty() || path == "-") {
    write(std::cout);
    std::cout.flush();
    if (!std::cout) {
      Complain("cannot write to standard output");
      return ExitFailure;
    }
    return ExitOk;
  }
  // The process id keeps two simultaneous runs from sharing a temporary file.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  std::ofstream file(temp, std::ios::binary | std::ios::trunc);
  if (!file) {
    Complain(path + ": cannot open for writing: " + std::strerror(errno));
    return ExitFailure;
  }
  const bool keep = write(file);
  // Closing flushes the buffer, which can itself fail, so the stream is tested only afterwards.
  file.close();
  // A false from `write` drops the file but is no failure here; the caller gets ExitOk.
  if (!keep) {
    std::remove(temp.c_str());
    return ExitOk;
  }
  if (!file) {
    std::remove(temp.c_str());
    Complain(path + ": writing failed");
    return ExitFailure;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    Complain(path + ": cannot replace the file: " + std::strerror(errno));
    std::remove(temp.c_str());
    return ExitFailure;
  }
  return ExitOk;
}

}  // namespace zef::cli
