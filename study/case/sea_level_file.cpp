#include "study/case/sea_level_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_parse.h"
#include "study/case/csv.h"
#include "study/case/number_format.h"
#include "study/case/run_cost.h"

namespace zef::study {

namespace {

namespace fs = std::filesystem;

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The rows of the file, checked one by one. A file that the system lets
// us open but not read (a special file under /proc) fails inside the
// stream buffer with an exception of its own: said as a file that cannot
// be read, like any other.
bool ReadRows(std::ifstream& file, const std::string& name, SeaRecord& record,
              std::string& problem) {
  try {
    CsvReader reader(file);
    std::vector<std::string> fields;
    std::string error;
    bool first = true;
    while (reader.Next(fields, error)) {
      const std::string at = name + ":" + std::to_string(reader.line()) + ": ";
      if (!error.empty()) {
        problem = at + error;
        return false;
      }
      const std::string_view head = fields.empty() ? std::string_view() : Trim(fields[0]);
      if (!head.empty() && head.front() == '#') continue;  // a comment
      const std::optional<double> t = fields.empty() ? std::nullopt : NumberOfText(head);
      if (first && !t) {
        first = false;  // the column names
        continue;
      }
      first = false;
      if (fields.size() != 2) {
        problem = at + "expected 2 fields (time in seconds, level), got " +
                  std::to_string(fields.size());
        return false;
      }
      const std::optional<double> level = NumberOfText(Trim(fields[1]));
      if (!t || !level) {
        problem = at + "not a number: \"" + ForMessage(Trim(fields[t ? 1 : 0])) + "\"";
        return false;
      }
      if (!std::isfinite(*t) || !std::isfinite(*level)) {
        problem = at + "the time and level must be finite numbers";
        return false;
      }
      if (!record.time.empty() && !(*t > record.time.back())) {
        problem = at + "time " + FormatShortest(*t) + " does not follow the previous one (" +
                  FormatShortest(record.time.back()) + "): the times must increase";
        return false;
      }
      if (record.time.size() == MaxRecordSamples) {
        problem = at + "the record " + RecordSamplesProblem();
        return false;
      }
      record.time.push_back(*t);
      record.level.push_back(*level);
    }
  } catch (const std::exception& e) {
    problem = "cannot read " + name + ": " + e.what();
    return false;
  }
  if (file.bad()) {
    problem = "cannot read " + name + ": reading failed";
    return false;
  }
  return true;
}

}  // namespace

std::string ResolveCasePath(const std::string& path, const std::string& baseDir) {
  const fs::path p(path);
  // An absolute path ignores baseDir, and an empty baseDir leaves the path relative to the working
  // directory.
  if (p.is_absolute() || baseDir.empty()) return path;
  return (fs::path(baseDir) / p).string();
}

bool ReadSeaLevelFile(const std::string& path, const std::string& shown,
                      SeaRecord& record, std::string& problem) {
  const std::string name = ForMessage(shown);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    problem = "cannot read " + name + ": " +
              (ec ? ec.message() : std::string("no such file"));
    return false;
  }
  if (!fs::is_regular_file(status)) {
    problem = "cannot read " + name + ": " +
              (fs::is_directory(status) ? "it is a directory" : "it is not a regular file");
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > MaxSeaLevelBytes) {
    problem = name + " is larger than 64 MiB (" + std::to_string(size) +
              " bytes); give a shorter record";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problem = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }

  record.time.clear();
  record.level.clear();
  if (!ReadRows(file, name, record, problem)) return false;
  if (record.time.size() < 5) {
    problem = name + " has " + std::to_string(record.time.size()) +
              (record.time.size() == 1 ? " sample" : " samples") +
              "; a record needs at least 5";
    return false;
  }
  bool changes = false;
  for (double v : record.level) changes = changes || v != record.level.front();
  if (!changes) {
    problem = name + ": the level never changes";
    return false;
  }
  return true;
}

}  // namespace zef::study
