// Timing of the two entry points against the floor of the C library calls a
// straightforward evaluation makes, and the batch throughput of the study
// engine. See bench/README.md for what each figure means.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "call_log.h"
#include "calls.h"
#include "cases.h"
#include "full_sweep.h"
#include "model/constants.h"
#include "model/series.h"
#include "model/sweep.h"
#include "model/sweep_peak.h"
#include "model/tide_response.h"
#include "model/time_axis.h"
#ifdef ZEFCALC_BENCH_STUDY
#include "study/runs/batch.h"
#include "study/case/case_check.h"
#include "study/support/parallel.h"
#endif
#include "zefcalc.h"

namespace {

using zefbench::CallLog;
using zeftest::CaseInputs;
using Clock = std::chrono::steady_clock;

struct SectionCall {
  CaseInputs in;
  zeftest::SectionCells out;
  void operator()() {
    zeftest::CallSection(in, out);
    benchmark::ClobberMemory();
  }
};

struct SweepCall {
  CaseInputs in;
  zeftest::SweepCells out;
  void operator()() {
    zeftest::CallSweep(in, out);
    benchmark::ClobberMemory();
  }
};

// The model's sweep with every step's series formed in full.
struct FullSweepCall {
  CaseInputs in;
  zeftest::FullSweep out;
  void operator()() {
    zeftest::RunFullSweep(in, &out);
    benchmark::ClobberMemory();
  }
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Times the call and its floor alternately, so that both see the same clock
// speed and caches; the reported time is the call's alone.
template <typename Call>
void TimeAgainstFloor(benchmark::State& state, Call& call, const CallLog& log) {
  call();  // warm up
  zefbench::RunFloor(log);
  double callTime = 0.0;
  double floorTime = 0.0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    call();
    const Clock::time_point t1 = Clock::now();
    zefbench::RunFloor(log);
    const Clock::time_point t2 = Clock::now();
    const double elapsed = Seconds(t1 - t0);
    callTime += elapsed;
    floorTime += Seconds(t2 - t1);
    state.SetIterationTime(elapsed);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio_to_floor"] = callTime / floorTime;
  state.counters["floor_us"] = floorTime / n * 1e6;
  state.counters["libm_calls"] = static_cast<double>(log.Calls());
  if (log.sweepSteps > 0) state.counters["steps"] = log.sweepSteps;
}

void BM_ZefCalib(benchmark::State& state) {
  SectionCall call{};
  call.in = zeftest::TypicalSection();
  const CallLog log = zefbench::LogSection(call.in);
  TimeAgainstFloor(state, call, log);
}

// The sweep against the floor of the full evaluation's calls; own_libm_calls
// counts the calls the timed sweep itself makes (mode).
template <typename Call>
void SweepAgainstFloor(benchmark::State& state, const CaseInputs& in, zef::PeakMode mode) {
  auto call = std::make_unique<Call>();
  call->in = in;
  const CallLog log = zefbench::LogSweep(in, zef::PeakMode::Full);
  TimeAgainstFloor(state, *call, log);
  state.counters["own_libm_calls"] = static_cast<double>(zefbench::LogSweep(in, mode).Calls());
}

void BM_ZefCalc_TypicalSI(benchmark::State& state) {
  SweepAgainstFloor<SweepCall>(state, zeftest::TypicalInlet(), zef::PeakMode::Fast);
}
void BM_ZefCalc_AllSteps(benchmark::State& state) {
  SweepAgainstFloor<SweepCall>(state, zeftest::AllStepsInlet(), zef::PeakMode::Fast);
}
void BM_ZefCalc_English(benchmark::State& state) {
  SweepAgainstFloor<SweepCall>(state, zeftest::EnglishInlet(), zef::PeakMode::Fast);
}
// The same sweep with every step's series evaluated in full: how close the
// straightforward implementation comes to its floor.
void BM_FullSweep_TypicalSI(benchmark::State& state) {
  SweepAgainstFloor<FullSweepCall>(state, zeftest::TypicalInlet(), zef::PeakMode::Full);
}

BENCHMARK(BM_ZefCalib)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZefCalc_TypicalSI)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZefCalc_AllSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZefCalc_English)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSweep_TypicalSI)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One sweep step's peak, fast and in full, at the typical inlet's area of
// step 15 (its highest peak).
template <bool Fast>
void BM_StepPeak(benchmark::State& state) {
  const CaseInputs in = zeftest::TypicalInlet();
  const zef::InletCase inlet = in.Case();
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  const double area = (zef::SweepStart + 14 * zef::SweepStep) * in.size;
  const zef::SeriesTerms terms = zef::MakeSeriesTerms(
      inlet, area, zef::ComputeResponse(inlet, area, zef::SweepFrictionSI));
  for (auto _ : state) {
    const double peak = Fast ? zef::FastSeriesPeak(terms, days)
                             : zef::FullSeriesPeak(terms, days);
    benchmark::DoNotOptimize(peak);
  }
}
BENCHMARK_TEMPLATE(BM_StepPeak, true)->Name("BM_StepPeak/fast")->Unit(benchmark::kNanosecond);
BENCHMARK_TEMPLATE(BM_StepPeak, false)->Name("BM_StepPeak/full")->Unit(benchmark::kNanosecond);

#ifdef ZEFCALC_BENCH_STUDY
// Batch throughput of the study engine (zefcalc batch): 10,000 generated
// cases about the typical SI inlet, on 1 thread and on more, up to every
// core. parallel_efficiency = rate on N threads / (N * rate on 1 thread).
std::vector<zef::study::CaseInputs> TypicalCases(std::size_t count) {
  std::vector<zef::study::CaseInputs> cases;
  cases.reserve(count);
  std::uint64_t state = 0x5eed;
  auto unit = [&state] {  // splitmix64, a fixed table on every platform
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-53;
  };
  auto between = [&unit](double lo, double hi) { return lo + (hi - lo) * unit(); };
  while (cases.size() < count) {
    zef::study::CaseInputs c;
    c.tideAmp = between(0.3, 0.8);
    c.tideAmp2 = between(0.0, 0.1);
    c.areaScale = between(50.0, 200.0);
    c.bayArea = between(2e6, 1e7);
    c.lossEntry = between(0.05, 0.2);
    c.lossExit = between(0.8, 1.2);
    c.channelLength = between(300.0, 1000.0);
    c.manningN = between(0.02, 0.04);
    c.period = between(43000.0, 46000.0);
    c.perimeter = between(30.0, 80.0);
    c.unitSystem = 1;
    c.relationSet = static_cast<std::int32_t>(unit() * 4.0);
    if (zef::study::CheckCase(c, zef::study::Mode::Sweep).empty()) cases.push_back(c);
  }
  return cases;
}

const std::vector<zef::study::CaseInputs>& BatchCases() {
  static const std::vector<zef::study::CaseInputs> cases = TypicalCases(10000);
  return cases;
}

double BatchSeconds(const std::vector<zef::study::CaseInputs>& cases,
                    unsigned threads) {
  const Clock::time_point t0 = Clock::now();
  const std::vector<zef::study::SweepSummary> out =
      zef::study::RunCases(cases, threads);
  benchmark::DoNotOptimize(out.data());
  return Seconds(Clock::now() - t0);
}

// The speed of one core while `threads` cores work at once, without the
// engine: every thread runs the same 2,000 cases on its own. The ratio to one
// thread alone is the machine's own ceiling for the batch's efficiency
// (clock speed under load, cores shared with other work).
constexpr std::size_t CoreSpeedCases = 2000;

double CoreSpeed(unsigned threads) {
  const std::vector<zef::study::CaseInputs>& cases = BatchCases();
  std::vector<double> seconds(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&cases, &seconds, t] {
      const Clock::time_point t0 = Clock::now();
      for (std::size_t i = 0; i < CoreSpeedCases; ++i) {
        benchmark::DoNotOptimize(zef::study::RunSweepSummary(cases[i]));
      }
      seconds[t] = Seconds(Clock::now() - t0);
    });
  }
  for (std::thread& th : pool) th.join();
  double total = 0.0;
  for (double s : seconds) total += s;
  return static_cast<double>(CoreSpeedCases * threads) / total;
}

// cpu_share is the process CPU time of the runs on N threads over (their
// wall time * threads): well below 1 when other work on the machine takes
// cores from the batch. core_scaling is
// CoreSpeed(threads) / CoreSpeed(1). With both near 1 a low efficiency
// would be the engine's; with cpu_share near 1 and core_scaling low, it is
// the machine's.
void BM_Batch(benchmark::State& state) {
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const std::vector<zef::study::CaseInputs>& cases = BatchCases();
  // The one-thread rate is measured between the runs on N threads, on
  // successive 1/N slices of the cases, so that both see the same machine.
  std::vector<std::vector<zef::study::CaseInputs>> slices(threads);
  for (std::size_t i = 0; i < cases.size(); ++i) slices[i % threads].push_back(cases[i]);
  const double alone = CoreSpeed(1);
  const double together = CoreSpeed(threads);
  const double coreScaling = together / ((alone + CoreSpeed(1)) * 0.5);
  double total = 0.0;
  double oneThreadSeconds = 0.0;
  double oneThreadCases = 0.0;
  std::size_t slice = 0;
  const std::clock_t cpu0 = std::clock();
  double cpuOneThread = 0.0;
  while (state.KeepRunning()) {
    const double elapsed = BatchSeconds(cases, threads);
    total += elapsed;
    state.SetIterationTime(elapsed);
    const std::clock_t c0 = std::clock();
    oneThreadSeconds += BatchSeconds(slices[slice], 1);
    cpuOneThread += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    oneThreadCases += static_cast<double>(slices[slice].size());
    slice = (slice + 1) % threads;
  }
  const double cpu =
      static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC - cpuOneThread;
  const double rate =
      static_cast<double>(cases.size()) * static_cast<double>(state.iterations()) / total;
  const double oneThread = oneThreadCases / oneThreadSeconds;
  state.counters["cases_per_s"] = rate;
  state.counters["cases_per_s_1thread"] = oneThread;
  state.counters["parallel_efficiency"] = rate / (threads * oneThread);
  state.counters["cpu_share"] = cpu / (total * threads);
  state.counters["core_scaling"] = coreScaling;
}

void BatchThreadCounts(benchmark::internal::Benchmark* b) {
  const unsigned cores = zef::study::ResolveThreads(0);
  for (unsigned n = 1; n < cores; n *= 2) b->Arg(n);
  b->Arg(cores);
}
BENCHMARK(BM_Batch)
    ->Apply(BatchThreadCounts)
    ->ArgName("threads")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
#endif

}  // namespace

BENCHMARK_MAIN();
