// The sea tide of a case given otherwise than by tideAmp and tideAmp2:
// [[constituent]] tables and a sea-level file, their messages with their
// places, the file read beside the case file and with limits, and a record
// sampled from the harmonic tide answering as that tide does.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "study/case/case_file.h"
#include "study/runs/run.h"
#include "study/case/sea_level_file.h"

namespace {

using namespace zef::study;
namespace fs = std::filesystem;

// The typical SI section without its tide.
const std::string Inlet =
    "unitSystem = \"SI\"\nrelationSet = 0\nperiod = 44712\narea = 300\n"
    "perimeter = 60\nchannelLength = 500\nmanningN = 0.03\nlossEntry = 0.1\n"
    "lossExit = 1.0\nbayArea = 5e6\n";  // 10 lines

class SeaTideCase : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zef_sea_tide_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  // The case of `text`, read from a file in the test's directory.
  std::optional<CaseInputs> Load(const std::string& text, std::vector<std::string>& errors,
                                 const std::vector<KeyOverride>& overrides = {}) {
    return LoadCase(Write("case.toml", text), Mode::Section, overrides, errors);
  }

  // The first message of a case that must be refused, without the file.
  std::string Refused(const std::string& text) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Load(text, errors).has_value()) << text;
    if (errors.empty()) return "(no message)";
    const std::string& e = errors.front();
    return e.substr(e.find("case.toml") + 9);
  }

  fs::path dir_;
};

// The harmonic tide of the typical inlet sampled every `step` seconds over
// `periods` periods, as a CSV file with a header and a comment.
std::string HarmonicRecord(double step, double periods) {
  std::string text = "# sampled from 0.5 sin(wt) + 0.05 sin(2wt)\ntime [s],level [m]\n";
  const double T = 44712.0, w = 2.0 * 3.141592653589793 / T;
  for (double t = 0.0; t <= periods * T; t += step) {
    char line[96];
    std::snprintf(line, sizeof line, "%.17g,%.17g\n", t,
                  0.5 * std::sin(w * t) + 0.05 * std::sin(2.0 * w * t));
    text += line;
  }
  return text;
}

TEST_F(SeaTideCase, ConstituentTables) {
  std::vector<std::string> errors;
  const std::optional<CaseInputs> c = Load(
      Inlet + "[[constituent]]\namplitude = 0.5\nperiod = 44712\n"
              "[[constituent]]\namplitude = 0.1\nperiod = 86164\nphase = 30\n",
      errors);
  ASSERT_TRUE(c.has_value()) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(SeaForcingOf(*c), SeaForcing::Constituents);
  ASSERT_EQ(c->constituents.size(), 2u);
  EXPECT_EQ(c->constituents[0].phaseDeg, 0.0);  // left out: 0
  EXPECT_EQ(c->constituents[1].period, 86164.0);
  EXPECT_EQ(c->constituents[1].phaseDeg, 30.0);
  EXPECT_EQ(c->duration, DefaultDuration);
}

TEST_F(SeaTideCase, MessagesSayWhatAndWhere) {
  const std::string one = "[[constituent]]\namplitude = 0.5\nperiod = 44712\n";  // line 11
  struct Row {
    std::string text;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {Inlet, ": tideAmp: missing"},  // no tide at all: the harmonic one is
           {Inlet + "tideAmp2 = 0.05\n" + one,
            ":11: tideAmp2: cannot be given with constituent (the whole sea tide is given "
            "there: list this one there)"},
           {Inlet + "duration = 1e6\ntideAmp = 0.5\ntideAmp2 = 0\n",
            ":11: duration: applies only to a sea tide given by constituent"},
           {Inlet + "[[constituent]]\nperiod = 44712\nphase = \"east\"\n",
            ":11: constituent #1: phase: not a number: the string \"east\""},
           {Inlet + one + "[[constituent]]\namplitude = 0.1\n",
            ":14: constituent #2: period: missing"},
           {Inlet + one + "[[constituent]]\namplitude = 0.1\nperiod = 3\nspeed = 2\n",
            ":14: constituent #2: unknown field \"speed\" (the fields are amplitude, period "
            "and phase)"},
           {Inlet + one + "manningN = 0.02\n",
            ":11: constituent #1: unknown field \"manningN\" (the fields are amplitude, "
            "period and phase; the keys of the case go before the first constituent table)"},
           {Inlet + "constituent = [1, 2]\n",
            ":11: constituent #1: expected a table of amplitude, period and phase, got a number"},
           {Inlet + "constituent = 0.5\n",
            ":11: constituent: expected a list of tables of amplitude, period and phase, got 0.5"},
           {Inlet + "[[constituent]]\namplitude = 0\nperiod = 44712\n",
            ":11: constituent: at least one amplitude must be above 0"},
           {Inlet + "duration = 1000\n" + one,
            ":11: duration: must be a finite number of seconds that holds the 48 hours of the "
            "series in whole periods, at least 4 x period = 178848 s, got 1000"},
           {Inlet + "seaLevelFile = \"tide.csv\"\n" + one,
            ":11: seaLevelFile: cannot be given with constituent: give the sea tide one way"},
           {Inlet + "tideAmp = 0.5\ntideAmp2 = 0\nriverFlow = -1\n",
            ":13: riverFlow: must be a finite number not below 0, got -1"},
       }) {
    const std::string got = Refused(row.text);
    EXPECT_EQ(got.rfind(row.message, 0), 0u) << "got: " << got << "\nwant: " << row.message;
  }
}

TEST_F(SeaTideCase, SeaLevelFileBesideTheCaseFileAndReadWithLimits) {
  Write("data/tide.csv", HarmonicRecord(600.0, 5.5));
  std::vector<std::string> errors;
  const std::optional<CaseInputs> c = Load(Inlet + "seaLevelFile = \"data/tide.csv\"\n", errors);
  ASSERT_TRUE(c.has_value()) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(c->seaLevelFile, "data/tide.csv");  // as given, for the output
  EXPECT_EQ(c->seaLevel.time.size(), 410u);     // 5.5 periods every 10 minutes
  EXPECT_EQ(c->seaLevel.level[0], 0.0);

  Write("data/short.csv", HarmonicRecord(600.0, 4.5));
  Write("data/flat.csv", "0,1\n1,1\n2,1\n3,1\n4,1\n");
  Write("data/few.csv", "0,1\n1,2\n2,1\n");
  Write("data/back.csv", "t,h\n0,0\n10,1\n10,2\n");
  Write("data/word.csv", "t,h\n0,0\n10,high\n");
  Write("data/wide.csv", "0,0,0\n");
  {
    // Sparse: a size past the limit without writing it.
    std::ofstream big(dir_ / "data/big.csv", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(MaxSeaLevelBytes));
    big << '\n';
  }
  struct Row {
    std::string file;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {"data/none.csv", "cannot read data/none.csv: No such file or directory"},
           {"data", "cannot read data: it is a directory"},
           {"/dev/null", "cannot read /dev/null: it is not a regular file"},
           {"data/big.csv", "data/big.csv is larger than 64 MiB"},
           {"data/short.csv", "the record spans 201000 s; it must span one period to start "
                              "from rest and the 48 hours of the series after it in whole "
                              "periods, 5 x period = 223560 s"},
           {"data/flat.csv", "data/flat.csv: the level never changes"},
           {"data/few.csv", "data/few.csv has 3 samples; a record needs at least 5"},
           {"data/back.csv", "data/back.csv:4: time 10 does not follow the previous one (10)"},
           {"data/word.csv", "data/word.csv:3: not a number: \"high\""},
           {"data/wide.csv", "data/wide.csv:1: expected 2 fields (time in seconds, level), got 3"},
       }) {
    const std::string got = Refused(Inlet + "seaLevelFile = \"" + row.file + "\"\n");
    EXPECT_EQ(got.rfind(":11: seaLevelFile: " + row.message, 0), 0u)
        << "got: " << got << "\nwant: " << row.message;
  }

  // A file named on the command line is read from the working directory,
  // not beside the case file.
  std::vector<std::string> fromSet;
  EXPECT_FALSE(Load(Inlet, fromSet, {{"seaLevelFile", "data/tide.csv"}}).has_value());
  ASSERT_FALSE(fromSet.empty());
  EXPECT_NE(fromSet[0].find("cannot read data/tide.csv"), std::string::npos) << fromSet[0];
}

// A record sampled every 10 minutes from the harmonic tide: its section
// agrees with the harmonic tide's to the accuracy of the interpolation and
// of the start from rest, and reads the samples the file holds.
TEST_F(SeaTideCase, RecordOfTheHarmonicTideAnswersAsIt) {
  Write("tide.csv", HarmonicRecord(600.0, 5.2));
  std::vector<std::string> errors;
  const std::optional<CaseInputs> rec = Load(Inlet + "seaLevelFile = \"tide.csv\"\n", errors);
  const std::optional<CaseInputs> harm = Load(Inlet + "tideAmp = 0.5\ntideAmp2 = 0.05\n", errors);
  ASSERT_TRUE(rec && harm) << (errors.empty() ? "" : errors[0]);
  const SectionResult a = RunSection(*rec, NonlinearModel());
  const SectionResult b = RunSection(*harm, NonlinearModel());
  for (const auto& [name, x, y] : std::vector<std::tuple<const char*, double, double>>{
           {"ampRatio", a.ampRatio, b.ampRatio},
           {"floodPeakVel", *a.figures.Get(Figure::FloodPeakVel),
            *b.figures.Get(Figure::FloodPeakVel)},
           {"ebbPeakVel", *a.figures.Get(Figure::EbbPeakVel), *b.figures.Get(Figure::EbbPeakVel)},
           {"tidalPrism", *a.figures.Get(Figure::TidalPrism), *b.figures.Get(Figure::TidalPrism)}})
    EXPECT_NEAR(x / y, 1.0, 1e-5) << name;
  EXPECT_NEAR(*a.figures.Get(Figure::LagHighWater), *b.figures.Get(Figure::LagHighWater), 1e-3);
}

}  // namespace
