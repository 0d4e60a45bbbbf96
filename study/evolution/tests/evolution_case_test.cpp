// Reading an evolution case: the [evolution] and [[event]] tables beside
// the inlet's keys, --set for either, and the messages for bad values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study/evolution/evolution_case.h"
#include "study/evolution/tests/evolution_fixture.h"

namespace zef::study {
namespace {

// Reads the example inlet with the given tables appended and returns the messages. It also checks,
// for each caller, that a case comes back exactly when there are no errors.
std::vector<std::string> Errors(const std::string& tables,
                                const std::vector<KeyOverride>& sets = {}) {
  std::vector<std::string> errors;
  // Nothing is put between the two texts, so the example must end in a newline for the first table
  // header to start its own line.
  const auto c = ReadEvolutionText(testing::ExampleText("typical_si_inlet.toml") + tables,
                                   "inlet.toml", sets, errors);
  EXPECT_EQ(c.has_value(), errors.empty());
  return errors;
}

// Covers snake_case spellings (littoral_drift, to_area), and a stormVolume without a stormRate,
// which is accepted although the reverse is refused below.
TEST(EvolutionCase, ReadsTablesEventsAndOverrides) {
  std::vector<std::string> errors;
  const auto c = ReadEvolutionText(
      testing::ExampleText("typical_si_inlet.toml") +
          "[evolution]\nlittoral_drift = 1e5\nyears = 20\nstormVolume = \"uniform:1,2\"\n"
          "[[event]]\nyear = 5\nvolume = 1e4\n[[event]]\nyear = 2\nto_area = 150\n",
      "inlet.toml", {{"years", "30"}, {"manningN", "0.025"}}, errors);
  ASSERT_TRUE(c) << errors.front();
  EXPECT_EQ(c->settings.littoralDrift, 1e5);
  // The override's 30 wins over the 20 in the table; manningN shows that the same list also
  // reaches the inlet's own keys.
  EXPECT_EQ(c->settings.years, 30.0);
  EXPECT_EQ(c->inputs.manningN, 0.025);
  ASSERT_EQ(c->settings.events.size(), 2u);
  // Events keep the order of the text, not of their years: the deposit of year 5 stays ahead of
  // the year 2 event that sets an area.
  EXPECT_FALSE(c->settings.events[0].setsArea);
  EXPECT_TRUE(c->settings.events[1].setsArea);
  EXPECT_EQ(c->settings.events[1].toArea, 150.0);
  EXPECT_EQ(c->settings.transportExponent, 3.0);
}

TEST(EvolutionCase, RefusesBadValuesNamingPlaceTableAndKey) {
  struct Row {
    std::string tables;
    std::string message;
  };
  // Each message is a fragment to be found within an error, not the whole text. The bayAreaTrend
  // row follows from the example's bay area: 5e6 - 1e6 * 10 = -5e6. The 24 in the event row counts
  // the example's own lines too, so adding or removing lines there changes it. The last row stops
  // after the key, leaving the rest of that message open.
  const std::vector<Row> rows = {
      {"[evolution]\nyears = 10\n", "inlet.toml: [evolution]: littoralDrift: is missing"},
      {"[evolution]\nlittoralDrift = -1\nyears = 10\n",
       "inlet.toml: [evolution]: littoralDrift: must be a positive finite number, got -1"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\nspeed = 2\n",
       "[evolution]: speed: unknown key"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\nbayAreaTrend = -1e6\n",
       "bayAreaTrend: takes bayArea to -5e+06 by the last year; it must stay positive"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\nstormRate = 2\n",
       "stormVolume: is needed for a positive stormRate"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\ndredgeToArea = 300\n"
       "dredgeVolumePerYear = 1e4\n",
       "give one dredging rule"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\nhistories = 0\n",
       "histories: must be an integer from 1 to 10000000, got 0"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\n[[event]]\nyear = 12\nvolume = 1\n",
       "inlet.toml:24: event #1: year: must be from 0 to years (10), got 12"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\n[[event]]\nyear = 1\n",
       "event #1: give one of volume (deposited) and toArea"},
      {"[evolution]\nlittoralDrift = 1e5\nyears = 10\nstormVolume = \"gauss:1\"\n",
       "[evolution]: stormVolume: "},
  };
  for (const Row& r : rows) {
    const std::vector<std::string> errors = Errors(r.tables);
    // Must stop the test here, since the failure text below reads errors.front().
    ASSERT_FALSE(errors.empty()) << r.tables;
    bool found = false;
    // A match in any of the errors will do, as one table may give several.
    for (const std::string& e : errors) found = found || e.find(r.message) != std::string::npos;
    EXPECT_TRUE(found) << r.tables << " gave " << errors.front();
  }
  // The inlet's own keys are still checked, and an override of either kind.
  EXPECT_FALSE(Errors("[evolution]\nlittoralDrift = 1e5\nyears = 10\n",
                      {{"manningN", "-1"}})
                   .empty());
  // Here the very first error must carry the message, with the override quoted as the place
  // instead of a file name.
  const std::vector<std::string> bad =
      Errors("[evolution]\nlittoralDrift = 1e5\nyears = 10\n", {{"years", "soon"}});
  ASSERT_FALSE(bad.empty());
  EXPECT_NE(bad.front().find("--set years=soon: years: must be a number"), std::string::npos)
      << bad.front();
}

}  // namespace
}  // namespace zef::study
