// The case layer: keys named as the caller spelled them, the custom relation
// outside the built-in sets, messages in snake_case, and the TOML reader's
// messages with their places.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/case_check.h"
#include "study/case_file.h"
#include "study/case_parse.h"
#include "study/keys.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

TEST(CaseCheck, ErrorsNameTheKeyAsTheCallerSpelledIt) {
  CaseBuilder b(Mode::Sweep);
  for (Key k : AllKeys()) {
    if (!KeyRequired(k, Mode::Sweep, 0)) continue;
    b.Set(KeyName(k, KeyStyle::Snake),
          InputValue::FromReal(GetValue(TypicalInlet(), k)));
  }
  b.Override("manning_n", InputValue::FromReal(-0.01));
  EXPECT_FALSE(b.Finish().has_value());
  ASSERT_EQ(b.Errors().size(), 1u);
  EXPECT_EQ(b.Errors()[0].key, "manning_n");

  CaseInputs c = TypicalInlet();
  c.bayArea = std::numeric_limits<double>::quiet_NaN();
  const auto camel = CheckCase(c, Mode::Sweep);
  const auto snake = CheckCase(c, Mode::Sweep, KeyStyle::Snake);
  ASSERT_EQ(camel.size(), 1u);
  ASSERT_EQ(snake.size(), 1u);
  EXPECT_EQ(camel[0].Text(), "bayArea: must be a positive finite number, got nan");
  EXPECT_EQ(snake[0].key, "bay_area");
  EXPECT_TRUE(CheckCase(TypicalInlet(), Mode::Sweep).empty());
  EXPECT_TRUE(CheckCase(TypicalInlet(), Mode::Section).empty());
}

TEST(CaseCheck, RepeatedKeyUnderBothSpellings) {
  CaseBuilder b(Mode::Section);
  EXPECT_TRUE(b.Set("tideAmp", InputValue::FromReal(0.5)));
  EXPECT_FALSE(b.Set("tide_amp", InputValue::FromReal(0.5)));
  ASSERT_EQ(b.Errors().size(), 1u);
  EXPECT_EQ(b.Errors()[0].Text(), "tide_amp: given twice (also as tideAmp)");
}

// The relation sets at both ends of the built-in range need no custom
// coefficients; one step outside either end does, and both the builder and
// the checks say so.
TEST(CaseCheck, CustomRelationOutsideTheBuiltInSets) {
  struct Row {
    std::int32_t relationSet;
    bool custom;
  };
  const Row rows[] = {{0, false}, {3, false}, {-1, true}, {4, true},
                      {std::numeric_limits<std::int32_t>::min(), true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.relationSet);
    EXPECT_EQ(IsCustomRelation(row.relationSet), row.custom);
    CaseBuilder b(Mode::Sweep);
    for (Key k : AllKeys()) {
      if (k == Key::RelationSet || !KeyRequired(k, Mode::Sweep, 0)) continue;
      b.Set(KeyName(k), InputValue::FromReal(GetValue(TypicalInlet(), k)));
    }
    b.Set("relationSet", InputValue::FromInteger(row.relationSet));
    EXPECT_EQ(b.Finish().has_value(), !row.custom);
    if (row.custom) {
      ASSERT_EQ(b.Errors().size(), 2u);
      EXPECT_EQ(b.Errors()[0].Text(),
                "prismCoef: missing (required when relationSet is outside 0..3, here " +
                    std::to_string(row.relationSet) + ")");
      CaseInputs c = TypicalInlet();
      c.relationSet = row.relationSet;
      EXPECT_EQ(CheckCase(c, Mode::Sweep).size(), 1u);  // prismCoef 0
    }
  }
}

TEST(Keys, SnakeCaseKeysLeavesValuesAndOtherWords) {
  EXPECT_EQ(SnakeCaseKeys("manningN: must be ...; relationSet outside"),
            "manning_n: must be ...; relation_set outside");
  EXPECT_EQ(SnakeCaseKeys("tideAmp2x: unknown key; area: not a sweep input "
                          "(a sweep takes areaScale)"),
            "tideAmp2x: unknown key; area: not a sweep input "
            "(a sweep takes area_scale)");
  EXPECT_EQ(SnakeCaseKeys("period: not a number: \"tideAmp\""),
            "period: not a number: \"tideAmp\"");
  EXPECT_EQ(SnakeCaseKeys("open \"bayArea"), "open \"bayArea");
}

TEST(CaseFile, MessagesNameThePlaceOfEachProblem) {
  const std::string typical =
      "tideAmp = 0.5\ntideAmp2 = 0.05\nareaScale = 100\nbayArea = 5e6\n"
      "lossEntry = 0.1\nlossExit = 1.0\nchannelLength = 500\n"
      "manningN = 0.03\nperiod = 44712\nperimeter = 50\n"
      "unitSystem = \"SI\"\nrelationSet = 0\n";
  struct Row {
    const char* what;
    std::string text;
    std::vector<KeyOverride> overrides;
    std::vector<std::string> messages;  // empty: accepted
  };
  const std::vector<Row> rows = {
      {"typical", typical, {}, {}},
      {"override", typical, {{"manning_n", "0.025"}}, {}},
      {"bad override", typical, {{"period", "-1"}},
       {"--set period=-1: period: must be a positive finite number, got -1"}},
      {"line of a bad value", typical + "prismCoef = true\n", {},
       {"in.toml:13: prismCoef: not a number: a value of type boolean"}},
      {"given twice", typical + "tide_amp = 0.6\n", {},
       {"in.toml:13: tide_amp: given twice (also as tideAmp)"}},
      {"checked at the end, named where given", "manningN = -1\n" + typical.substr(0, typical.find("manningN")) +
           typical.substr(typical.find("period")), {},
       {"in.toml:1: manningN: must be a finite number not below 0, got -1"}},
      {"missing", "tideAmp = 0.5\n", {}, {"in.toml: tideAmp2: missing"}},
      {"TOML syntax", "tideAmp = \n", {}, {"in.toml:1:"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> errors;
    const auto c = ReadCaseText(row.text, "in.toml", Mode::Sweep, row.overrides, errors);
    EXPECT_EQ(c.has_value(), row.messages.empty());
    ASSERT_GE(errors.size(), row.messages.size());
    for (std::size_t i = 0; i < row.messages.size(); ++i)
      EXPECT_EQ(errors[i].compare(0, row.messages[i].size(), row.messages[i]), 0)
          << errors[i];
    if (row.what == std::string("override")) {
      EXPECT_EQ(c->manningN, 0.025);
    }
  }
}

}  // namespace
