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
// "zefcalc: warning: " and the message: something the run goes on with.
void Warn(const std::string& message);

}  // namespace zef::cli

#endif
