// The main constituent's amplitude ratio of a section (mainAmpRatio, the
// Fourier analysis over the window) against the undamped Helmholtz
// resonator, where the answer is known per constituent: with no friction
// and no loss worth the name, (L / g) du/dt = eta_s - eta_b and
// Ab deta_b/dt = A u give each constituent of frequency k w the bay
// amplitude a_k / |1 - k^2 beta|, beta = w^2 L Ab / (g A). The range ratio
// mixes the constituents; the main amplitude ratio does not.
#include <cmath>

#include <gtest/gtest.h>

#include "nonlinear/inlet.h"

namespace {

namespace nl = zef::nl;

TEST(MainAmplitude, HelmholtzResonatorPerConstituent) {
  const double g = 9.8100004196167;  // the SI gravity of the models
  const double T = 44712.0, w = 2.0 * 3.14159265358979323846 / T;
  nl::InletCase c;
  c.unitSystem = 1;
  c.sea.tideAmp = 0.01;   // small: the exit loss's u|u| is negligible
  c.sea.period = T;
  c.area = 300.0;
  c.perimeter = 60.0;
  c.manningN = 0.0;
  c.lossEntry = 0.0;
  c.lossExit = 1e-3;
  c.bayArea = 5e6;
  struct Row {
    double beta;
    double tideAmp2;
  };
  for (const Row& row : {Row{0.5, 0.0}, Row{0.5, 0.004}, Row{0.2, 0.004}}) {
    c.sea.tideAmp2 = row.tideAmp2;
    c.channelLength = row.beta * g * c.area / (w * w * c.bayArea);
    const nl::SectionResult s = nl::EvaluateSection(c);
    ASSERT_TRUE(s.info.converged);
    const double main = 1.0 / std::fabs(1.0 - row.beta);
    SCOPED_TRACE(row.beta);
    SCOPED_TRACE(row.tideAmp2);
    // The loss's damping and the constituents' interaction are below 1e-9
    // here (found 1e-10 off), the solver's tolerance about as much.
    EXPECT_NEAR(s.mainAmpRatio, main, 1e-8 * main);
    if (row.tideAmp2 > 0.0) {
      // The range ratio is not the main constituent's: the overtide, here
      // amplified by 1 / |1 - 4 beta| only, weighs in.
      EXPECT_GT(std::fabs(s.ampRatio - main), 2e-2 * main);
    } else {
      EXPECT_NEAR(s.ampRatio, main, 1e-8 * main);
    }
  }
}

}  // namespace
