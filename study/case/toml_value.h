// The one reading of a TOML value as the study's checks take it (a case
// file, a system file, an evolution table): its kind and, for a number or
// a string, its value; and where the file gave it.
//
// toml++ (a kept library) parses; this names what it read. A case file's
// numbers that toml++ would change on the way (a literal beyond a double,
// one too small for it) are the case file's own concern (case_file.cpp),
// which falls back to this for every other value.
#ifndef ZEFCALC_STUDY_CASE_TOML_VALUE_H
#define ZEFCALC_STUDY_CASE_TOML_VALUE_H

#include <string>

#include <toml++/toml.h>

#include "study/case/case_parse.h"

namespace zef::study {

// TomlValue - an integer, a real or a string as such; any other kind as
// FromOther of its name ("boolean", "array", "table", "date", "time",
// "date-time").
InputValue TomlValue(const toml::node& node);

// TomlPlace - "origin:line" of the node, or `origin` where toml++ knows no
// line.
std::string TomlPlace(const std::string& origin, const toml::node& node);

}  // namespace zef::study

#endif
