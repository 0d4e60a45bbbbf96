// Comma-separated values as RFC 4180 has them: fields separated by commas,
// records by CRLF or LF, a field in double quotes may hold commas, line
// breaks and doubled quotes ("").
#ifndef ZEFCALC_STUDY_CSV_H
#define ZEFCALC_STUDY_CSV_H

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace zef::study {

// Reads one record at a time from a stream.
class CsvReader {
 public:
  explicit CsvReader(std::istream& in);

  // Reads the next record into `fields`. Returns false at the end of the
  // input. Lines with no characters at all are skipped. A malformed record
  // (text after a closing quote, a quote left open at the end of the input)
  // is still returned, with `error` describing it; otherwise error is empty.
  bool Next(std::vector<std::string>& fields, std::string& error);

  // Line number (1-based) where the last record returned began.
  std::uint64_t line() const { return recordLine_; }
  // Bytes consumed so far.
  std::uint64_t bytes() const { return bytes_; }

 private:
  int Get();
  int Peek();

  std::streambuf* buf_;
  std::uint64_t line_ = 1;
  std::uint64_t recordLine_ = 0;
  std::uint64_t bytes_ = 0;
  bool first_ = true;
};

// Appends one field, quoted when it holds a comma, a quote, a line break or
// leading/trailing blanks.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace zef::study

#endif
