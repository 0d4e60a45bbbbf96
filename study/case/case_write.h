// Writing a case as a case file: TOML that the case-file reader (case_file.h)
// reads back to the same record, bit for bit, for a section, a sweep or both.
//
// One key a line in the registry's order, each value in the shortest decimal
// form that reads back to the same double (written as a TOML float), the
// unit system by name, each line with its unit as a comment; the custom
// relation's prismCoef and prismExp only for a custom relation set; the
// nonlinear model's inputs where the case has them (riverFlow, the
// seaLevelFile as it was given, the [[constituent]] tables last, with
// duration). A relative seaLevelFile is read from the written file's
// directory.
#ifndef ZEFCALC_STUDY_CASE_WRITE_H
#define ZEFCALC_STUDY_CASE_WRITE_H

#include <string>

#include "study/case/case_inputs.h"

namespace zef::study {

struct CaseFileKeys {
  bool area = true;       // write `area` (read by a section)
  bool areaScale = true;  // write `areaScale` (read by a sweep)
};

// CaseToml - the case file text. `heading` (any number of lines) goes first,
// each line as a comment.
std::string CaseToml(const CaseInputs& inputs, CaseFileKeys keys,
                     const std::string& heading);

// TomlNumber - a double as a TOML float that reads back to it ("0.03",
// "500.0", "5e+06"); non-finite values as TOML's inf and nan.
std::string TomlNumber(double v);

}  // namespace zef::study

#endif
