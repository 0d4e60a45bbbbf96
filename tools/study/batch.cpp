/*
 * Runs many sweeps in parallel, taken from a vector or streamed from CSV to CSV. ReadLayout first
 * turns the header and the overrides into one Layout, which the workers then only read. The
 * calling thread reads a chunk of rows, ParallelFor has ProcessRow format each row into its own
 * slot, and the calling thread joins the slots in input order. Problems with the header or an
 * override throw before output starts, while a problem within one row ends up in that row's status
 * field.
 */
#include "tools/study/batch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <thread>

#include "tools/study/csv.h"
#include "tools/study/number_format.h"

namespace zef::study {

unsigned ResolveThreads(unsigned threads) {
  if (threads != 0) return threads;
  const unsigned hw = std::thread::hardware_concurrency();
  // The standard library may report 0 when it cannot tell the core count, so the result is at
  // least 1.
  return hw == 0 ? 1 : hw;
}

// The calling thread is one of the n workers: 3 items on 8 threads give n = 3, so two threads are
// started. When n > 1, work must not let an exception escape, as one leaving a started thread ends
// the program.
void ParallelFor(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t)>& work) {
  const std::size_t n = std::min<std::size_t>(ResolveThreads(threads), count);
  if (n <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto loop = [&] {
    // fetch_add hands each index to one worker, which takes another only when done, so a slow item
    // does not hold up the rest.
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
      work(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(n - 1);
  for (std::size_t t = 1; t < n; ++t) pool.emplace_back(loop);
  loop();
  // The threads use next and work by reference, so they must end before this function returns.
  for (std::thread& th : pool) th.join();
}

std::vector<SweepSummary> RunCases(const std::vector<CaseInputs>& cases,
                                   unsigned threads) {
  // Sized up front, so each worker assigns its own element without a lock and the order follows
  // cases.
  std::vector<SweepSummary> out(cases.size());
  ParallelFor(cases.size(), threads,
              [&](std::size_t i) { out[i] = RunSweepSummary(cases[i]); });
  return out;
}

namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t";
  const std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(blanks);
  // e is the last kept position, hence the + 1: two blanks, "ab" and a blank give b = 2, e = 3 and
  // length 2.
  return s.substr(b, e - b + 1);
}

// How the columns of the file map to keys.
struct Layout {
  // header and columnKey are indexed by file column, column and overrideIndex by the numeric value
  // of a Key.
  std::vector<std::string> header;              // names as written, trimmed
  std::vector<std::optional<Key>> columnKey;    // nullopt for "name"
  std::array<int, KeyCount> column{};           // column of a key, or -1
  std::array<int, KeyCount> overrideIndex{};    // index into overrides, or -1
  std::vector<std::pair<std::string, std::string>> overrides;
  std::vector<Key> extraKeys;                   // overridden, not in header
};

Layout ReadLayout(const std::vector<std::string>& header,
                  const std::vector<std::pair<std::string, std::string>>& sets) {
  Layout L;
  L.column.fill(-1);
  L.overrideIndex.fill(-1);
  bool haveName = false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = Trim(header[i]);
    L.header.push_back(name);
    // Tested before KeyFromName, which does not know "name" and would have it refused as an
    // unknown column.
    if (name == "name") {
      if (haveName) throw BatchInputError("column \"name\" appears twice");
      haveName = true;
      L.columnKey.push_back(std::nullopt);
      continue;
    }
    const std::optional<Key> key = KeyFromName(name);
    if (!key) {
      throw BatchInputError("header: unknown column \"" + ForMessage(name) +
                            "\" (column " + std::to_string(i + 1) + ")");
    }
    if (!KeyApplies(*key, Mode::Sweep))
      throw BatchInputError("header: " + name +
                            ": not a sweep input (a sweep takes areaScale)");
    const std::size_t k = static_cast<std::size_t>(*key);
    // Both spellings give the same key, so tideAmp and tide_amp in one header count as a repeat.
    if (L.column[k] >= 0)
      throw BatchInputError("header: " + name + ": column appears twice");
    L.column[k] = static_cast<int>(i);
    L.columnKey.push_back(key);
  }
  // The overrides must be valid values on their own.
  for (const auto& [name, value] : sets) {
    // A new builder for each override lets a key be overridden twice without a "given twice"
    // error. Set checks that the text can be read; the range of a number is checked per row by
    // Finish.
    CaseBuilder probe(Mode::Sweep);
    if (!probe.Set(name, InputValue::FromText(value)))
      throw BatchInputError("--set " + name + "=" + value + ": " +
                            probe.Errors().front().what);
    const std::size_t k = static_cast<std::size_t>(*KeyFromName(name));
    // Must come before overrideIndex is set, so that a key overridden twice gets one extra column.
    // The later value wins, here and in ProcessRow.
    if (L.overrideIndex[k] < 0 && L.column[k] < 0)
      L.extraKeys.push_back(static_cast<Key>(k));
    L.overrideIndex[k] = static_cast<int>(L.overrides.size());
    L.overrides.emplace_back(name, value);
  }
  // The relation set decides per row whether prismCoef/prismExp are needed.
  for (Key key : AllKeys()) {
    const std::size_t k = static_cast<std::size_t>(key);
    // Relation set 0 needs no coefficients, so this asks only for the keys that every sweep needs.
    if (KeyRequired(key, Mode::Sweep, 0) && L.column[k] < 0 &&
        L.overrideIndex[k] < 0)
      throw BatchInputError(std::string("header: no column ") +
                            KeyName(key) + " (add it, or give it with --set " +
                            KeyName(key) + "=VALUE)");
  }
  return L;
}

struct Row {
  std::vector<std::string> fields;
  std::string readError;
};

void AppendHeader(std::string& out, const Layout& L) {
  bool first = true;
  auto field = [&](std::string_view s) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(out, s);
  };
  // The order of columns here must match the order in which ProcessRow writes its fields.
  for (const std::string& h : L.header) field(h);
  for (Key k : L.extraKeys) field(KeyName(k));
  for (const char* c : {"steps", "crossArea", "crossVel", "ampRatio", "status"})
    field(c);
  out += "\r\n";
}

// Computes one row and formats its output line. Returns whether it is bad,
// through `bad`, and whether the sweep found no crossing.
std::string ProcessRow(const Layout& L, const Row& row, bool& bad,
                       bool& noCrossing) {
  bad = false;
  noCrossing = false;
  std::string status;
  // Stays empty on every error path, and so also decides bad and the form of the output below.
  std::optional<SweepSummary> summary;

  if (!row.readError.empty()) {
    status = "error: " + row.readError;
  } else if (row.fields.size() != L.header.size()) {
    status = "error: the row has " + std::to_string(row.fields.size()) +
             (row.fields.size() == 1 ? " field" : " fields") +
             ", the header has " + std::to_string(L.header.size());
  } else {
    CaseBuilder b(Mode::Sweep);
    for (std::size_t i = 0; i < L.header.size(); ++i) {
      const std::optional<Key>& key = L.columnKey[i];
      if (!key) continue;
      // The field under an overridden column is not even parsed, so bad text there cannot fail the
      // row.
      if (L.overrideIndex[static_cast<std::size_t>(*key)] >= 0) continue;
      const std::string value = Trim(row.fields[i]);
      if (value.empty()) continue;  // not given
      b.Set(L.header[i], InputValue::FromText(value));
    }
    // Refused values need no check here: the builder keeps the errors and Finish then returns
    // nothing.
    for (const auto& [name, value] : L.overrides)
      b.Override(name, InputValue::FromText(value));
    const std::optional<CaseInputs> c = b.Finish();
    if (!c) {
      status = "error: ";
      bool firstError = true;
      for (const CaseError& e : b.Errors()) {
        if (!firstError) status += "; ";
        firstError = false;
        status += e.Text();
      }
    } else {
      summary = RunSweepSummary(*c);
      status = summary->crossingFound ? "ok" : "no crossing";
    }
  }
  bad = !summary.has_value();
  noCrossing = summary && !summary->crossingFound;

  std::string line;
  bool first = true;
  auto field = [&](std::string_view s) {
    if (!first) line += ',';
    first = false;
    AppendCsvField(line, s);
  };
  // Fields are echoed as read, untrimmed, except under an override. A short row is padded with
  // empty fields and a long one loses its surplus, so the output columns stay aligned.
  for (std::size_t i = 0; i < L.header.size(); ++i) {
    const std::optional<Key>& key = L.columnKey[i];
    const int o = key ? L.overrideIndex[static_cast<std::size_t>(*key)] : -1;
    if (o >= 0)
      field(L.overrides[static_cast<std::size_t>(o)].second);
    else
      field(i < row.fields.size() ? std::string_view(row.fields[i])
                                  : std::string_view());
  }
  for (Key k : L.extraKeys)
    field(L.overrides[static_cast<std::size_t>(
                          L.overrideIndex[static_cast<std::size_t>(k)])]
              .second);
  if (summary) {
    line += ',';
    line += std::to_string(summary->steps);
    for (double v : {summary->crossArea, summary->crossVel, summary->ampRatio}) {
      line += ',';
      if (summary->crossingFound) AppendShortest(line, v);
    }
  } else {
    // Four commas stand for empty steps, crossArea, crossVel and ampRatio; field(status) adds its
    // own.
    line += ",,,,";
  }
  field(status);
  line += "\r\n";
  return line;
}

}  // namespace

CsvBatchStats RunCsvBatch(std::istream& in, std::ostream& out,
                          const CsvBatchOptions& options) {
  CsvReader reader(in);
  std::vector<std::string> header;
  std::string error;
  if (!reader.Next(header, error))
    throw BatchInputError("no header row (the file is empty)");
  if (!error.empty()) throw BatchInputError("header: " + error);
  const Layout layout = ReadLayout(header, options.overrides);

  std::string text;
  AppendHeader(text, layout);
  out << text;

  CsvBatchStats stats;
  // A chunk of 0 would read no rows and end the loop at once.
  const std::size_t chunk = std::max<std::size_t>(options.chunkRows, 1);
  std::vector<Row> rows(chunk);
  std::vector<std::string> lines(chunk);
  // char rather than bool, because vector<bool> packs neighbours into shared bytes and workers
  // write neighbouring elements at the same time.
  std::vector<char> bad(chunk), noCrossing(chunk);
  bool more = true;
  while (more) {
    std::size_t n = 0;
    while (n < chunk) {
      Row& r = rows[n];
      if (!reader.Next(r.fields, r.readError)) {
        more = false;
        break;
      }
      ++n;
    }
    // Reached when the rows fill the chunks exactly: 8192 rows in chunks of 4096 need a third pass
    // to see the end.
    if (n == 0) break;
    ParallelFor(n, options.threads, [&](std::size_t i) {
      bool b = false, nc = false;
      lines[i] = ProcessRow(layout, rows[i], b, nc);
      bad[i] = b;
      noCrossing[i] = nc;
    });
    text.clear();
    for (std::size_t i = 0; i < n; ++i) {
      text += lines[i];
      stats.badRows += bad[i] ? 1u : 0u;
      stats.noCrossing += noCrossing[i] ? 1u : 0u;
    }
    out << text;
    if (!out) throw std::runtime_error("cannot write the output");
    stats.rows += n;
    if (options.progress) options.progress(stats.rows, reader.bytes());
  }
  // The loop ends when Next returns false; bad() then tells a failed read from a normal end.
  if (in.bad()) throw std::runtime_error("reading the input failed");
  // Flushing first lets a write error still held in the buffer show before the counts are
  // returned.
  out.flush();
  if (!out) throw std::runtime_error("cannot write the output");
  return stats;
}

}  // namespace zef::study
