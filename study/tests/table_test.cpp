// Tables of cases: the CSV reader, the checks of the columns, the row loop
// over the pool, and the CSV batch and the in-memory table giving the same
// rows.
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "study/runs/batch.h"
#include "study/runs/case_table.h"
#include "study/case/csv.h"
#include "study/models/model.h"
#include "study/runs/reading.h"
#include "study/support/parallel.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

// The names come out in AllKeys order, and the tests rely on that: they index manningN as column 7
// and tideAmp as column 0, and one of them spells out the whole header.
std::vector<std::string> SweepColumns() {
  std::vector<std::string> names;
  for (Key k : AllKeys())
    if (KeyRequired(k, Mode::Sweep, 0)) names.emplace_back(KeyName(k));
  return names;
}

// The case of a row of text fields, built on its own.
std::optional<CaseInputs> CaseOf(const std::vector<std::string>& row,
                                 const std::vector<std::string>& names) {
  CaseBuilder b(Mode::Sweep);
  // An empty field is left unset instead of being passed on as empty text, so it counts as not
  // given, just as a null cell does in the in-memory columns.
  for (std::size_t i = 0; i < row.size(); ++i)
    if (!row[i].empty()) b.Set(names[i], InputValue::FromText(row[i]));
  return b.Finish();
}

TEST(Csv, QuotedFieldsLineBreaksAndMalformedRecords) {
  // The byte order mark is a literal of its own because a hex escape takes in every hex digit
  // after it, and the "a" and "b" of the header would become part of the last byte.
  std::istringstream in(
      "\xEF\xBB\xBF" "a,b\r\n"
      "\"x, y\",\"say \"\"hi\"\"\"\n"
      "\n"
      "\"two\nlines\",\n"
      "\"open,1\n");
  CsvReader r(in);
  std::vector<std::string> f;
  std::string err;
  ASSERT_TRUE(r.Next(f, err));
  EXPECT_EQ(f, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(r.Next(f, err));
  EXPECT_EQ(f, (std::vector<std::string>{"x, y", "say \"hi\""}));
  // The line is the one the record starts on.
  EXPECT_EQ(r.line(), 2u);
  ASSERT_TRUE(r.Next(f, err));
  EXPECT_EQ(f, (std::vector<std::string>{"two\nlines", ""}));
  EXPECT_EQ(r.line(), 4u);
  EXPECT_TRUE(err.empty());
  // A malformed record still returns true, with the reason in err; false is kept for the end of
  // the input. A caller has to look at both.
  ASSERT_TRUE(r.Next(f, err));
  EXPECT_FALSE(err.empty());  // the quote is never closed
  EXPECT_FALSE(r.Next(f, err));

  std::string out;
  AppendCsvField(out, "plain");
  out += ',';
  AppendCsvField(out, "a \"b\",c");
  EXPECT_EQ(out, "plain,\"a \"\"b\"\",c\"");
}

TEST(Table, ColumnChecks) {
  struct Row {
    std::vector<std::string> names;
    const char* message;  // nullptr: accepted
  };
  std::vector<std::string> typical = SweepColumns();
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> n = typical;
    n.insert(n.end(), extra.begin(), extra.end());
    return n;
  };
  // Either spelling of a key names the same column, so tide_amp collides with the tideAmp already
  // in the list. When several inputs are missing, the message leads with the first in key order
  // and puts the rest in brackets: tideAmp2 first, then perimeter.
  const std::vector<Row> rows = {
      {with({"name", "prism_coef", "prismExp"}), nullptr},
      // Not inputs: passed through, however many.
      {with({"colour", "name", "name", ""}), nullptr},
      {with({"area"}), "area: not a sweep input (a sweep takes areaScale)"},
      {with({"tide_amp"}), "tide_amp: column appears twice"},
      {{"tideAmp", "areaScale", "bayArea", "lossEntry", "lossExit", "channelLength",
        "manningN", "period", "unitSystem", "relationSet"},
       "tideAmp2: missing (no column; also missing: perimeter)"},
      {{"tideAmp", "TIDE-AMP2", "areaScale", "bayArea", "lossEntry", "lossExit",
        "channelLength", "manningN", "period", "perimeter", "unitSystem", "relationSet"},
       "tideAmp2: missing (no column) (the column \"TIDE-AMP2\" is passed through as it "
       "is not an input name; name it tideAmp2 if it is that)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names.back());
    if (!row.message) {
      EXPECT_NO_THROW(CheckTableColumns(row.names));
      continue;
    }
    try {
      CheckTableColumns(row.names);
      ADD_FAILURE() << "accepted";
    } catch (const TableError& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }

  // The results of an earlier run, in either spelling, are recomputed.
  EXPECT_EQ(ReadColumns({"steps", "crossArea", "cross_vel", "site", "tideAmp"}).role,
            (std::vector<ColumnRole>{ColumnRole::Result, ColumnRole::Result,
                                     ColumnRole::Result, ColumnRole::PassThrough,
                                     ColumnRole::Input}));

  // Overrides supply a column and must be valid values on their own.
  TableLayout layout = ReadColumns({"tideAmp"});
  // Twelve inputs are required and one column is given, which leaves 11.
  EXPECT_EQ(MissingKeys(layout).size(), 11u);
  AddOverrides(layout, {{"tide_amp2", "0.05"}});
  // tideAmp2 would be first in key order if the override had not supplied it, so areaScale at the
  // front shows that it no longer counts as missing.
  EXPECT_EQ(MissingKeys(layout).front(), Key::AreaScale);
  EXPECT_THROW(AddOverrides(layout, {{"period", "soon"}}), TableError);
}

// The same cases as a CSV file and as columns in memory: the same rows, bit
// for bit, and the same statuses (in snake_case for the columns).
TEST(Table, CsvBatchAndColumnsGiveTheSameRows) {
  const std::vector<std::string> names = SweepColumns();
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 40; ++i) {
    CaseInputs c = TypicalInlet();
    c.tideAmp = 0.1 + 0.03 * i;
    c.areaScale = 10.0 + 20.0 * i;
    std::vector<std::string> row;
    for (const std::string& n : names) {
      std::ostringstream v;
      v.precision(17);
      v << GetValue(c, *KeyFromName(n));
      row.push_back(v.str());
    }
    rows.push_back(row);
  }
  ASSERT_EQ(names[7], "manningN");
  rows[7][7] = "-0.03";
  rows[9][0] = "";       // tideAmp not given

  std::string csv;
  for (std::size_t i = 0; i < names.size(); ++i) csv += (i ? "," : "") + names[i];
  csv += "\n";
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) csv += (i ? "," : "") + row[i];
    csv += "\n";
  }
  std::istringstream in(csv);
  std::ostringstream out;
  CsvBatchOptions options;
  options.chunkRows = 7;
  options.threads = 3;
  const CsvBatchStats stats = RunCsvBatch(in, out, options);
  EXPECT_EQ(stats.rows, rows.size());
  EXPECT_EQ(stats.badRows, 2u);

  std::vector<TableColumn> columns;
  for (std::size_t i = 0; i < names.size(); ++i) {
    TableColumn col{names[i], {}};
    for (const auto& row : rows)
      col.values.push_back(row[i].empty() ? std::nullopt
                                          : std::optional(InputValue::FromText(row[i])));
    columns.push_back(col);
  }
  RowOptions rowOptions;
  rowOptions.snakeCaseMessages = true;
  const TableResults table = RunTable(columns, rows.size(), rowOptions);

  std::istringstream written(out.str());
  CsvReader reader(written);
  std::vector<std::string> f;
  std::string err;
  ASSERT_TRUE(reader.Next(f, err));
  // The inputs, steps, crossArea, crossVel, ampRatio, status, then the
  // reading: crossKind, stableArea, unstableArea, reading.
  ASSERT_GE(f.size(), 9u);
  EXPECT_EQ(f[f.size() - 5], "status");
  EXPECT_EQ(f.back(), "reading");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_TRUE(reader.Next(f, err));
    const std::string& status = f[f.size() - 5];
    // The same reading in both, refused rows none.
    EXPECT_EQ(table.reading[r].verdict, f.back());
    EXPECT_EQ(table.reading[r].crossKind, f[f.size() - 4]);
    if (status.rfind("error: ", 0) == 0) {
      EXPECT_EQ(table.status[r], SnakeCaseKeys(status));
      EXPECT_EQ(table.steps[r], 0);
      EXPECT_EQ(f.back(), "");
      continue;
    }
    EXPECT_FALSE(f.back().empty());
    EXPECT_EQ(table.status[r], status);
    EXPECT_EQ(std::to_string(table.steps[r]), f[f.size() - 9]);
    const SweepSummary one = RunSweepSummary(*CaseOf(rows[r], names));
    EXPECT_EQ(table.steps[r], one.steps);
    if (status == StatusOk) {
      EXPECT_EQ(std::strtod(f[f.size() - 8].c_str(), nullptr), table.crossArea[r]);
      EXPECT_EQ(table.crossArea[r], one.crossArea);
      EXPECT_EQ(table.ampRatio[r], one.ampRatio);
    } else {
      EXPECT_TRUE(std::isnan(table.crossArea[r]));
      EXPECT_EQ(f[f.size() - 8], "");
    }
  }
  EXPECT_EQ(table.status[7].rfind("error: manning_n: ", 0), 0u) << table.status[7];
  EXPECT_EQ(table.status[9], "error: tide_amp: missing");
}

// A row's sweep warnings are its reading's, as ReadResult gives them for the
// row's case on its own, and the counts of rows by kind rest on them and on
// the case's own warnings. By the ebb peak every row of the library's model
// with an overtide is warned of its phase; the typical perimeter of 50 m is
// too short for the trial areas above 397.9 m^2, one of 500 m is not.
TEST(Table, RowWarningsAreTheReadingsAndTheCountsRestOnThem) {
  const std::vector<std::string> names = {"tideAmp",  "tideAmp2",      "areaScale", "bayArea",
                                          "lossEntry", "lossExit",     "channelLength",
                                          "manningN", "period",        "perimeter", "unitSystem",
                                          "relationSet", "prismCoef"};
  const CaseInputs t = TypicalInlet();
  const auto row = [&](double perimeter, std::optional<double> prismCoef) {
    std::vector<std::optional<double>> v = {t.tideAmp,    t.tideAmp2,      t.areaScale,
                                            t.bayArea,    t.lossEntry,     t.lossExit,
                                            t.channelLength, t.manningN,   t.period,
                                            perimeter,    1.0,             0.0,
                                            prismCoef};
    return v;
  };
  const std::vector<std::vector<std::optional<double>>> rows = {
      row(50.0, std::nullopt), row(500.0, std::nullopt), row(50.0, 1e-4)};
  std::vector<TableColumn> columns;
  for (std::size_t i = 0; i < names.size(); ++i) {
    TableColumn col{names[i], {}};
    for (const auto& r : rows)
      col.values.push_back(r[i] ? std::optional(InputValue::FromText(std::to_string(*r[i])))
                                : std::nullopt);
    columns.push_back(col);
  }
  RowOptions options;
  options.criterion = Criterion::Ebb;
  const TableResults table = RunTable(columns, rows.size(), options);

  std::array<std::uint64_t, WarningKindCount> counted{};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(table.status[r].rfind("error", 0), std::string::npos) << table.status[r];
    CaseInputs c = t;
    c.perimeter = *rows[r][9];
    const Reading alone =
        ReadResult(c, RunSweep(c, LinearModel(), Criterion::Ebb), LinearModel(), {false, false});
    EXPECT_EQ(table.reading[r].warnings, alone.warnings);
    EXPECT_EQ(table.reading[r].warningKinds, alone.warningKinds);
    ASSERT_EQ(alone.warningKinds.size(), alone.warnings.size());
    for (WarningKind k : alone.warningKinds) ++counted[static_cast<std::size_t>(k)];
  }
  const auto n = [](WarningKind k) { return static_cast<std::size_t>(k); };
  EXPECT_EQ(counted[n(WarningKind::OvertidePhase)], 3u);
  EXPECT_EQ(counted[n(WarningKind::PerimeterTooSmall)], 2u);
  for (WarningKind k : {WarningKind::OvertidePhase, WarningKind::PerimeterTooSmall})
    EXPECT_EQ(table.warnings.rows[n(k)], counted[n(k)]);
  EXPECT_EQ(table.warnings.first[n(WarningKind::PerimeterTooSmall)], 0u);
  // prismCoef beside a built-in relation: the case's own warning, row 2.
  EXPECT_EQ(table.warnings.rows[n(WarningKind::PrismIgnored)], 1u);
  EXPECT_EQ(table.warnings.first[n(WarningKind::PrismIgnored)], 2u);
}

// A pool inside a pool's work runs on the calling thread, and the mark is
// the thread's own: off again once the work is done.
TEST(Parallel, ANestedPoolRunsOnTheCallingThread) {
  EXPECT_FALSE(InsideParallelFor());
  std::vector<int> nestedOnOwnThread(8, 0);
  ParallelFor(nestedOnOwnThread.size(), 4, [&](std::size_t i) {
    EXPECT_TRUE(InsideParallelFor());
    const std::thread::id self = std::this_thread::get_id();
    bool same = true;
    ParallelFor(16, 4, [&](std::size_t) { same = same && std::this_thread::get_id() == self; });
    nestedOnOwnThread[i] = same ? 1 : 0;
  });
  for (int v : nestedOnOwnThread) EXPECT_EQ(v, 1);
  EXPECT_FALSE(InsideParallelFor());
}

#if defined(__linux__)
// "Every core" means the cores the process may run on: confined to one
// (taskset, a container's cpuset), a request for every core is one thread,
// not one per core of the machine.
TEST(Parallel, EveryCoreMeansTheCoresThisProcessMayUse) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const std::size_t cores = CPU_SETSIZE;
  std::size_t first = 0;
  while (first < cores && !CPU_ISSET(first, &saved)) ++first;
  ASSERT_LT(first, cores);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned confined = ResolveThreads(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(confined, 1u);
  EXPECT_EQ(ResolveThreads(0), static_cast<unsigned>(CPU_COUNT(&saved)));
  EXPECT_EQ(ResolveThreads(3), 3u);
}
#endif

TEST(Parallel, EveryIndexOnceAndTheFirstFailureRethrown) {
  for (unsigned threads : {1u, 4u, 0u}) {
    std::vector<std::atomic<int>> calls(1000);
    ParallelFor(calls.size(), threads, [&](std::size_t i) { ++calls[i]; });
    for (const auto& c : calls) ASSERT_EQ(c.load(), 1);
    std::atomic<int> after{0};
    EXPECT_THROW(ParallelFor(1000, threads,
                             [&](std::size_t i) {
                               if (i == 10) throw std::runtime_error("row 10");
                               if (i > 500) ++after;
                             }),
                 std::runtime_error);
    // One thread takes the indices in order and stops at 10, so none above 500 is reached. With
    // more threads some of those may run before the failure is seen, so nothing is claimed for
    // them.
    if (threads == 1) {
      EXPECT_EQ(after.load(), 0);
    }
  }

  std::vector<CaseInputs> cases;
  // Every case differs, with manningN from 0.02 to 0.0515 and tideAmp from 0.3 to 0.93, so a
  // result stored under the wrong index would show up.
  for (int i = 0; i < 64; ++i) {
    CaseInputs c = TypicalInlet();
    c.manningN = 0.02 + 0.0005 * i;
    c.tideAmp = 0.3 + 0.01 * i;
    cases.push_back(c);
  }
  const auto serial = RunCases(cases, 1);
  const auto parallel = RunCases(cases, 8);
  ASSERT_EQ(serial.size(), cases.size());
  ASSERT_EQ(parallel.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(serial[i].steps, parallel[i].steps);
    EXPECT_EQ(serial[i].crossArea, parallel[i].crossArea);
    EXPECT_EQ(serial[i].ampRatio, parallel[i].ampRatio);
    EXPECT_EQ(serial[i].crossArea, RunSweep(cases[i]).crossArea);
  }
}

// A batch output is a batch input: its other columns pass through, its
// results are recomputed, and it gives itself again, byte for byte.
TEST(Table, BatchOutputReadsBackAsItself) {
  std::string csv = "site";
  for (const std::string& n : SweepColumns()) csv += "," + n;
  csv += ",note\n";
  for (int i = 0; i < 5; ++i) {
    CaseInputs c = TypicalInlet();
    c.manningN = 0.02 + 0.005 * i;
    csv += "\"inlet, no. " + std::to_string(i) + "\"";
    for (const std::string& n : SweepColumns()) {
      std::ostringstream v;
      v.precision(17);
      v << GetValue(c, *KeyFromName(n));
      csv += "," + v.str();
    }
    csv += i == 2 ? ",\n" : ",surveyed\n";
  }
  auto batch = [](const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    CsvBatchOptions options;
    options.chunkRows = 2;
    RunCsvBatch(in, out, options);
    return out.str();
  };
  const std::string once = batch(csv);
  EXPECT_EQ(once.substr(0, once.find('\r')),
            "site,tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,channelLength,"
            "manningN,period,perimeter,unitSystem,relationSet,note,steps,crossArea,crossVel,"
            "ampRatio,status,crossKind,stableArea,unstableArea,reading");
  EXPECT_NE(once.find("\"inlet, no. 2\","), std::string::npos);
  EXPECT_EQ(batch(once), once);
}

// A row that cannot be read, whose reading throws or whose sweep has no
// finite answer is that row's error; the other rows complete.
TEST(Table, RowFailuresStayInTheirRow) {
  const TableLayout layout = CheckTableColumns(SweepColumns());
  std::vector<std::string> status(5);
  RunRows(
      layout, status.size(),
      [&](std::size_t row, RowCells& cells) -> std::string {
        // A reader reports a bad row by returning its message and a good one by returning an empty
        // string; a thrown exception counts as a message too. Each ends up after "error: " in the
        // status.
        if (row == 1) return "the row has 3 fields, the header has 12";
        if (row == 2) throw std::runtime_error("out of memory");
        CaseInputs c = TypicalInlet();
        if (row == 3) c.manningN = c.lossEntry = c.lossExit = 0.0;
        // The layout was built from input columns alone, so every column has a key to dereference.
        for (std::size_t i = 0; i < cells.size(); ++i)
          cells[i] = InputValue::FromReal(GetValue(c, *layout.columnKey[i]));
        return std::string();
      },
      [&](std::size_t row, const RowOutcome& o) {
        // The refusal of row 3 is long, and the cut keeps just its first 60 characters, up to "a
        // channel"; the other statuses are shorter and stay whole.
        status[row] = o.status.substr(0, 60);
        if (row == 3) {
          EXPECT_FALSE(o.summary.has_value());
        }
      },
      RowOptions{});
  // A sweep without a finite answer is refused like bad input, not
  // reported as "no crossing".
  EXPECT_EQ(status, (std::vector<std::string>{
                        "ok", "error: the row has 3 fields, the header has 12",
                        "error: out of memory",
                        "error: manningN, lossEntry and lossExit are all 0: a channel",
                        "ok"}));
}

}  // namespace
