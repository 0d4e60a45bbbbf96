// Writing a result to the file the user named, or to standard output.
#ifndef ZEFCALC_TOOLS_ZEFCALC_OUTPUT_FILE_H
#define ZEFCALC_TOOLS_ZEFCALC_OUTPUT_FILE_H

#include <functional>
#include <ostream>
#include <string>

namespace zef::cli {

// WithOutput - runs `write` on the output stream: the file at `path`, or
// standard output for "" and "-". A file is written under a temporary name
// beside it and renamed into place only when `write` returns true and
// everything was written, so a failed run never leaves a half file nor
// destroys an earlier one (and the output may safely name the input).
// Returns ExitOk, or ExitFailure after saying why.
int WithOutput(const std::string& path,
               const std::function<bool(std::ostream&)>& write);

}  // namespace zef::cli

#endif
