// Where the library's conventions decide the answer: the warnings appear for
// the library's model where the overtide's phase or the section's friction
// constant in feet decides it, and nowhere else.
#include "study/models/convention_warnings.h"

#include <string>

#include <gtest/gtest.h>

#include "study/models/model_registry.h"
#include "typical_case.h"

namespace zef::study {
namespace {

// Looks a model up by the name a user would give; if that fails, the test shows the registry's own
// explanation.
const Model& Named(const char* name) {
  std::string problem;
  const Model* m = ModelByName(name, problem);
  EXPECT_NE(m, nullptr) << problem;
  return *m;
}

TEST(ConventionWarnings, WhereTheyAppearAndNowhereElse) {
  const CaseInputs si = testing::TypicalInlet();
  CaseInputs noOvertide = si;
  noOvertide.tideAmp2 = 0.0;
  const CaseInputs feet = testing::TypicalEnglishInlet();
  const ConventionQuery section{ConventionUse::Section, Criterion::Flood, {}};
  const ConventionQuery flood{ConventionUse::Sweep, Criterion::Flood, {}};
  const ConventionQuery ebb{ConventionUse::Sweep, Criterion::Ebb, {}};
  const ConventionQuery max{ConventionUse::Sweep, Criterion::Max, {}};
  const ConventionQuery ratio{ConventionUse::Calibration, Criterion::Flood,
                              {Figure::AmpRatio, Figure::BayRange}};
  // peakVel, the largest sample, is the flood peak: the phase decides it.
  const ConventionQuery peak{ConventionUse::Calibration, Criterion::Flood, {Figure::PeakVel}};
  const ConventionQuery lag{ConventionUse::Calibration, Criterion::Flood,
                            {Figure::AmpRatio, Figure::LagHighWater}};
  const ConventionQuery ebbPeak{ConventionUse::Calibration, Criterion::Flood,
                                {Figure::EbbPeakVel}};
  const ConventionQuery quantities{ConventionUse::Quantities, Criterion::Flood, {}};
  struct Row {
    const CaseInputs* in;
    const char* model;
    const ConventionQuery* use;
    int overtide;  // warnings of the overtide's phase (0 or 1)
    int feet;      // of the friction constant in feet
  };
  const Row rows[] = {
      // The library's own answers: nothing to say (a flood sweep says it
      // in its reading's note).
      {&si, "linear", &flood, 0, 0},
      {&si, "linear", &ratio, 0, 0},
      // The overtide's phase decides.
      {&si, "linear", &section, 1, 0},
      {&si, "linear", &peak, 1, 0},
      {&noOvertide, "linear", &section, 0, 0},
      {&noOvertide, "linear", &peak, 0, 0},
      {&si, "linear", &ebb, 1, 0},
      {&si, "linear", &max, 1, 0},
      {&si, "linear", &lag, 1, 0},
      {&si, "linear", &ebbPeak, 1, 0},
      {&si, "linear", &quantities, 1, 0},
      // ... but not without an overtide, nor for the other models.
      {&noOvertide, "linear", &ebb, 0, 0},
      {&noOvertide, "linear", &quantities, 0, 0},
      {&si, "harmonic", &ebb, 0, 0},
      {&si, "nonlinear", &lag, 0, 0},
      // Feet: every section of the library's model, not its sweep.
      {&feet, "linear", &section, 1, 1},
      {&feet, "linear", &ratio, 0, 1},
      {&feet, "linear", &quantities, 1, 1},
      {&feet, "linear", &flood, 0, 0},
      {&feet, "harmonic", &section, 0, 0},
      {&feet, "nonlinear", &quantities, 0, 0},
  };
  for (const Row& row : rows) {
    const std::vector<std::string> w =
        ConventionWarnings(*row.in, Named(row.model), *row.use, ModelSpelling::Tool);
    int overtide = 0, feetSeen = 0;
    for (const std::string& text : w) {
      if (text.rfind("the library's linear model lags the bay's overtide", 0) == 0) ++overtide;
      if (text.rfind("in feet the library's section", 0) == 0) ++feetSeen;
    }
    SCOPED_TRACE(std::string(row.model) + " row " + std::to_string(&row - rows));
    EXPECT_EQ(overtide, row.overtide);
    EXPECT_EQ(feetSeen, row.feet);
    EXPECT_EQ(w.size(), static_cast<std::size_t>(row.overtide + row.feet));
  }
}

TEST(ConventionWarnings, SayWhatTheLibraryDoesAndWhatToCompare) {
  const ConventionQuery ebb{ConventionUse::Sweep, Criterion::Ebb, {}};
  const std::vector<std::string> tool =
      ConventionWarnings(testing::TypicalInlet(), Named("linear"), ebb, ModelSpelling::Tool);
  ASSERT_EQ(tool.size(), 1u);
  EXPECT_EQ(tool[0],
            "the library's linear model lags the bay's overtide (tideAmp2) by a fixed 184 "
            "degrees, so its inlet runs ebb-dominant where a consistent answer may run "
            "flood-dominant; that phase decides the ebb criterion's equilibria: compare "
            "--model harmonic (the same linearisation, the overtide at its own phase) and "
            "--model nonlinear");
  const ConventionQuery section{ConventionUse::Section, Criterion::Flood, {}};
  const std::vector<std::string> python = ConventionWarnings(
      testing::TypicalEnglishInlet(), Named("linear"), section, ModelSpelling::Python);
  ASSERT_EQ(python.size(), 2u);
  EXPECT_NE(python[0].find("that phase decides the section's flood and ebb peaks, and which "
                           "of them is the larger: compare model=\"harmonic\""),
            std::string::npos)
      << python[0];
  EXPECT_EQ(python[1],
            "in feet the library's section uses the friction constant 8 of metres where its "
            "sweep uses 3.6, so this section differs from the sweep's at the same area and "
            "from the same inlet in metres: compare model=\"harmonic\" (the same "
            "linearisation, the overtide at its own phase) and model=\"nonlinear\"");
}

}  // namespace
}  // namespace zef::study
