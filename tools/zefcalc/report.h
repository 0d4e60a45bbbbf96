// What the tool tells its user: the exit codes, and messages on standard
// error, each line starting "zefcalc: ".
#ifndef ZEFCALC_TOOLS_ZEFCALC_REPORT_H
#define ZEFCALC_TOOLS_ZEFCALC_REPORT_H

#include <string>

namespace zef::cli {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;   // an output or plot that cannot be written
constexpr int ExitBadInput = 2;  // bad input of any kind, the command line too

void Complain(const std::string& message);

// The inputs passed the checks, yet the model may still have no finite
// answer (a channel without friction or losses makes its linearised
// friction zero and the response 0/0). The results are written as computed;
// this says so when `notFinite`.
void WarnIfNotFinite(bool notFinite);

}  // namespace zef::cli

#endif
