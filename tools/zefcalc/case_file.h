// Reading a case file (TOML) and the command line's --set overrides.
#ifndef ZEFCALC_TOOLS_ZEFCALC_CASE_FILE_H
#define ZEFCALC_TOOLS_ZEFCALC_CASE_FILE_H

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/study/case_check.h"

namespace zef::cli {

// A --set KEY=VALUE option, split.
struct Override {
  std::string key;
  std::string value;
};

// Splits "KEY=VALUE" (blanks around either part are dropped). nullopt when
// there is no '=' or the key is empty.
std::optional<Override> SplitOverride(const std::string& text);

// OpenInputFile - opens the input file at `path` for reading in binary.
// Returns false with the reason in `problem` (the system's message, or "it
// is a directory", which the system would open and then fail to read).
bool OpenInputFile(const std::string& path, std::ifstream& file,
                   std::string& problem);

// LoadCase - reads the case file at `path` for `mode` and applies the
// overrides. On success returns the checked inputs. Otherwise returns
// nullopt and fills `errors` with complete messages, each naming the file
// (with the line where known) or the --set option, and the key.
std::optional<study::CaseInputs> LoadCase(
    const std::string& path, study::Mode mode,
    const std::vector<Override>& overrides, std::vector<std::string>& errors);

}  // namespace zef::cli

#endif
