// The one vocabulary of figures: every figure has one name in each
// spelling and a reader that takes it, the old names are read as the new
// ones (with a note), and the measurable quantities are figures.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "study/calibration/calibration.h"
#include "study/models/model.h"
#include "study/models/quantities.h"
#include "study/runs/result_json.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

std::string Snake(const std::string& camel) {
  std::string out;
  for (char c : camel) {
    if (std::isupper(static_cast<unsigned char>(c)) != 0) {
      out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

// Where each figure is read by its name: a section's JSON (the nonlinear
// model's, with a river, which gives every reported figure), and
// calibrate's --target. A figure added to the enum without a row here
// fails the first check.
struct Readers {
  Figure figure;
  bool sectionJson;
  bool target;
};
constexpr Readers kReaders[] = {
    {Figure::FloodPeakVel, true, true}, {Figure::EbbPeakVel, true, true},
    {Figure::TidalPrism, true, true},   {Figure::LagHighWater, true, true},
    {Figure::KeuleganK, true, false},   {Figure::KingK1, true, false},
    {Figure::KingK2, true, false},      {Figure::BayRange, true, true},
    {Figure::SeaRange, true, false},    {Figure::RangeRatio, true, false},
    {Figure::MeanBayLevel, true, false}, {Figure::MeanVelocity, true, false},
    {Figure::RiverFlow, true, false},   {Figure::AmpRatio, true, true},
    {Figure::PeakVel, false, true},  // the sweep's curve of it is peakVel
};

TEST(FigureNames, EveryFigureHasOneNameAndItsReaders) {
  ASSERT_EQ(std::size(kReaders), FigureCount);
  CaseInputs c = TypicalInlet();
  c.riverFlow = 20.0;
  const nlohmann::ordered_json section = SectionJson(c, RunSection(c, NonlinearModel()));
  std::set<std::string> names;
  for (std::size_t i = 0; i < FigureCount; ++i) {
    const Readers& r = kReaders[i];
    ASSERT_EQ(r.figure, AllFigures()[i]) << "one row per figure, in the enum's order";
    const FigureNames& n = FigureName(r.figure);
    SCOPED_TRACE(n.json);
    EXPECT_EQ(n.python, Snake(n.json));
    EXPECT_STRNE(FigureMeaning(r.figure), "");
    for (const char* name : {n.json, n.python, n.jsonAlias, n.pythonAlias}) {
      if (name == nullptr) continue;
      EXPECT_TRUE(names.insert(name).second) << name << " names two figures";
      const std::optional<NamedFigure> back = FigureFromName(name);
      ASSERT_TRUE(back.has_value()) << name;
      EXPECT_EQ(back->figure, r.figure) << name;
      EXPECT_EQ(back->oldName, name == n.jsonAlias || name == n.pythonAlias) << name;
    }
    EXPECT_EQ((n.jsonAlias == nullptr), (n.pythonAlias == nullptr));
    if (n.pythonAlias != nullptr) {
      EXPECT_EQ(n.pythonAlias, Snake(n.jsonAlias));
    }
    EXPECT_EQ(section.contains(n.json), r.sectionJson);
    EXPECT_EQ(IsMeasurable(r.figure), r.target);
    std::string problem;
    for (const char* name : {n.json, n.python}) {
      const std::optional<Target> t = ParseTarget(std::string(name) + "=0.5", problem);
      EXPECT_EQ(t.has_value(), r.target) << name << ": " << problem;
      if (t) {
        EXPECT_EQ(t->quantity, r.figure);
      }
    }
  }
  EXPECT_EQ(FigureFromName("floodPeak"), std::nullopt);
  EXPECT_EQ(FigureFromName("FloodPeakVel"), std::nullopt);
  std::string problem;
  EXPECT_FALSE(ParseTarget("keuleganK=0.8", problem));
  EXPECT_EQ(problem, "keuleganK is not a measured quantity (use one of ampRatio, bayRange, "
                     "peakVel, floodPeakVel, ebbPeakVel, tidalPrism, lagHighWater)");
}

// An old name is the new name's figure, with the note that says so in the
// spelling it was given in; the same measurement, so the same fit.
TEST(FigureNames, OldNamesReadAsTheNewWithANote) {
  for (const auto& [old, now] : {std::pair{"peakFloodVel", "floodPeakVel"},
                                 std::pair{"peak_ebb_vel", "ebb_peak_vel"}}) {
    std::string problem, note, none;
    const std::optional<Target> a = ParseTarget(std::string(old) + "=1.1+-0.1", problem, &note);
    const std::optional<Target> b = ParseTarget(std::string(now) + "=1.1+-0.1", problem, &none);
    ASSERT_TRUE(a && b) << problem;
    EXPECT_EQ(a->quantity, b->quantity);
    EXPECT_EQ(a->value, b->value);
    EXPECT_EQ(a->uncertainty, b->uncertainty);
    EXPECT_EQ(note, std::string(old) + " is the old name of " + now +
                        ", still read in this release; use " + now);
    EXPECT_EQ(none, "");
  }
}

}  // namespace
