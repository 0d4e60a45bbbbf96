// The three output formats of a section and a sweep (output.h).
#ifndef ZEFCALC_TOOLS_ZEFCALC_FORMAT_H
#define ZEFCALC_TOOLS_ZEFCALC_FORMAT_H

namespace zef::cli {

enum class Format { Table, Json, Csv };

}  // namespace zef::cli

#endif
