// Reading a case file: TOML, one key per input (either spelling), comments
// allowed, with the values given for every case (KeyOverride) applied on top.
//
// Messages are complete: each names the file (with the line where known) or
// the override ("--set KEY=VALUE"), and the key, e.g.
//   inlet.toml:7: manningN: must be a finite number not below 0, got -0.03
//   inlet.toml:3:12: not valid TOML: ...
#ifndef ZEFCALC_STUDY_CASE_FILE_H
#define ZEFCALC_STUDY_CASE_FILE_H

#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/case/case_parse.h"
#include "study/case/keys.h"

namespace zef::study {

// A file may give both `area` and `areaScale`, so that one file serves a
// section and a sweep of the same inlet: each mode reads its own key and
// passes over the other (which is refused only when it stands alone).
//
// ReadCaseText - the case that the TOML text `text` gives for `mode`, with
// the overrides applied, checked. `origin` names the text in messages (the
// file's path). A relative seaLevelFile is read from `baseDir` (the working
// directory when empty). The constituents of the sea tide are an array of
// tables, [[constituent]], each with amplitude, period and phase. On
// problems returns nullopt with every message in `errors`. The case's
// warnings (CaseBuilder::Warnings), placed as the errors are, go to
// `warnings` when it is given. The top-level names in `passOver` (tables
// that another reader takes, such as a study's own [evolution]) are left
// alone.
std::optional<CaseInputs> ReadCaseText(std::string_view text,
                                       const std::string& origin, Mode mode,
                                       const std::vector<KeyOverride>& overrides,
                                       std::vector<std::string>& errors,
                                       std::vector<std::string>* warnings = nullptr,
                                       const std::string& baseDir = std::string(),
                                       const std::vector<std::string>& passOver = {});

// LoadCase - ReadCaseText of the file at `path`, with the file's directory
// as baseDir; a file that cannot be read is one more message.
std::optional<CaseInputs> LoadCase(const std::string& path, Mode mode,
                                   const std::vector<KeyOverride>& overrides,
                                   std::vector<std::string>& errors,
                                   std::vector<std::string>* warnings = nullptr);

// ReadCaseStream - ReadCaseText of everything `in` holds (standard input,
// say), named `origin` in messages; a stream that cannot be read is one
// more message.
std::optional<CaseInputs> ReadCaseStream(std::istream& in, const std::string& origin, Mode mode,
                                         const std::vector<KeyOverride>& overrides,
                                         std::vector<std::string>& errors,
                                         std::vector<std::string>* warnings = nullptr,
                                         const std::string& baseDir = std::string());

// ReadAll - all of `in` into `text`; false with the system's reason in
// `problem` when reading fails part way.
bool ReadAll(std::istream& in, std::string& text, std::string& problem);

// OpenInputFile - opens the input file at `path` for reading in binary.
// Returns false with the reason in `problem` (the system's message, or "it
// is a directory", which the system would open and then fail to read).
bool OpenInputFile(const std::string& path, std::ifstream& file,
                   std::string& problem);

}  // namespace zef::study

#endif
