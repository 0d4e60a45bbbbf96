#include "tools/zefcalc/report.h"

#include <iostream>

namespace zef::cli {

void Complain(const std::string& message) {
  std::cerr << "zefcalc: " << message << "\n";
}

void WarnIfNotFinite(bool notFinite) {
  if (notFinite)
    Complain("warning: some results are not finite (NaN or infinite); "
             "the model has no finite answer for these inputs (for example "
             "when manningN, lossEntry and lossExit are all 0)");
}

}  // namespace zef::cli
