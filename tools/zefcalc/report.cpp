/*
 * Prints a message on standard error, adding prefix and newline itself.
 */
#include "tools/zefcalc/report.h"

#include <iostream>

namespace zef::cli {

void Complain(const std::string& message) {
  std::cerr << "zefcalc: " << message << "\n";
}

}  // namespace zef::cli
