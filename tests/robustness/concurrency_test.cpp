// Both entry points called from many threads at once, each thread on its own
// argument block: every result must equal, bit for bit, the same call made
// alone. Under ThreadSanitizer this also shows the calls share no memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "calls.h"
#include "cases.h"

#if defined(__SANITIZE_THREAD__)
#define ZEFCALC_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEFCALC_TEST_TSAN 1
#endif
#endif

namespace {

#if defined(ZEFCALC_TEST_TSAN)
constexpr int CallsPerThread = 400;  // of each entry point; TSan is slow
#else
constexpr int CallsPerThread = 1500;
#endif

using zeftest::CaseInputs;
using zeftest::SectionCells;
using zeftest::SweepCells;

// Every cell filled with the same contents before each call, so that
// unwritten cells compare equal too.
void Section(CaseInputs in, SectionCells* out) {
  zeftest::FillCells(out, -1.25);
  zeftest::CallSection(in, *out);
}

void Inlet(CaseInputs in, SweepCells* out) {
  zeftest::FillCells(out, -1.25);
  zeftest::CallSweep(in, *out);
}

// Thread t's own inputs: named case t (cyclically), slightly changed so that
// no two threads compute the same thing.
CaseInputs Own(const std::vector<zeftest::NamedCase>& cases, unsigned t) {
  CaseInputs s = cases[t % cases.size()].inputs;
  const double nudge = 1.0 + static_cast<double>(t) / 64.0;
  s.size *= nudge;
  s.tideAmp *= 2.0 - nudge / 2.0;
  return s;
}

unsigned ThreadCount() { return std::max(8U, std::thread::hardware_concurrency()); }

TEST(Concurrency, EveryCallMatchesTheSameCallMadeAlone) {
  const unsigned threads = ThreadCount();
  const std::vector<zeftest::NamedCase>& sections = zeftest::SectionCases();
  const std::vector<zeftest::NamedCase>& inlets = zeftest::InletCases();

  std::vector<CaseInputs> sectionIn, inletIn;
  std::vector<SectionCells> sectionWant(threads);
  std::vector<SweepCells> inletWant(threads);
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
      SectionCells section;
      SweepCells inlet;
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
  const CaseInputs inlet = zeftest::TypicalInlet();
  SweepCells inletWant;
  Inlet(inlet, &inletWant);

  CaseInputs shared = inlet;  // one block of inputs for every thread
  std::atomic<int> mismatches{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      SweepCells out;
      for (int i = 0; i < CallsPerThread / 4; ++i) {
        zeftest::FillCells(&out, -1.25);
        zeftest::CallSweep(shared, out);
        if (std::memcmp(&out, &inletWant, sizeof out) != 0) mismatches.fetch_add(1);
      }
    });
  }
  for (std::thread& th : pool) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(std::memcmp(&shared, &inlet, sizeof shared), 0) << "inputs were written";
}

}  // namespace
