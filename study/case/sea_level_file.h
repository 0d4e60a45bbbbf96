// Reading a measured sea level: a CSV file of time and level, for the
// nonlinear model's record forcing.
//
// The file has one sample a row, time in seconds (any origin: the record
// starts where its first sample is) and level in the case's length unit;
// fields as CSV has them (study/case/csv.h). A first row whose time is not a
// number is taken for column names; rows starting with '#' are comments.
//
// The file is outside input, so it is read with limits: it must be a
// regular file (not a directory, a device or a pipe, which could block or
// never end) of at most MaxSeaLevelBytes, and every row is checked: two
// fields, finite numbers, times strictly increasing; at least five samples,
// at most MaxRecordSamples (run_cost.h; the rows beyond are not read), and
// a level that changes. A file that opens but cannot be read (a special
// file) is said as such. Messages name the file as the case gave it and
// the line, e.g. "tide.csv:12: time 3600 does not follow the previous one
// (3600): the times must increase".
#ifndef ZEFCALC_STUDY_SEA_LEVEL_FILE_H
#define ZEFCALC_STUDY_SEA_LEVEL_FILE_H

#include <cstdint>
#include <string>

#include "study/case/case_inputs.h"

namespace zef::study {

// The largest sea-level file read: 64 MiB, a year of one-second samples
// would not fit, a year of one-minute samples (about 12 MB) does.
constexpr std::uintmax_t MaxSeaLevelBytes = std::uintmax_t{64} << 20;

// ResolveCasePath - `path` as given in a case file whose directory is
// `baseDir`: absolute paths as they are, relative ones from baseDir (the
// working directory when baseDir is empty).
std::string ResolveCasePath(const std::string& path, const std::string& baseDir);

// ReadSeaLevelFile - the samples of the file at `path`; `shown` names it in
// messages. Returns false with the reason in `problem`.
bool ReadSeaLevelFile(const std::string& path, const std::string& shown,
                      SeaRecord& record, std::string& problem);

}  // namespace zef::study

#endif
