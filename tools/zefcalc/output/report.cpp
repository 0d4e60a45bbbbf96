/*
 * Prefixes each message and sends it to standard error, apart from results on standard output.
 */
#include "tools/zefcalc/output/report.h"

#include <iostream>

namespace zef::cli {

void Complain(const std::string& message) {
  std::cerr << "zefcalc: " << message << "\n";
}

void Warn(const std::string& message) {
  std::cerr << "zefcalc: warning: " << message << "\n";
}

}  // namespace zef::cli
