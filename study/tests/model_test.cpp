// The seam for another model: every run of the study layer, single or in a
// table, goes through the model it is given. A stand-in model with curves of
// a known shape shows that the equilibria come from its curves and that the
// rows of a table report its sweeps.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/runs/batch.h"
#include "study/runs/case_table.h"
#include "study/models/model.h"
#include "study/runs/run.h"
#include "typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

// Peak velocity V = 4 - (x - 3)^2 against a flat E = 2 + 0.001 x over
// x = 0.5, 1, ..., 6 times areaScale: V rises through E between x = 1.5
// and 2 and falls through it between 4 and 4.5; the steps are the inputs'
// areaScale rounded, to tell the rows apart.
class Parabola final : public Model {
 public:
  const char* Name() const override { return "parabola"; }
  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion) const override {
    const double x = area / in.areaScale;
    return {4.0 - (x - 3.0) * (x - 3.0), 2.0 + 0.001 * x};
  }
  SectionResult Section(const CaseInputs& in) const override {
    SectionResult r;
    r.areaOut = in.area;
    r.hydRadius = in.area / in.perimeter;
    return r;
  }
  SweepResult Sweep(const CaseInputs& in) const override {
    SweepResult r;
    r.steps = 12;
    for (std::size_t i = 0; i < 12; ++i) {
      const double x = 0.5 * static_cast<double>(i + 1);
      r.sweepArea[i] = x * in.areaScale;
      r.peakVel[i] = 4.0 - (x - 3.0) * (x - 3.0);
      r.equilVel[i] = 2.0 + 0.001 * x;
    }
    r.crossingFound = true;
    r.crossArea = in.areaScale;  // a marker, not the curves' crossing
    r.crossVel = 1.0;
    r.ampRatio = std::round(in.tideAmp * 10.0);
    return r;
  }
};

TEST(Model, RunsGoThroughTheModelGiven) {
  const Parabola model;
  CaseInputs c = TypicalInlet();
  c.areaScale = 10.0;

  EXPECT_EQ(RunSection(c, model).hydRadius, c.area / c.perimeter);
  const SweepResult r = RunSweep(c, model);
  ASSERT_EQ(r.equilibria.size(), 2u);
  EXPECT_EQ(r.equilibria[0].kind, EquilibriumKind::Unstable);
  EXPECT_EQ(r.equilibria[0].lower, 2u);  // between x = 1.5 and 2
  EXPECT_EQ(r.equilibria[1].kind, EquilibriumKind::Stable);
  EXPECT_EQ(r.equilibria[1].lower, 7u);  // between x = 4 and 4.5
  // The chords of the samples, solved by hand: V - E goes from -0.2515 to
  // 0.998 between x = 1.5 and 2, and from 0.996 to -0.2545 between 4 and 4.5.
  EXPECT_NEAR(r.equilibria[0].area, 10.0 * (1.5 + 0.5 * 0.2515 / 1.2495), 1e-12);
  EXPECT_NEAR(r.equilibria[1].area, 10.0 * (4.0 + 0.5 * 0.996 / 1.2505), 1e-12);
  // Refined on the model's own curves: the roots of x^2 - 5.999 x + 7 = 0.
  const double disc = std::sqrt(5.999 * 5.999 - 28.0);
  const double roots[2] = {10.0 * (5.999 - disc) / 2.0, 10.0 * (5.999 + disc) / 2.0};
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(r.equilibria[i].refined);
    EXPECT_NEAR(r.equilibria[i].refinedArea, roots[i], 1e-10 * roots[i]);
    EXPECT_NEAR(r.equilibria[i].refinedVelocity, 2.0 + 0.0001 * roots[i], 1e-12);
  }

  // The library's model gives other figures for the same case.
  EXPECT_NE(RunSweepSummary(c).steps, 12);

  CaseInputs d = TypicalInlet();
  d.tideAmp = 0.7;
  const auto summaries = RunCases({c, d}, 2, model);
  EXPECT_EQ(summaries[1].ampRatio, 7.0);

  std::istringstream in(
      "tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,channelLength,"
      "manningN,period,perimeter,unitSystem,relationSet\n"
      "0.5,0.05,10,5e6,0.1,1,500,0.03,44712,50,SI,0\n"
      "0.7,0.05,20,5e6,0.1,1,500,0.03,44712,50,SI,0\n");
  std::ostringstream out;
  CsvBatchOptions options;
  options.model = &model;
  RunCsvBatch(in, out, options);
  const std::string text = out.str();
  EXPECT_NE(text.find("\r\n0.5,0.05,10,5e6,0.1,1,500,0.03,44712,50,SI,0,12,10,1,5,ok,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(",12,20,1,7,ok,"), std::string::npos) << text;
}

}  // namespace
