// The case layer: keys named as the caller spelled them, the custom relation
// outside the built-in sets, messages in snake_case, and the TOML reader's
// messages with their places.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/case/case_check.h"
#include "study/case/case_file.h"
#include "study/case/case_parse.h"
#include "study/case/keys.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

// Keys go in under their snake_case names, so the error must come back as "manning_n", although
// KeyName without a style gives "manningN". CheckCase sees only a filled record and cannot know
// the caller's spelling, so there the style is an argument.
TEST(CaseCheck, ErrorsNameTheKeyAsTheCallerSpelledIt) {
  CaseBuilder b(Mode::Sweep);
  for (Key k : AllKeys()) {
    // Asking with relation set 0, a built-in one, leaves out the keys that only a custom relation
    // needs.
    if (!KeyRequired(k, Mode::Sweep, 0)) continue;
    b.Set(KeyName(k, KeyStyle::Snake),
          InputValue::FromReal(GetValue(TypicalInlet(), k)));
  }
  // Override replaces a value that is already set; a second Set of the same key would be refused
  // as given twice.
  b.Override("manning_n", InputValue::FromReal(-0.01));
  EXPECT_FALSE(b.Finish().has_value());
  ASSERT_EQ(b.Errors().size(), 1u);
  EXPECT_EQ(b.Errors()[0].key, "manning_n");

  // NaN fails the check for a positive finite number, and the two calls differ only in how they
  // spell the key.
  CaseInputs c = TypicalInlet();
  c.bayArea = std::numeric_limits<double>::quiet_NaN();
  const auto camel = CheckCase(c, Mode::Sweep);
  const auto snake = CheckCase(c, Mode::Sweep, KeyStyle::Snake);
  ASSERT_EQ(camel.size(), 1u);
  ASSERT_EQ(snake.size(), 1u);
  EXPECT_EQ(camel[0].Text(), "bayArea: must be a positive finite number, got nan");
  EXPECT_EQ(snake[0].key, "bay_area");
  // The unchanged inlet passes in both modes, so the single error above comes from the NaN alone.
  EXPECT_TRUE(CheckCase(TypicalInlet(), Mode::Sweep).empty());
  EXPECT_TRUE(CheckCase(TypicalInlet(), Mode::Section).empty());
}

// Both spellings stand for one key. The second Set returns false and records an error even though
// the value is the same, and the message quotes the spelling of each attempt.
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
  // 0 and 3 are the ends of the built-in range, -1 and 4 the first values outside it. The smallest
  // 32-bit integer is there because a range check that subtracted from it or negated it would
  // overflow.
  const Row rows[] = {{0, false}, {3, false}, {-1, true}, {4, true},
                      {std::numeric_limits<std::int32_t>::min(), true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.relationSet);
    EXPECT_EQ(IsCustomRelation(row.relationSet), row.custom);
    CaseBuilder b(Mode::Sweep);
    for (Key k : AllKeys()) {
      // relationSet is left out here because it is set below as an integer; setting it in both
      // places would add a "given twice" error.
      if (k == Key::RelationSet || !KeyRequired(k, Mode::Sweep, 0)) continue;
      b.Set(KeyName(k), InputValue::FromReal(GetValue(TypicalInlet(), k)));
    }
    b.Set("relationSet", InputValue::FromInteger(row.relationSet));
    EXPECT_EQ(b.Finish().has_value(), !row.custom);
    if (row.custom) {
      // The builder reports two errors for a custom relation without coefficients, and the text of
      // the first shows that the message carries the actual relationSet.
      ASSERT_EQ(b.Errors().size(), 2u);
      EXPECT_EQ(b.Errors()[0].Text(),
                "prismCoef: missing (required when relationSet is outside 0..3, here " +
                    std::to_string(row.relationSet) + ")");
      // A filled record has no missing keys, so CheckCase can object only to values: one error
      // here against the builder's two.
      CaseInputs c = TypicalInlet();
      c.relationSet = row.relationSet;
      EXPECT_EQ(CheckCase(c, Mode::Sweep).size(), 1u);  // prismCoef 0
    }
  }
}

TEST(Keys, SnakeCaseKeysLeavesValuesAndOtherWords) {
  EXPECT_EQ(SnakeCaseKeys("manningN: must be ...; relationSet outside"),
            "manning_n: must be ...; relation_set outside");
  // Only whole words are translated: tideAmp2x begins with the key tideAmp2 but is not a key, so
  // it stays, while areaScale in the same message changes.
  EXPECT_EQ(SnakeCaseKeys("tideAmp2x: unknown key; area: not a sweep input "
                          "(a sweep takes areaScale)"),
            "tideAmp2x: unknown key; area: not a sweep input "
            "(a sweep takes area_scale)");
  // Quoted text is the caller's own value and must stay as typed, even when it happens to spell a
  // key.
  EXPECT_EQ(SnakeCaseKeys("period: not a number: \"tideAmp\""),
            "period: not a number: \"tideAmp\"");
  // Without a closing quote, everything after the opening one counts as quoted.
  EXPECT_EQ(SnakeCaseKeys("open \"bayArea"), "open \"bayArea");
}

TEST(CaseFile, MessagesNameThePlaceOfEachProblem) {
  const std::string typical =
      "tideAmp = 0.5\ntideAmp2 = 0.05\nareaScale = 100\nbayArea = 5e6\n"
      "lossEntry = 0.1\nlossExit = 1.0\nchannelLength = 500\n"
      "manningN = 0.03\nperiod = 44712\nperimeter = 50\n"
      "unitSystem = \"SI\"\nrelationSet = 0\n";
  // The messages are the expected beginnings of the first errors, in order. This lets the syntax
  // row stop at "in.toml:1:" and leave the parser's own wording open.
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
    // There may be more errors than listed, as in the "missing" row, where most keys are absent.
    // Fewer would make the loop below index past the end, hence ASSERT.
    ASSERT_GE(errors.size(), row.messages.size());
    for (std::size_t i = 0; i < row.messages.size(); ++i)
      EXPECT_EQ(errors[i].compare(0, row.messages[i].size(), row.messages[i]), 0)
          << errors[i];
    // The row's name is a char pointer, so it is compared as a std::string to compare text, not
    // addresses. The override's 0.025 must win over the file's 0.03, though it is spelled
    // manning_n.
    if (row.what == std::string("override")) {
      EXPECT_EQ(c->manningN, 0.025);
    }
  }
}

// One number gets one message, whether a case file or --set gives it: a
// literal beyond the doubles is refused as written (toml++ refuses 1e400 and
// reads 1e-400 as 0), and a number is quoted as its double however it is
// typed.
TEST(CaseFile, OneNumberOneMessageFromTheFileAndFromSet) {
  // unitSystem and relationSet are left out here; each row adds them below unless it tests them
  // itself.
  const std::string typical =
      "tideAmp = 0.5\ntideAmp2 = 0.05\nareaScale = 100\nbayArea = 5e6\n"
      "lossEntry = 0.1\nlossExit = 1.0\nchannelLength = 500\n"
      "manningN = 0.03\nperiod = 44712\nperimeter = 50\n";
  const std::string underflow =
      " is nearer to 0 than the smallest double (about 4.9e-324): it would be read as 0";
  const std::string overflow = " is beyond the largest double (about 1.8e308): it would be read as ";
  struct Row {
    const char* key;
    const char* literal;
    std::string what;  // empty: accepted
  };
  // Integers are judged by value, not by spelling: 0.3e1 is 3 and is accepted, 4294967296 is 2^32
  // and too large for 32 bits, and twenty nines are quoted as the nearest double, 1e+20.
  const std::vector<Row> rows = {
      {"tideAmp", "1e-400", "1e-400" + underflow},
      {"tideAmp2", "-1e-400", "-1e-400" + underflow},  // 0 would be allowed
      {"tideAmp", "1e400", "1e400" + overflow + "inf"},
      {"bayArea", "-10e400", "-10e400" + overflow + "-inf"},
      {"unitSystem", "1e-400", "1e-400" + underflow},
      {"tideAmp", "1e-310", ""},  // below the normal doubles, still a double
      {"relationSet", "4294967296", "must be a 32-bit integer, got 4294967296"},
      {"relationSet", "99999999999999999999", "must be a 32-bit integer, got 1e+20"},
      {"relationSet", "0.3e1", ""},
      {"relationSet", "1.5", "must be an integer, got 1.5"},
      {"unitSystem", "2", "unknown unit system 2 (use 0 or \"English\", 1 or \"SI\")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " = " + row.literal);
    std::string text = typical;
    for (const char* k : {"unitSystem", "relationSet"})
      if (row.key != std::string(k)) text += std::string(k) + " = 1\n";
    // Where the key is already in the text, give it on a line of its own
    // instead.
    const std::size_t at = text.find(std::string(row.key) + " = ");
    // The key's old line goes, newline included, or the literal appended later would be refused as
    // given twice. Searching for the name with " = " keeps tideAmp from matching tideAmp2.
    if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    const auto line = std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
    std::vector<std::string> fileErrors;
    const auto fromFile = ReadCaseText(text + row.key + " = " + row.literal + "\n",
                                       "in.toml", Mode::Sweep, {}, fileErrors);
    std::vector<std::string> setErrors;
    // The file gives the key a harmless 1 and --set replaces it, so any error can come only from
    // the literal.
    const auto fromSet = ReadCaseText(text + row.key + " = 1\n", "in.toml", Mode::Sweep,
                                      {{row.key, row.literal}}, setErrors);
    if (row.what.empty()) {
      ASSERT_TRUE(fromFile.has_value()) << fileErrors.front();
      ASSERT_TRUE(fromSet.has_value()) << setErrors.front();
      EXPECT_EQ(GetValue(*fromFile, *KeyFromName(row.key)),
                GetValue(*fromSet, *KeyFromName(row.key)));
      continue;
    }
    // Exactly one error each: a refused literal must not also be reported as a missing key.
    ASSERT_EQ(fileErrors.size(), 1u);
    ASSERT_EQ(setErrors.size(), 1u);
    EXPECT_EQ(fileErrors[0], "in.toml:" + line + ": " + row.key + ": " + row.what);
    EXPECT_EQ(setErrors[0], "--set " + std::string(row.key) + "=" + row.literal + ": " +
                                row.key + ": " + row.what);
  }
}

// The caller's text in a message: control characters escaped, a quote
// inside a quoted value escaped (and the value still skipped by
// SnakeCaseKeys), a long text shortened.
TEST(CaseError, CallersTextIsEscapedInMessages) {
  // The length 8 is given because a string built from the pointer alone would end at the zero
  // byte.
  EXPECT_EQ(ForMessage(std::string("a\0b\n\x1b[2J", 8)), "a\\x00b\\n\\x1b[2J");
  EXPECT_EQ(ForMessage("say \"hi\" \\"), "say \\\"hi\\\" \\\\");
  EXPECT_EQ(ForMessage(std::string(100, 'x')), std::string(48, 'x') + "... (100 characters)");
  // Escaped leaves quotes as they are, while ForMessage escapes them for use inside a quoted
  // value.
  EXPECT_EQ(Escaped("line\tone \"two\""), "line\\tone \"two\"");
  // The escaped quote must not end the quoted value: manningN inside it stays, and bayArea after
  // the real closing quote is translated.
  EXPECT_EQ(SnakeCaseKeys("manningN: not a number: \"" + ForMessage("\"manningN") + "\"; bayArea"),
            "manning_n: not a number: \"\\\"manningN\"; bay_area");

  std::vector<std::string> errors;
  ReadCaseText("\"tide\\u0000Amp\" = 1\nmanningN = \"0.03\\n\"\n", "in.toml", Mode::Sweep,
               {{"period", "4\x7f"}}, errors);
  ASSERT_GE(errors.size(), 3u);
  EXPECT_EQ(errors[0], "in.toml:1: tide\\x00Amp: unknown key");
  EXPECT_EQ(errors[1], "in.toml:2: manningN: not a number: the string \"0.03\\n\"");
  EXPECT_EQ(errors[2], "--set period=4\\x7f: period: not a number: \"4\\x7f\"");
}

}  // namespace
