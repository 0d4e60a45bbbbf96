// Both entry points called from many threads at once, each thread on its own
// argument block: every result must equal, bit for bit, the same call made
// alone. Under ThreadSanitizer this also shows the calls share no memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "harness.h"
#include "zefcalc.h"

#if defined(__SANITIZE_THREAD__)
#define ZEFCALC_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEFCALC_TEST_TSAN 1
#endif
#endif

namespace {

constexpr int N = ZEFCALC_SERIES_LENGTH;
constexpr int M = ZEFCALC_MAX_SWEEP_STEPS;

#if defined(ZEFCALC_TEST_TSAN)
constexpr int CallsPerThread = 400;  // of each entry point; TSan is slow
#else
constexpr int CallsPerThread = 1500;
#endif

// Every cell an entry point may write, filled with the same contents before
// each call so that unwritten cells compare equal too.
struct SectionOut {
  double hydRadius, ampRatio, equilVel, areaOut;
  double seaTide[N], bayTide[N], timeAxis[N], velocity[N];
};
struct InletOut {
  double hydRadius, ampRatio, crossVel, crossArea;
  double sweepArea[M], peakVel[M], equilVel[M];
  double seaTide[N], bayTide[N], timeAxis[N], velocity[N];
};

template <typename T>
void Prefill(T* out) {
  double* cells = reinterpret_cast<double*>(out);
  std::fill(cells, cells + sizeof(T) / sizeof(double), -1.25);
}

void Section(zefcheck::Scalars in, SectionOut* out) {
  Prefill(out);
  ZefCalib(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
           &in.lossExit, &in.channelLength, &in.manningN, &out->hydRadius,
           &in.period, &in.unitSystem, &in.relationSet, out->seaTide, out->bayTide,
           out->timeAxis, &in.perimeter, &out->ampRatio, out->velocity,
           &out->equilVel, &out->areaOut, &in.prismCoef, &in.prismExp);
}

void Inlet(zefcheck::Scalars in, InletOut* out) {
  Prefill(out);
  ZefCalc(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
          &in.lossExit, &in.channelLength, &in.manningN, &out->hydRadius,
          &in.period, &in.unitSystem, &in.relationSet, out->sweepArea,
          out->peakVel, out->equilVel, out->seaTide, out->bayTide, out->timeAxis,
          &in.perimeter, &out->ampRatio, out->velocity, &out->crossVel,
          &out->crossArea, &in.prismCoef, &in.prismExp);
}

// Thread t's own inputs: seed case t (cyclically), slightly changed so that
// no two threads compute the same thing.
zefcheck::Scalars Own(const std::vector<zefcheck::Seed>& seeds, unsigned t) {
  zefcheck::Scalars s = seeds[t % seeds.size()].scalars;
  const double nudge = 1.0 + static_cast<double>(t) / 64.0;
  s.size *= nudge;
  s.tideAmp *= 2.0 - nudge / 2.0;
  return s;
}

unsigned ThreadCount() { return std::max(8U, std::thread::hardware_concurrency()); }

TEST(Concurrency, EveryCallMatchesTheSameCallMadeAlone) {
  const unsigned threads = ThreadCount();
  const std::vector<zefcheck::Seed> sections = zefcheck::SectionSeeds();
  const std::vector<zefcheck::Seed> inlets = zefcheck::InletSeeds();

  std::vector<zefcheck::Scalars> sectionIn, inletIn;
  std::vector<SectionOut> sectionWant(threads);
  std::vector<InletOut> inletWant(threads);
  for (unsigned t = 0; t < threads; ++t) {
    sectionIn.push_back(Own(sections, t));
    inletIn.push_back(Own(inlets, t));
    Section(sectionIn[t], &sectionWant[t]);
    Inlet(inletIn[t], &inletWant[t]);
  }

  std::atomic<unsigned> waiting{threads};
  std::vector<int> mismatches(threads, 0);
  std::vector<int> calls(threads, 0);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      SectionOut section;
      InletOut inlet;
      // Start together, so the calls overlap.
      waiting.fetch_sub(1);
      while (waiting.load() != 0) std::this_thread::yield();
      for (int i = 0; i < CallsPerThread; ++i) {
        Section(sectionIn[t], &section);
        Inlet(inletIn[t], &inlet);
        calls[t] += 2;
        if (std::memcmp(&section, &sectionWant[t], sizeof section) != 0) ++mismatches[t];
        if (std::memcmp(&inlet, &inletWant[t], sizeof inlet) != 0) ++mismatches[t];
      }
    });
  }
  for (std::thread& th : pool) th.join();

  int total = 0;
  for (unsigned t = 0; t < threads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    total += calls[t];
  }
  EXPECT_GE(total, 2000);
}

// Hosts may hand the same read-only input cells to several threads at once.
TEST(Concurrency, SharedInputCellsAreOnlyRead) {
  const unsigned threads = ThreadCount();
  const zefcheck::Scalars inlet = zefcheck::InletSeeds().front().scalars;
  InletOut inletWant;
  Inlet(inlet, &inletWant);

  zefcheck::Scalars shared = inlet;  // one block of inputs for every thread
  std::atomic<int> mismatches{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      InletOut out;
      for (int i = 0; i < CallsPerThread / 4; ++i) {
        Prefill(&out);
        ZefCalc(&shared.tideAmp, &shared.tideAmp2, &shared.size, &shared.bayArea,
                &shared.lossEntry, &shared.lossExit, &shared.channelLength,
                &shared.manningN, &out.hydRadius, &shared.period, &shared.unitSystem,
                &shared.relationSet, out.sweepArea, out.peakVel, out.equilVel,
                out.seaTide, out.bayTide, out.timeAxis, &shared.perimeter,
                &out.ampRatio, out.velocity, &out.crossVel, &out.crossArea,
                &shared.prismCoef, &shared.prismExp);
        if (std::memcmp(&out, &inletWant, sizeof out) != 0) mismatches.fetch_add(1);
      }
    });
  }
  for (std::thread& th : pool) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(std::memcmp(&shared, &inlet, sizeof shared), 0) << "inputs were written";
}

}  // namespace
