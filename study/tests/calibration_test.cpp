// Calibration: every pair of fitted input and measured quantity reproduces
// its target when the fitted case is run again; the nonlinear model's
// inputs come back from measurements it made at known inputs; unreachable and senseless
// requests are refused; the least-squares fit recovers the inputs that made
// its targets, with standard errors that match a refit of shifted targets.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/calibration/calibration.h"
#include "study/case/case_file.h"
#include "study/case/case_write.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

CaseInputs TypicalSection() {
  CaseInputs c = TypicalInlet();
  c.area = 300;
  c.perimeter = 60;
  return c;
}

double QuantityOf(const CaseInputs& c, Figure q) {
  return LinearModel().Quantities(c).Get(q);
}

// For every input and quantity: the target is what the model gives with the
// input moved from the case's value; the fit, run again, gives it back.
TEST(Calibrate, EveryPairReproducesItsTarget) {
  const CaseInputs base = TypicalSection();
  struct Move {
    FitInput input;
    double value;  // where the target is made
  } const moves[] = {
      {FitInput::ManningN, 0.07},      {FitInput::LossEntry, 0.6},
      {FitInput::LossExit, 1.6},       {FitInput::ChannelLength, 2500.0},
      {FitInput::FrictionScale, 3.0},
  };
  for (const Move& m : moves) {
    CaseInputs made = base;
    ApplyFit(made, base, m.input, m.value);
    for (Figure q : MeasurableFigures()) {
      SCOPED_TRACE(std::string(FitInputName(m.input)) + " / " + FigureName(q).json);
      const double target = QuantityOf(made, q);
      CalibrationRequest request;
      request.fit = {m.input};
      request.targets = {{q, target, std::nullopt}};
      const CalibrationResult r = Calibrate(base, request);
      ASSERT_EQ(r.values.size(), 1u);
      EXPECT_EQ(r.method, "toms748");
      const double again = QuantityOf(r.fitted, q);
      EXPECT_LE(std::fabs(again - target), 1e-10 * std::fabs(target));
      EXPECT_TRUE(r.misfits.empty());
      // Where the quantity is monotone the input itself comes back.
      if (r.notes.empty()) {
        EXPECT_NEAR(r.values[0], m.value, 1e-6 * m.value);
      }
    }
  }
}

// Synthetic truth for the nonlinear model: measurements made by the model
// at known inputs, calibrated from the case's other values, give those
// inputs back. The tolerance is the fit's (1e-10 on the target for one
// input, the least squares' convergence for several) over the quantity's
// sensitivity to the input, a few 1e-7 relative at most.
TEST(Calibrate, NonlinearSyntheticTruthComesBack) {
  const CaseInputs start = TypicalSection();
  struct Row {
    std::vector<FitInput> fit;
    std::vector<double> truth;
    std::vector<Figure> measured;
  };
  const Row rows[] = {
      {{FitInput::ManningN}, {0.045}, {Figure::AmpRatio}},
      {{FitInput::ChannelLength}, {1200.0}, {Figure::LagHighWater}},
      {{FitInput::ManningN, FitInput::ChannelLength},
       {0.04, 900.0},
       {Figure::AmpRatio, Figure::LagHighWater, Figure::TidalPrism}},
  };
  for (const Row& row : rows) {
    CaseInputs truth = start;
    for (std::size_t i = 0; i < row.fit.size(); ++i) ApplyFit(truth, start, row.fit[i], row.truth[i]);
    const SectionQuantities q = NonlinearModel().Quantities(truth);
    CalibrationRequest request;
    request.fit = row.fit;
    for (Figure m : row.measured) request.targets.push_back({m, q.Get(m), std::nullopt});
    const CalibrationResult r = Calibrate(start, request, NonlinearModel());
    SCOPED_TRACE(FitInputName(row.fit[0]));
    ASSERT_EQ(r.values.size(), row.fit.size());
    for (std::size_t i = 0; i < row.fit.size(); ++i)
      EXPECT_NEAR(r.values[i], row.truth[i], 1e-6 * row.truth[i]) << FitInputName(row.fit[i]);
    EXPECT_TRUE(r.misfits.empty());
  }
}

TEST(Calibrate, UnreachableAndNotMonotone) {
  const CaseInputs base = TypicalSection();
  CalibrationRequest request;
  request.fit = {FitInput::ManningN};
  request.targets = {{Figure::AmpRatio, 1.2, std::nullopt}};
  try {
    Calibrate(base, request);
    FAIL() << "an amplitude ratio of 1.2 was reached";
  } catch (const CalibrationError& e) {
    EXPECT_STREQ(e.what(),
                 "ampRatio 1.2 is out of reach: manningN from 0 to 0.2 gives 0.4055 to 1.008");
  }
  // The peak velocity first rises with roughness (less resonance), then
  // falls: two solutions, and the one nearer the case's n = 0.03 is taken.
  request.targets = {{Figure::PeakVel, 0.96, std::nullopt}};
  const CalibrationResult r = Calibrate(base, request);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("not monotone"), std::string::npos) << r.notes[0];
  EXPECT_NE(r.notes[0].find("of 2 solutions"), std::string::npos) << r.notes[0];
  EXPECT_GT(r.values[0], 0.03);  // 0.0465, not the one near 0.005
  EXPECT_LT(r.values[0], 0.06);
  // The lag jumps by 180 degrees where the bay passes its resonance (the
  // model's one-argument arctangent): a target in the jump is refused.
  request.fit = {FitInput::ChannelLength};
  request.targets = {{Figure::LagHighWater, 0.0, std::nullopt}};
  try {
    Calibrate(base, request);
    FAIL() << "a lag inside the jump was reached";
  } catch (const CalibrationError& e) {
    EXPECT_NE(std::string(e.what()).find("not continuous"), std::string::npos) << e.what();
  }
}

TEST(Calibrate, RefusesSenselessRequests) {
  const CaseInputs base = TypicalSection();
  const Target amp{Figure::AmpRatio, 0.9, std::nullopt};
  const Target lag{Figure::LagHighWater, 40.0, std::nullopt};
  struct Bad {
    CalibrationRequest request;
    const char* says;
  } const bad[] = {
      {{{}, {amp}}, "nothing to fit"},
      {{{FitInput::ManningN}, {}}, "no measurement"},
      {{{FitInput::ManningN, FitInput::ChannelLength}, {amp}}, "at least as many targets"},
      {{{FitInput::ManningN, FitInput::ManningN}, {amp, lag}}, "manningN: fitted twice"},
      {{{FitInput::ManningN}, {amp, amp}}, "ampRatio: measured twice"},
      {{{FitInput::FrictionScale, FitInput::LossExit}, {amp, lag}}, "fit it without lossExit"},
      {{{FitInput::ManningN}, {amp, {Figure::LagHighWater, 40.0, 1.0}}},
       "for every target or for none"},
  };
  for (const Bad& b : bad) {
    try {
      Calibrate(base, b.request);
      ADD_FAILURE() << "accepted: " << b.says;
    } catch (const CalibrationError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
}

TEST(Calibrate, ParsesTargets) {
  struct Case {
    const char* text;
    bool ok;
    double value, sd;  // sd 0: none
  } const cases[] = {
      {"ampRatio=0.78", true, 0.78, 0},
      {" lag_high_water = 40 ", true, 40, 0},
      {"ampRatio=0.78\xC2\xB1" "0.02", true, 0.78, 0.02},
      {"ampRatio=0.78+-0.02", true, 0.78, 0.02},
      {"tidalPrism=-1e6 +/- 5e4", true, -1e6, 5e4},
      {"ampRatio", false, 0, 0},
      {"amp=0.5", false, 0, 0},
      {"ampRatio=abc", false, 0, 0},
      {"ampRatio=nan", false, 0, 0},
      {"ampRatio=0.5+-0", false, 0, 0},
      {"ampRatio=0.5+-", false, 0, 0},
      {"ampRatio=0x1p-1", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::string problem;
    const std::optional<Target> t = ParseTarget(c.text, problem);
    ASSERT_EQ(t.has_value(), c.ok) << c.text << ": " << problem;
    if (!t) {
      EXPECT_FALSE(problem.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(t->value, c.value) << c.text;
    EXPECT_EQ(t->uncertainty.has_value(), c.sd != 0.0) << c.text;
    if (t->uncertainty) {
      EXPECT_EQ(*t->uncertainty, c.sd) << c.text;
    }
  }
}

// Two measurements of an inlet whose roughness and length are known: the
// fit finds them, and a standard error is what a refit of the targets
// moved by their uncertainty moves the input by (to first order).
TEST(Calibrate, LeastSquaresRecoversTheInputs) {
  const CaseInputs base = TypicalSection();
  CaseInputs truth = base;
  truth.manningN = 0.045;
  truth.channelLength = 1200.0;
  const SectionQuantities q = LinearModel().Quantities(truth);
  const double amp = q.Get(Figure::AmpRatio), lag = q.Get(Figure::LagHighWater);
  CalibrationRequest request;
  request.fit = {FitInput::ManningN, FitInput::ChannelLength};
  request.targets = {{Figure::AmpRatio, amp, 0.002}, {Figure::LagHighWater, lag, 0.5}};
  const CalibrationResult r = Calibrate(base, request);
  EXPECT_EQ(r.method, "levenberg-marquardt");
  EXPECT_TRUE(r.notes.empty()) << r.notes.front();
  EXPECT_NEAR(r.values[0], 0.045, 1e-8);
  EXPECT_NEAR(r.values[1], 1200.0, 1e-5);
  EXPECT_LE(std::fabs(r.residuals[0]), 1e-10 * amp);
  EXPECT_LE(std::fabs(r.residuals[1]), 1e-10 * lag);
  ASSERT_TRUE(r.standardErrors.has_value());

  // Moving both targets by their standard deviations moves the inputs by
  // J^-1 times that; each standard error is the root of the sum of the
  // squared moves of one-at-a-time shifts.
  // (Shifts of a thousandth of a deviation, scaled up: first order.)
  const double small = 1e-3;
  double move[2][2];
  for (int k = 0; k < 2; ++k) {
    CalibrationRequest shifted = request;
    shifted.targets[static_cast<std::size_t>(k)].value +=
        small * *shifted.targets[static_cast<std::size_t>(k)].uncertainty;
    const CalibrationResult s = Calibrate(base, shifted);
    for (int i = 0; i < 2; ++i)
      move[k][i] = (s.values[static_cast<std::size_t>(i)] -
                    r.values[static_cast<std::size_t>(i)]) / small;
  }
  for (int i = 0; i < 2; ++i) {
    const double expected = std::hypot(move[0][i], move[1][i]);
    EXPECT_NEAR((*r.standardErrors)[static_cast<std::size_t>(i)], expected, 1e-3 * expected)
        << i;
  }

  // One input, one target with an uncertainty: the same by a refit.
  CalibrationRequest one;
  one.fit = {FitInput::ManningN};
  one.targets = {{Figure::AmpRatio, amp, 0.002}};
  const CalibrationResult a = Calibrate(base, one);
  one.targets[0].value += small * 0.002;
  const CalibrationResult b = Calibrate(base, one);
  ASSERT_TRUE(a.standardErrors.has_value());
  const double refit = std::fabs(b.values[0] - a.values[0]) / small;
  EXPECT_NEAR((*a.standardErrors)[0], refit, 1e-3 * refit);
}

TEST(Calibrate, TwoInputsOneEffect) {
  // lossEntry and lossExit enter the model only as their sum: the fit is
  // one of many, and says so.
  const CaseInputs base = TypicalSection();
  CaseInputs truth = base;
  truth.lossEntry = 0.3;
  truth.lossExit = 0.5;
  const SectionQuantities q = LinearModel().Quantities(truth);
  CalibrationRequest request;
  request.fit = {FitInput::LossEntry, FitInput::LossExit};
  request.targets = {{Figure::AmpRatio, q.Get(Figure::AmpRatio), 0.01},
                     {Figure::TidalPrism, q.Get(Figure::TidalPrism), 1e4}};
  const CalibrationResult r = Calibrate(base, request);
  EXPECT_FALSE(r.standardErrors.has_value());
  bool said = false;
  for (const std::string& n : r.notes) said = said || n.find("apart") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace

namespace {

// The calibrated case is written as a case file that reads back to the same
// record, bit for bit, for a section and a sweep, with awkward numbers too.
TEST(CaseWrite, WrittenCaseReadsBackBitForBit) {
  CaseInputs c = TypicalSection();
  c.areaScale = 100;
  c.manningN = 0.08239479591562575;
  c.bayArea = 12345678901234567890.0;  // beyond a TOML integer
  c.tideAmp2 = 1e-300;
  c.relationSet = 4;
  c.prismCoef = 2.9045965884616e-05;
  c.prismExp = 1.0541873138210496;
  const std::string text = CaseToml(c, {true, true}, "a heading\nof two lines");
  for (Mode mode : {Mode::Section, Mode::Sweep}) {
    std::vector<std::string> errors;
    const std::optional<CaseInputs> back = ReadCaseText(text, "written.toml", mode, {}, errors);
    ASSERT_TRUE(back.has_value()) << (errors.empty() ? text : errors.front());
    for (Key key : AllKeys()) {
      if (KeyApplies(key, mode) && KindOf(key) != KeyKind::Tables && KindOf(key) != KeyKind::Path) {
        EXPECT_EQ(GetValue(*back, key), GetValue(c, key)) << KeyName(key);
      }
    }
  }
  // The nonlinear model's sea tide of constituents and a river flow too.
  CaseInputs n = c;
  n.riverFlow = 12.345678901234567;
  n.constituents = {{0.75, 44712.0, 0.0}, {0.1, 22356.0, 33.333333333333336}};
  n.duration = 1234567.0;
  const std::string nonlinear = CaseToml(n, {true, true}, "");
  for (Mode mode : {Mode::Section, Mode::Sweep}) {
    std::vector<std::string> errors;
    const std::optional<CaseInputs> back =
        ReadCaseText(nonlinear, "written.toml", mode, {}, errors);
    ASSERT_TRUE(back.has_value()) << (errors.empty() ? nonlinear : errors.front());
    EXPECT_EQ(back->riverFlow, n.riverFlow);
    EXPECT_EQ(back->duration, n.duration);
    ASSERT_EQ(back->constituents.size(), n.constituents.size());
    for (std::size_t i = 0; i < n.constituents.size(); ++i) {
      EXPECT_EQ(back->constituents[i].amplitude, n.constituents[i].amplitude);
      EXPECT_EQ(back->constituents[i].period, n.constituents[i].period);
      EXPECT_EQ(back->constituents[i].phaseDeg, n.constituents[i].phaseDeg);
    }
  }
  // A file for one mode only says so by its key.
  const std::string section = CaseToml(c, {true, false}, "");
  std::vector<std::string> errors;
  EXPECT_FALSE(ReadCaseText(section, "s.toml", Mode::Sweep, {}, errors).has_value());
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("area: not a sweep input"), std::string::npos) << errors.front();
}

}  // namespace
