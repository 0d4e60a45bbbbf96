// The sweep with a river: each step a fresh section at its area, the areas
// that cannot carry the river found by the steady head and left out of the
// stop rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "cases.h"
#include "model/constants.h"
#include "nonlinear/inlet.h"

namespace zef::nl::test {
namespace {

// With a tide of a millimetre the bay stands still above the sea: its mean
// level is the steady head that passes the river, (F / 2g) (Q / A)^2, written
// out here from the friction law.
TEST(NonlinearRiverSweep, RiverHeadIsTheSteadyHead) {
  InletCase c = TypicalSI(60.0);
  c.sea.tideAmp = 1e-3;
  c.sea.tideAmp2 = 0.0;
  c.riverFlow = 20.0;
  const double g = UnitConstants(1).g;  // 9.81 as the library holds it
  const double R = 60.0 / 50.0;
  const double f = 8.0 * g * 0.03 * 0.03 / std::cbrt(R);
  const double F = 0.1 + 1.0 + f * 500.0 / (4.0 * R);
  const double u = 20.0 / 60.0;
  const double head = F * u * u / (2.0 * g);
  EXPECT_LT(RelDiff(RiverHead(c), head), 1e-14);
  const SectionResult s = EvaluateSection(c);
  ASSERT_TRUE(s.info.converged);
  EXPECT_LT(RelDiff(s.meanBayLevel, head), 1e-4);  // the millimetre tide's share
  c.riverFlow = 0.0;
  EXPECT_EQ(RiverHead(c), 0.0);
}

// Rivers from a trickle to one that keeps the typical inlet's first 14 steps
// from carrying it: every step that carries the river converges and equals a
// fresh section there (from the linearised answer) to the solver's 1e-8; the
// steps that cannot carry it are exactly those whose head passes twice the
// sea's level scale (1.1 m), all before the others; the sweep runs past the
// rise of the peaks (the old sweep stopped at step 2 on a flood peak of 0).
TEST(NonlinearRiverSweep, RiverStepsAreFreshSections) {
  for (const double q : {0.01, 50.0, 350.0}) {
    SCOPED_TRACE(q);
    InletCase c = TypicalSI(100.0);
    c.riverFlow = q;
    const SweepResult sw = RunSweep(c, 100.0);
    ASSERT_GT(sw.steps, 20);
    EXPECT_TRUE(sw.allConverged);
    const std::size_t k = static_cast<std::size_t>(sw.steps);
    ASSERT_EQ(sw.carriesRiver.size(), k);
    ASSERT_EQ(sw.converged.size(), k);
    bool carried = false;
    for (std::size_t i = 0; i < k; ++i) {
      InletCase at = c;
      at.area = sw.sweepArea[i];
      EXPECT_EQ(sw.carriesRiver[i], !(RiverHead(at) > 1.1)) << i;
      if (carried) {
        EXPECT_TRUE(sw.carriesRiver[i]) << i;  // a prefix
      }
      carried = carried || sw.carriesRiver[i];
      if (!sw.carriesRiver[i]) {
        EXPECT_FALSE(sw.converged[i]);
        EXPECT_EQ(sw.peakVel[i], 0.0);
        EXPECT_EQ(sw.ebbVel[i], q / at.area);
        continue;
      }
      EXPECT_TRUE(sw.converged[i]) << i;
      if (i % 7 != 0 && i + 1 != k) continue;  // a sample of the steps
      const SectionResult s = EvaluateSection(at);
      ASSERT_TRUE(s.info.converged);
      EXPECT_LT(RelDiff(sw.peakVel[i], s.peakFloodVel, 1e-3), 1e-8) << i;
      EXPECT_LT(RelDiff(sw.ebbVel[i], s.peakEbbVel), 1e-8) << i;
      EXPECT_LT(RelDiff(sw.ampRatio[i], s.ampRatio), 1e-8) << i;
    }
    EXPECT_TRUE(carried);
  }
}

// A parallel for of plain threads, one per index.
void ThreadsFor(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < count; ++i) threads.emplace_back(body, i);
  for (std::thread& t : threads) t.join();
}

// A parallel for that runs the bodies in reverse order on this thread.
void BackwardsFor(std::size_t count, const std::function<void(std::size_t)>& body) {
  for (std::size_t i = count; i-- > 0;) body(i);
}

// The chunked sweep: the same bits for one chunk at a time, for three and
// for eight on as many threads and for eight run backwards on one, the same
// steps as the continued sweep and its figures within the solver's
// tolerance, with a river too (350 m^3/s: one that dominates the tide, whose
// steps solve at the tightened options).
TEST(NonlinearRiverSweep, ChunksGiveTheSameBitsOnAnyThreads) {
  for (const double q : {0.0, 50.0, 350.0}) {
    SCOPED_TRACE(q);
    InletCase c = TypicalSI(100.0);
    c.riverFlow = q;
    const SweepResult one = RunSweepInChunks(c, 100.0, ThreadsFor, 1);
    const SweepResult plain = RunSweep(c, 100.0);
    for (const SweepResult& other : {RunSweepInChunks(c, 100.0, ThreadsFor, 3),
                                     RunSweepInChunks(c, 100.0, ThreadsFor, 8),
                                     RunSweepInChunks(c, 100.0, BackwardsFor, 8)}) {
      ASSERT_EQ(one.steps, other.steps);
      EXPECT_EQ(one.peakVel, other.peakVel);
      EXPECT_EQ(one.ebbVel, other.ebbVel);
      EXPECT_EQ(one.ampRatio, other.ampRatio);
      EXPECT_EQ(one.converged, other.converged);
      EXPECT_EQ(one.states, other.states);
      EXPECT_EQ(one.rhsEvaluations, other.rhsEvaluations);
    }
    ASSERT_EQ(one.steps, plain.steps);
    EXPECT_TRUE(one.allConverged);
    EXPECT_EQ(one.carriesRiver, plain.carriesRiver);
    for (std::size_t i = 0; i < static_cast<std::size_t>(one.steps); ++i) {
      EXPECT_LT(RelDiff(one.peakVel[i], plain.peakVel[i], 1e-3), 1e-8) << i;
      EXPECT_LT(RelDiff(one.ebbVel[i], plain.ebbVel[i]), 1e-8) << i;
      EXPECT_LT(RelDiff(one.ampRatio[i], plain.ampRatio[i], 1e-3), 1e-8) << i;
    }
  }
}

// The chunks' layout: the first area alone, then 2, 4, 8 and SweepChunk
// areas, the last chunk what is left; every area in exactly one chunk.
TEST(NonlinearRiverSweep, ChunksGrowFromTheFirstAreaAlone) {
  const std::vector<std::size_t> want = {0, 1, 3, 7, 15, 31, 47, 50};
  EXPECT_EQ(SweepChunkStarts(50), want);
  EXPECT_EQ(SweepChunkStarts(1), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(SweepChunkStarts(0), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace zef::nl::test
