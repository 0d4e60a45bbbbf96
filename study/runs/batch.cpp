#include "study/runs/batch.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <ios>
#include <system_error>
#include <stdexcept>
#include <string>
#include <string_view>

#include "study/case/csv.h"
#include "study/case/number_format.h"
#include "study/runs/run.h"

namespace zef::study {

std::vector<SweepSummary> RunCases(const std::vector<CaseInputs>& cases,
                                   unsigned threads, const Model& model) {
  std::vector<SweepSummary> out(cases.size());
  // The output is sized beforehand and each index writes its own element, so the order needs no
  // sorting and the writes no lock.
  ParallelFor(cases.size(), threads,
              [&](std::size_t i) { out[i] = RunSweepSummary(cases[i], model); });
  return out;
}

namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t";
  const std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// The layout of the header row and the overrides; every problem with the
// file as a whole, worded for a CSV file and its --set options.
TableLayout ReadHeader(const std::vector<std::string>& header,
                       const std::vector<KeyOverride>& overrides) {
  std::vector<std::string> names;
  names.reserve(header.size());
  for (const std::string& h : header) names.push_back(Trim(h));
  TableLayout layout;
  try {
    layout = ReadColumns(names);
  } catch (const TableError& e) {
    throw TableError(std::string("header: ") + e.what());
  }
  // Overrides go in before the check for missing keys, so that a --set value can stand in for a
  // column the file lacks.
  AddOverrides(layout, overrides);
  const std::vector<Key> missing = MissingKeys(layout);
  if (!missing.empty()) {
    const char* key = KeyName(missing.front());
    throw TableError(std::string("header: no column ") + key +
                     " (add it, or give it with --set " + key + "=VALUE)" +
                     MissingKeyHint(layout, missing.front()));
  }
  return layout;
}

struct Row {
  std::vector<std::string> fields;
  std::string readError;
  std::uint64_t line = 0;
};

// The system's reason for a failed read: a stream buffer reports it as an
// exception carrying errno.
std::string ReadFailure(const std::exception& e) {
  // A code of the iostream category says only that the stream failed; the system's reason then has
  // to come from errno.
  if (const auto* f = dynamic_cast<const std::ios_base::failure*>(&e))
    if (f->code().category() != std::iostream_category()) return f->code().message();
  return errno != 0 ? std::strerror(errno) : "read error";
}

// CsvReader::Next, with a failed read as InputReadError.
bool NextRecord(CsvReader& reader, std::vector<std::string>& fields, std::string& error) {
  try {
    // Cleared before each read, so that a failure does not report an errno left by some earlier
    // call.
    errno = 0;
    return reader.Next(fields, error);
  } catch (const std::exception& e) {
    throw InputReadError(ReadFailure(e));
  }
}

void AppendHeader(std::string& out, const TableLayout& L) {
  bool first = true;
  auto field = [&](std::string_view s) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(out, s);
  };
  for (std::size_t i = 0; i < L.names.size(); ++i)
    if (L.role[i] != ColumnRole::Result) field(L.names[i]);
  for (Key k : L.extraKeys) field(KeyName(k));
  for (const char* c : OutputColumns(KeyStyle::Camel)) field(c);
  out += "\r\n";
}

// The cells of a CSV row: its fields as text, empty ones not given.
std::string ReadCells(const TableLayout& L, const Row& row, RowCells& cells) {
  if (!row.readError.empty()) return row.readError;
  // The count must match before the loop below indexes row.fields by column; a mismatch becomes
  // the row's error text.
  if (row.fields.size() != L.names.size())
    return "the row has " + std::to_string(row.fields.size()) +
           (row.fields.size() == 1 ? " field" : " fields") +
           ", the header has " + std::to_string(L.names.size());
  for (std::size_t i = 0; i < L.names.size(); ++i) {
    // Columns that are neither an input key nor the model column are not parsed; FormatRow still
    // copies them through.
    if (!L.columnKey[i] && static_cast<int>(i) != L.modelColumn) continue;
    std::string value = Trim(row.fields[i]);
    if (!value.empty()) cells[i] = InputValue::FromText(std::move(value));
  }
  return std::string();
}

// The output line of a row: its fields as given (overridden ones replaced,
// the results of an earlier run left out), the override-only keys, the
// summary and the status.
std::string FormatRow(const TableLayout& L, const Row& row, const RowOutcome& o) {
  std::string line;
  bool first = true;
  auto field = [&](std::string_view s) {
    if (!first) line += ',';
    first = false;
    AppendCsvField(line, s);
  };
  auto overridden = [&](Key key) -> const std::string& {
    return L.overrides[static_cast<std::size_t>(
                           L.overrideIndex[static_cast<std::size_t>(key)])]
        .value;
  };
  for (std::size_t i = 0; i < L.names.size(); ++i) {
    if (L.role[i] == ColumnRole::Result) continue;  // recomputed below
    const std::optional<Key>& key = L.columnKey[i];
    if (key && L.overrideIndex[static_cast<std::size_t>(*key)] >= 0)
      field(overridden(*key));
    else
      field(i < row.fields.size() ? std::string_view(row.fields[i])
                                  : std::string_view());
  }
  for (Key k : L.extraKeys) field(overridden(k));
  if (o.summary) {
    line += ',';
    line += std::to_string(o.summary->steps);
    for (double v : {o.summary->crossArea, o.summary->crossVel, o.summary->ampRatio}) {
      line += ',';
      if (o.summary->crossingFound) AppendShortest(line, v);
    }
  } else {
    line += ",,,,";
  }
  field(o.status);
  // What the reading of the row's sweep says (RowReading).
  field(o.reading.crossKind);
  for (double v : {o.reading.stableArea, o.reading.unstableArea}) {
    line += ',';
    if (std::isfinite(v)) AppendShortest(line, v);
  }
  field(o.reading.verdict);
  line += "\r\n";
  return line;
}

}  // namespace

CsvBatchStats RunCsvBatch(std::istream& in, std::ostream& out,
                          const CsvBatchOptions& options) {
  CsvReader reader(in);
  std::vector<std::string> header;
  std::string error;
  if (!NextRecord(reader, header, error))
    throw TableError("no header row (the file is empty)");
  if (!error.empty()) throw TableError("header: " + error);
  const TableLayout layout = ReadHeader(header, options.overrides);
  if (layout.modelColumn >= 0 && options.model != nullptr)
    throw TableError(std::string("header: the column ") + ModelColumn +
                     " chooses each row's model; give it or --model, not both");

  std::string text;
  AppendHeader(text, layout);
  out << text;

  RowOptions rowOptions;
  rowOptions.threads = options.threads;
  rowOptions.model = options.model;
  rowOptions.criterion = options.criterion;

  CsvBatchStats stats;
  const std::size_t chunk = std::max<std::size_t>(options.chunkRows, 1);
  std::vector<Row> rows(chunk);
  std::vector<std::string> lines(chunk);
  std::vector<char> bad(chunk), noCrossing(chunk), notConverged(chunk);
  std::vector<std::vector<WarningKind>> warnings(chunk);
  bool more = true;
  while (more) {
    std::size_t n = 0;
    while (n < chunk) {
      Row& r = rows[n];
      if (!NextRecord(reader, r.fields, r.readError)) {
        more = false;
        break;
      }
      r.line = reader.line();
      ++n;
    }
    if (n == 0) break;
    RunRows(
        layout, n,
        [&](std::size_t i, RowCells& cells) { return ReadCells(layout, rows[i], cells); },
        [&](std::size_t i, const RowOutcome& o) {
          lines[i] = FormatRow(layout, rows[i], o);
          bad[i] = !o.summary.has_value();
          noCrossing[i] = o.summary && !o.summary->crossingFound;
          warnings[i] = WarningKindsOf(o);
          notConverged[i] = o.summary && !o.summary->converged;
        },
        rowOptions);
    text.clear();
    for (std::size_t i = 0; i < n; ++i) {
      text += lines[i];
      stats.badRows += bad[i] ? 1u : 0u;
      stats.noCrossing += noCrossing[i] ? 1u : 0u;
      stats.warnings.Add(warnings[i], rows[i].line);
      stats.notConverged += notConverged[i] ? 1u : 0u;
    }
    out << text;
    if (!out) throw std::runtime_error("cannot write the output");
    stats.rows += n;
    if (options.progress) options.progress(stats.rows, reader.bytes());
  }
  if (in.bad()) throw InputReadError(errno != 0 ? std::strerror(errno) : "read error");
  out.flush();
  if (!out) throw std::runtime_error("cannot write the output");
  return stats;
}

}  // namespace zef::study
