#include "study/case/csv.h"

namespace zef::study {

namespace {

// Longest record kept; the rest of a longer one is read and dropped, so a
// quote left open near the top of a huge file cannot fill the memory.
constexpr std::size_t MaxRecordBytes = std::size_t{1} << 20;

}  // namespace

CsvReader::CsvReader(std::istream& in) : buf_(in.rdbuf()) {}

int CsvReader::Get() {
  const int c = buf_ ? buf_->sbumpc() : std::char_traits<char>::eof();
  if (c != std::char_traits<char>::eof()) ++bytes_;
  return c;
}

int CsvReader::Peek() {
  return buf_ ? buf_->sgetc() : std::char_traits<char>::eof();
}

bool CsvReader::Next(std::vector<std::string>& fields, std::string& error) {
  constexpr int Eof = std::char_traits<char>::eof();
  fields.clear();
  error.clear();
  if (first_) {
    first_ = false;
    // A UTF-8 byte order mark, as spreadsheets write it.
    if (Peek() == 0xEF) {
      Get();
      if (Peek() == 0xBB) Get();
      if (Peek() == 0xBF) Get();
    }
  }
  // Skip empty lines.
  for (;;) {
    const int c = Peek();
    if (c == Eof) return false;
    if (c == '\n') {
      Get();
      ++line_;
    } else if (c == '\r') {
      Get();
      if (Peek() == '\n') Get();
      ++line_;
    } else {
      break;
    }
  }
  recordLine_ = line_;
  std::string field;
  std::size_t kept = 0;  // bytes stored in this record so far
  auto add = [&](int ch) {
    if (kept < MaxRecordBytes) {
      field += static_cast<char>(ch);
      ++kept;
    } else if (error.empty()) {
      error = "the record is longer than 1 MiB (a quote left open?)";
    }
  };
  for (;;) {
    int c = Get();
    if (c == '"' && field.empty()) {
      // Quoted field.
      bool closed = false;
      for (;;) {
        c = Get();
        if (c == Eof) break;
        if (c == '"') {
          if (Peek() == '"') {
            Get();
            add('"');
            continue;
          }
          closed = true;
          break;
        }
        if (c == '\n') ++line_;
        add(c);
      }
      if (!closed) {
        if (error.empty()) error = "a quoted field is not closed";
        fields.push_back(std::move(field));
        return true;
      }
      c = Get();
      if (c != ',' && c != '\n' && c != '\r' && c != Eof) {
        if (error.empty()) error = "text after the closing quote of a field";
        // Keep the rest of the field as it stands.
        while (c != ',' && c != '\n' && c != '\r' && c != Eof) {
          add(c);
          c = Get();
        }
      }
    } else {
      while (c != ',' && c != '\n' && c != '\r' && c != Eof) {
        if (c == '"' && error.empty())
          error = "a quote inside an unquoted field";
        add(c);
        c = Get();
      }
    }
    fields.push_back(std::move(field));
    field.clear();
    if (c == ',') continue;
    if (c == '\r' && Peek() == '\n') Get();
    if (c != Eof) ++line_;
    return true;
  }
}

void AppendCsvField(std::string& out, std::string_view field) {
  bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos;
  if (!field.empty() && (field.front() == ' ' || field.back() == ' ' ||
                         field.front() == '\t' || field.back() == '\t'))
    quote = true;
  if (!quote) {
    out.append(field);
    return;
  }
  out += '"';
  for (char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

}  // namespace zef::study
