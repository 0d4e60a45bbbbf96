// The consistent linear model ("harmonic") against independent answers:
// the library's amplitude ratio where the two linearisations are the same
// (one constituent, metres, below resonance), the closed form of the
// undamped oscillator where friction vanishes, a Fourier analysis of the
// nonlinear model's periodic state where the tide is small, and the same
// inlet in feet.
#include <cmath>
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "nonlinear/inlet.h"
#include "study/models/harmonic/harmonic_model.h"
#include "study/models/harmonic/harmonic_response.h"
#include "study/models/model_registry.h"
#include "study/runs/reading.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

constexpr double Pi = 3.14159265358979323846;

// The phase difference a - b wrapped to (-pi, pi].
double PhaseDiff(double a, double b) {
  double d = std::fmod(a - b, 2.0 * Pi);
  if (d > Pi) d -= 2.0 * Pi;
  if (d <= -Pi) d += 2.0 * Pi;
  return d;
}

TEST(HarmonicModel, OneConstituentInMetresIsTheLibrarysAmplitudeRatio) {
  // Areas from narrow to wide, two channels and two tides; every case below
  // resonance and with theta above about 0.015, where the library's form
  // (sqrt(D^2 + theta^2) - D) / (theta^2 / 2) still keeps 1e-12 (its
  // cancellation costs about eps D^2 / theta^2 of r; at theta ~ 0.005 it is
  // 7e-12, where the harmonic form is the accurate one).
  for (double area : {50.0, 120.0, 300.0, 800.0})
    for (double length : {500.0, 2000.0})
      for (double amp : {0.2, 1.5}) {
        CaseInputs c = TypicalInlet();
        c.tideAmp2 = 0.0;
        c.area = area;
        c.channelLength = length;
        c.tideAmp = amp;
        const SectionResult lib = LinearModel().Section(c);
        const SectionResult h = HarmonicModel().Section(c);
        const std::string at = "area " + std::to_string(area) + " L " + std::to_string(length) +
                               " a0 " + std::to_string(amp);
        ASSERT_LT(HarmonicResponseAt(c, area).beta, 1.0) << at;
        ASSERT_GT(HarmonicResponseAt(c, area).theta, 0.015) << at;
        EXPECT_NEAR(h.ampRatio, lib.ampRatio, 1e-12 * lib.ampRatio) << at;
        EXPECT_EQ(h.equilVel, lib.equilVel) << at;
        EXPECT_EQ(h.hydRadius, lib.hydRadius) << at;
        // The same curves; the library samples them at single-precision
        // days (about 3e-8 relative in time).
        for (std::size_t j = 0; j < h.velocity.size(); ++j) {
          EXPECT_NEAR(h.velocity[j], lib.velocity[j], 1e-6 * *h.figures.Get(Figure::FloodPeakVel))
              << at << " sample " << j;
          EXPECT_NEAR(h.bayTide[j], lib.bayTide[j], 1e-6 * amp) << at << " sample " << j;
        }
      }
}

TEST(HarmonicModel, WithoutFrictionTheUndampedOscillator) {
  // Without friction or losses (theta = 0) the bay answers each constituent
  // as an undamped oscillator, amplitude 1 / |1 - beta| (1 / |1 - 4 beta|
  // for the second), in phase below resonance and in opposition above it.
  // Given by the form that keeps its digits; the library's form is 0/0.
  CaseInputs c = TypicalInlet();
  c.manningN = c.lossEntry = c.lossExit = 0.0;
  for (double area : {1e6, 300.0, 60.0, 10.0}) {
    const HarmonicResponse h = HarmonicResponseAt(c, area);
    const double b = h.beta;
    ASSERT_EQ(h.theta, 0.0);
    EXPECT_NEAR(h.ampRatio, 1.0 / std::fabs(1.0 - b), 1e-14 / std::fabs(1.0 - b)) << area;
    EXPECT_NEAR(h.ampRatio2 * c.tideAmp, c.tideAmp2 / std::fabs(1.0 - 4.0 * b),
                1e-14 * c.tideAmp2 / std::fabs(1.0 - 4.0 * b))
        << area;
    EXPECT_EQ(h.lag1, b < 1.0 ? 0.0 : Pi) << area;
    EXPECT_EQ(h.lag2, 4.0 * b < 1.0 ? 0.0 : Pi) << area;
  }
  // A wide inlet (beta about 5e-6): the bay follows the sea, both
  // constituents.
  CaseInputs wide = c;
  wide.area = 1e6;
  const SectionResult s = HarmonicModel().Section(wide);
  for (std::size_t j = 0; j < s.bayTide.size(); ++j)
    EXPECT_NEAR(s.bayTide[j], s.seaTide[j], 1e-5 * c.tideAmp) << j;

  // Friction small but not zero: the digits are kept (the library's form
  // loses them all below theta ~ 1e-8).
  CaseInputs tiny = TypicalInlet();
  tiny.tideAmp = 1e-12;
  tiny.tideAmp2 = 0.0;
  const HarmonicResponse h = HarmonicResponseAt(tiny, 300.0);
  ASSERT_LT(h.theta, 1e-10);
  EXPECT_NEAR(h.ampRatio, 1.0 / (1.0 - h.beta), 1e-15);
}

// The constituents of a sampled curve by least squares on mean, main,
// second and third harmonics: amplitude and phase psi of each as
// amp sin(x + psi).
struct Constituents {
  double amp1, psi1, amp2, psi2;
};

Constituents Fourier(const Series& hours, const Series& y, double period) {
  const Eigen::Index n = static_cast<Eigen::Index>(hours.size());
  Eigen::MatrixXd A(n, 7);
  Eigen::VectorXd b(n);
  for (Eigen::Index j = 0; j < n; ++j) {
    const double x = 2.0 * Pi * hours[static_cast<std::size_t>(j)] * 3600.0 / period;
    A.row(j) << 1.0, std::sin(x), std::cos(x), std::sin(2 * x), std::cos(2 * x),
        std::sin(3 * x), std::cos(3 * x);
    b(j) = y[static_cast<std::size_t>(j)];
  }
  const Eigen::VectorXd k = A.colPivHouseholderQr().solve(b);
  return {std::hypot(k(1), k(2)), std::atan2(k(2), k(1)), std::hypot(k(3), k(4)),
          std::atan2(k(4), k(3))};
}

TEST(HarmonicModel, SmallTideAgreesWithAFourierAnalysisOfTheNonlinearModel) {
  // A long channel (beta about 0.13, so 1 - 4 beta about 0.46: the second
  // constituent is amplified about twice) and a small tide, so that the
  // nonlinear terms are small: the nonlinear model's periodic state,
  // analysed into its constituents, against the harmonic response.
  CaseInputs c = TypicalInlet();
  c.channelLength = 4000.0;
  c.tideAmp = 0.002;
  c.tideAmp2 = 0.0002;
  const SectionResult nl = RunSection(c, NonlinearModel());
  ASSERT_TRUE(Converged(nl));
  const Constituents sea = Fourier(nl.timeAxis, nl.seaTide, c.period);
  const Constituents bay = Fourier(nl.timeAxis, nl.bayTide, c.period);
  const HarmonicResponse h = HarmonicResponseAt(c, c.area);
  ASSERT_GT(h.beta, 0.1);
  ASSERT_LT(h.theta, 0.02);
  EXPECT_NEAR(bay.amp1 / sea.amp1, h.ampRatio, 1e-3 * h.ampRatio);
  EXPECT_NEAR(PhaseDiff(sea.psi1, bay.psi1), h.lag1, 2e-3);
  EXPECT_NEAR(bay.amp2 / c.tideAmp, h.ampRatio2, 1e-2 * h.ampRatio2);
  // The second constituent's own lag: near 0, where the library's fixed
  // 184 degrees would put it near -pi.
  EXPECT_NEAR(PhaseDiff(sea.psi2, bay.psi2), h.lag2, 5e-3);
  EXPECT_LT(std::fabs(h.lag2), 0.1);
}

TEST(HarmonicModel, TheSameInletInMetresAndInFeet) {
  // The typical inlet converted exactly (1 ft = 0.3048 m). The two unit
  // systems differ only by the library's rounded constants: gravity 32.2
  // ft/s^2 against 9.81 / 0.3048 = 32.185 (5e-4) and the friction constant
  // 3.6 against 8 / 1.486^2 = 3.623 (6e-3 of f, about 3e-3 of the loss K);
  // the figures agree to about 1e-3. The library's section, with 8.0 in
  // feet too, differs by about 4 % in the amplitude ratio.
  const double ft = 1.0 / 0.3048;
  const CaseInputs m = TypicalInlet();
  CaseInputs e = m;
  e.unitSystem = 0;
  e.tideAmp = m.tideAmp * ft;
  e.tideAmp2 = m.tideAmp2 * ft;
  e.area = m.area * ft * ft;
  e.bayArea = m.bayArea * ft * ft;
  e.channelLength = m.channelLength * ft;
  e.perimeter = m.perimeter * ft;
  const SectionResult sm = HarmonicModel().Section(m), se = HarmonicModel().Section(e);
  EXPECT_NEAR(se.ampRatio, sm.ampRatio, 1e-3 * sm.ampRatio);
  for (Figure f : {Figure::FloodPeakVel, Figure::EbbPeakVel, Figure::BayRange})
    EXPECT_NEAR(*se.figures.Get(f) / ft, *sm.figures.Get(f), 2e-3 * *sm.figures.Get(f))
        << FigureName(f).json;
  EXPECT_NEAR(*se.figures.Get(Figure::TidalPrism) / (ft * ft * ft),
              *sm.figures.Get(Figure::TidalPrism), 2e-3 * *sm.figures.Get(Figure::TidalPrism));
  EXPECT_NEAR(*se.figures.Get(Figure::LagHighWater), *sm.figures.Get(Figure::LagHighWater), 0.1);
  EXPECT_GT(std::fabs(LinearModel().Section(e).ampRatio - LinearModel().Section(m).ampRatio),
            0.02);
}

TEST(HarmonicModel, AboveResonanceTheFlowKeepsItsSign) {
  // beta > 1: the bay lags by more than 90 degrees; the quadrant-correct
  // lag keeps the bay's rise, and so the flow, in the direction of the sea
  // above the bay. Checked by continuity: the velocity is bayArea / area
  // times the bay's rate of rise, and flows in while the sea stands above
  // the bay at the bay's lowest (its turning point of rise).
  CaseInputs c = TypicalInlet();
  c.tideAmp2 = 0.0;
  c.area = 2.0;
  c.perimeter = 4.0;
  const HarmonicResponse h = HarmonicResponseAt(c, c.area);
  ASSERT_GT(h.beta, 1.0);
  EXPECT_GT(h.lag1, 0.5 * Pi);
  EXPECT_LT(h.lag1, Pi);
  const SectionResult s = HarmonicModel().Section(c);
  for (std::size_t j = 1; j + 1 < s.velocity.size(); ++j) {
    const double rise = (s.bayTide[j + 1] - s.bayTide[j - 1]) / 3600.0;  // per s
    const double expected = rise * c.bayArea / c.area;
    EXPECT_NEAR(s.velocity[j], expected, 2e-2 * *s.figures.Get(Figure::FloodPeakVel)) << j;
  }
}

TEST(HarmonicModel, SweepTakesTheLibrarysTrialAreasAndRefinesOnItsCurve) {
  const CaseInputs c = TypicalInlet();
  const SweepResult lib = RunSweep(c, LinearModel());
  const SweepResult h = RunSweep(c, HarmonicModel());
  EXPECT_STREQ(h.model, "harmonic");
  ASSERT_GT(h.steps, 10);
  for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(lib.steps, h.steps)); ++i)
    EXPECT_EQ(h.sweepArea[i], lib.sweepArea[i]) << i;
  ASSERT_EQ(h.equilibria.size(), 2u);
  for (const Equilibrium& e : h.equilibria) {
    ASSERT_TRUE(e.refined);
    const PeakPoint p = HarmonicModel().PeakAt(c, e.refinedArea, Criterion::Flood);
    EXPECT_NEAR(p.peak, p.equilVel, 1e-9 * p.equilVel);
    EXPECT_EQ(e.refinedVelocity, p.equilVel);
  }
  // The crossing is evaluated as a section, with its figures.
  ASSERT_TRUE(h.crossing.has_value());
  EXPECT_EQ(h.crossing->areaOut, h.crossArea);
  EXPECT_TRUE(h.crossing->figures.Has(Figure::TidalPrism));
}

TEST(RefinedEquilibria, TheSameForAnySweepStep) {
  // The typical SI inlet swept at three areaScales: the interpolated
  // equilibria move with the step, the refined ones agree.
  for (const Model* model : {&LinearModel(), &HarmonicModel()}) {
    std::vector<std::vector<Equilibrium>> found;
    for (double scale : {10.0, 100.0, 1000.0}) {
      CaseInputs c = TypicalInlet();
      c.areaScale = scale;
      found.push_back(RunSweep(c, *model).equilibria);
    }
    // areaScale 10 reaches 199 m^2: the unstable equilibrium only.
    ASSERT_GE(found[0].size(), 1u) << model->Name();
    ASSERT_EQ(found[1].size(), 2u) << model->Name();
    ASSERT_EQ(found[2].size(), 2u) << model->Name();
    for (std::size_t k = 0; k < 2; ++k) {
      const Equilibrium& ref = found[1][k];
      ASSERT_TRUE(ref.refined);
      for (const std::vector<Equilibrium>& eq : found)
        for (const Equilibrium& e : eq)
          if (e.kind == ref.kind) {
            ASSERT_TRUE(e.refined);
            EXPECT_NEAR(e.refinedArea, ref.refinedArea, 1e-9 * ref.refinedArea) << model->Name();
            EXPECT_NEAR(e.refinedVelocity, ref.refinedVelocity, 1e-9 * ref.refinedVelocity)
                << model->Name();
          }
    }
    // The interpolated ones at areaScale 1000 are off by far more.
    EXPECT_GT(std::fabs(found[2][0].area - found[2][0].refinedArea), 1e-3 * found[2][0].area);
  }
}

TEST(RefinedEquilibria, TheNonlinearModelsTooForAnySweepStep) {
  // The same for the nonlinear model, whose sweep steps start from their
  // neighbours' states while the refinement evaluates fresh sections: the
  // refined areas agree to its tolerance, and a fresh section there has
  // its flood peak at the equilibrium velocity.
  std::vector<std::vector<Equilibrium>> found;
  for (double scale : {100.0, 1000.0}) {
    CaseInputs c = TypicalInlet();
    c.areaScale = scale;
    found.push_back(RunSweep(c, NonlinearModel()).equilibria);
    ASSERT_EQ(found.back().size(), 2u) << scale;
  }
  for (std::size_t k = 0; k < 2; ++k) {
    ASSERT_TRUE(found[0][k].refined && found[1][k].refined);
    EXPECT_NEAR(found[1][k].refinedArea, found[0][k].refinedArea,
                1e-9 * found[0][k].refinedArea);
    CaseInputs at = TypicalInlet();
    at.area = found[0][k].refinedArea;
    const SectionResult s = RunSection(at, NonlinearModel());
    EXPECT_NEAR(*s.figures.Get(Figure::FloodPeakVel), s.equilVel, 1e-9 * s.equilVel);
  }
}

TEST(RefinedEquilibria, AtAJumpOfTheLibrarysCurveTheJumpsArea) {
  // examples/last_crossing_unstable.toml: the library's peak curve crosses
  // the equilibrium velocity twice and passes it once by a jump where 4
  // beta passes 1 (its principal arctangent turns the second constituent's
  // lag by 180 degrees). The two true crossings are refined to peak =
  // equilVel, to the same bits as ever; the jump is an equilibrium at the
  // jump's area, marked, with the equilibrium velocity there.
  CaseInputs c = TypicalInlet();
  c.tideAmp = 0.2;
  c.tideAmp2 = 1.0;
  c.areaScale = 5.0;
  c.perimeter = 20.0;
  c.channelLength = 3000.0;
  c.bayArea = 1e6;
  const SweepResult r = RunSweep(c, LinearModel());
  ASSERT_EQ(r.equilibria.size(), 3u);
  for (const Equilibrium& e : r.equilibria) {
    const double lo = r.sweepArea[e.lower], hi = r.sweepArea[e.lower + 1];
    const bool jumps = (4.0 * HarmonicResponseAt(c, lo).beta > 1.0) !=
                       (4.0 * HarmonicResponseAt(c, hi).beta > 1.0);
    ASSERT_TRUE(e.refined) << e.area;
    EXPECT_EQ(e.jump, jumps) << e.area;
    const PeakPoint p = LinearModel().PeakAt(c, e.refinedArea, Criterion::Flood);
    EXPECT_EQ(e.refinedVelocity, p.equilVel) << e.area;
    if (!e.jump) {
      EXPECT_NEAR(p.peak, p.equilVel, 1e-9 * p.equilVel) << e.area;
    }
  }
  // The crossings where they were before jumps were told from roots.
  EXPECT_EQ(r.equilibria[0].refinedArea, 20.82364609945714);
  EXPECT_EQ(r.equilibria[2].refinedArea, 27.20152552936172);
  // The jump on the library's own sections, by bisection of the sign of
  // flood peak - equilVel between the two trial areas about it: a step of
  // some 0.2 m/s each side of the bracket, however narrow.
  const Equilibrium& jump = r.equilibria[1];
  EXPECT_EQ(jump.kind, EquilibriumKind::Stable);
  auto gap = [&](double area) {
    CaseInputs at = c;
    at.area = area;
    const SectionResult s = RunSection(at, LinearModel());
    return *s.figures.Get(Figure::FloodPeakVel) - s.equilVel;
  };
  double lo = r.sweepArea[jump.lower], hi = r.sweepArea[jump.lower + 1];
  ASSERT_GT(gap(lo), 0.0);
  ASSERT_LT(gap(hi), 0.0);
  for (int k = 0; k < 60; ++k) (gap(0.5 * (lo + hi)) > 0.0 ? lo : hi) = 0.5 * (lo + hi);
  EXPECT_GT(gap(lo), 0.1);
  EXPECT_LT(gap(hi), -0.05);
  EXPECT_NEAR(jump.refinedArea, lo, 0x1p-33 * lo);
  EXPECT_EQ(BestArea(jump), jump.refinedArea);
  // The reading settles there and says why.
  const Reading reading = ReadResult(c, r, LinearModel());
  EXPECT_EQ(LargestStableArea(reading), jump.refinedArea);
  ASSERT_FALSE(reading.notes.empty());
  EXPECT_EQ(reading.notes[0],
            "the peak velocity jumps across the equilibrium velocity at 24.16 m^2 (from above "
            "it to below as the area grows), with no crossing of the curves: an inlet is held "
            "at the jump (stable)");
}

TEST(ModelRegistry, NamesAndLists) {
  std::string problem;
  EXPECT_EQ(ModelByName("harmonic", problem), &HarmonicModel());
  EXPECT_EQ(ModelByName("nl", problem), nullptr);
  EXPECT_EQ(problem, "unknown model \"nl\" (use linear, harmonic, nonlinear or keulegan)");
  EXPECT_EQ(ModelNames(), "linear, harmonic, nonlinear, keulegan");
  EXPECT_EQ(&DefaultModel(), &LinearModel());
  for (const Model* m : AllModels()) {
    EXPECT_EQ(ModelByName(m->Name(), problem), m);
    EXPECT_STREQ(RunSection(TypicalInlet(), *m).model, m->Name());
  }

  struct Row {
    const char* text;
    std::vector<const Model*> want;
    const char* problem;  // when want is empty
  };
  const Model* lin = &LinearModel();
  const Model* har = &HarmonicModel();
  const Model* non = &NonlinearModel();
  for (const Row& row : std::vector<Row>{
           {"linear", {lin}, ""},
           {"both", {lin, non}, ""},
           {"linear,harmonic,nonlinear", {lin, har, non}, ""},
           {" nonlinear , harmonic", {non, har}, ""},
           {"harmonic,both", {har, lin, non}, ""},
           {"", {}, "no model named (use linear, harmonic, nonlinear or keulegan, or a list of them "
                    "separated by commas)"},
           {"linear,", {}, "no model named (use linear, harmonic, nonlinear or keulegan, or a list of "
                           "them separated by commas)"},
           {"linear,quad", {}, "unknown model \"quad\" (use linear, harmonic, nonlinear or keulegan)"},
           {"linear,both", {}, "model \"linear\" listed twice"},
       }) {
    std::string why;
    EXPECT_EQ(ParseModelList(row.text, why), row.want) << row.text;
    if (row.want.empty()) {
      EXPECT_EQ(why, row.problem) << row.text;
    }
  }
}

}  // namespace
