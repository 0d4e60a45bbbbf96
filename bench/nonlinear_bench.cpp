// nonlinear_bench: the nonlinear model's section and sweep of the typical SI
// inlet, a weakly damped inlet and the typical inlet with a river of 50
// m^3/s, against the library's linear sweep (ZefCalc) timed alternately in
// the same benchmark, with the right-hand-side evaluations they take. For
// medians: --benchmark_repetitions=5 --benchmark_report_aggregates_only.
//   cmake --preset release && cmake --build --preset release --target nonlinear_bench
//   build/release/bench/nonlinear_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "nonlinear/inlet.h"
#include "zefcalc.h"

namespace {

using Clock = std::chrono::steady_clock;

// examples/typical_si_inlet.toml; the section is typical_si_section.toml.
zef::nl::InletCase TypicalInlet() {
  zef::nl::InletCase c;
  c.unitSystem = 1;
  c.sea.tideAmp = 0.5;
  c.sea.tideAmp2 = 0.05;
  c.sea.period = 44712.0;
  c.area = 300.0;
  c.perimeter = 50.0;
  c.channelLength = 500.0;
  c.manningN = 0.03;
  c.lossEntry = 0.1;
  c.lossExit = 1.0;
  c.bayArea = 5e6;
  return c;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The library's sweep of the same inlet.
struct LinearSweep {
  double tideAmp = 0.5, tideAmp2 = 0.05, areaScale = 100.0, bayArea = 5e6;
  double lossEntry = 0.1, lossExit = 1.0, channelLength = 500.0, manningN = 0.03;
  double period = 44712.0, perimeter = 50.0, prismCoef = 0.0, prismExp = 1.0;
  int32_t unitSystem = 1, relationSet = 0;
  double hydRadius = 0, ampRatio = 0, crossVel = 0, crossArea = 0;
  double sweepArea[ZEFCALC_MAX_SWEEP_STEPS], peakVel[ZEFCALC_MAX_SWEEP_STEPS],
      equilVel[ZEFCALC_MAX_SWEEP_STEPS];
  double seaTide[ZEFCALC_SERIES_LENGTH], bayTide[ZEFCALC_SERIES_LENGTH],
      timeAxis[ZEFCALC_SERIES_LENGTH], velocity[ZEFCALC_SERIES_LENGTH];
  void operator()() {
    ZefCalc(&tideAmp, &tideAmp2, &areaScale, &bayArea, &lossEntry, &lossExit,
            &channelLength, &manningN, &hydRadius, &period, &unitSystem,
            &relationSet, sweepArea, peakVel, equilVel, seaTide, bayTide,
            timeAxis, &perimeter, &ampRatio, velocity, &crossVel, &crossArea,
            &prismCoef, &prismExp);
    benchmark::ClobberMemory();
  }
};

void BM_NonlinearSection(benchmark::State& state) {
  zef::nl::InletCase c = TypicalInlet();
  c.perimeter = 60.0;
  long long rhs = 0;
  int periods = 0;
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    const zef::nl::SectionResult s = zef::nl::EvaluateSection(c);
    benchmark::DoNotOptimize(s.ampRatio);
    rhs = s.info.rhsEvaluations;
    periods = s.info.periods;
  }
  state.counters["rhs_evaluations"] = static_cast<double>(rhs);
  state.counters["periods"] = periods;
}

// The weakly damped inlet: a short smooth channel into a large bay.
zef::nl::InletCase WeaklyDamped() {
  zef::nl::InletCase c = TypicalInlet();
  c.channelLength = 100.0;
  c.manningN = 0.02;
  c.bayArea = 2e7;
  c.perimeter = 200.0;
  return c;
}

zef::nl::InletCase WithRiver() {
  zef::nl::InletCase c = TypicalInlet();
  c.riverFlow = 50.0;
  return c;
}

// A sweep, the library's sweep of the typical inlet timed after it in the
// same iteration, and where the evaluations go: the first area (the
// stiffest, solved from the linearised answer, timed on its own as the
// sweep solves it), areas 2-6 (predicted from fewer than four neighbours)
// and the rest; periods and evaluations per area.
void SweepBench(benchmark::State& state, const zef::nl::InletCase& c) {
  LinearSweep linear;
  linear();
  double nonlinearTime = 0.0;
  double linearTime = 0.0;
  double firstTime = 0.0;
  zef::nl::SweepResult last;
  zef::nl::InletCase first = c;
  first.area = zef::SweepStart * 100.0;
  const bool carries = zef::nl::CarriesRiver(first);  // else not solved
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    const Clock::time_point t0 = Clock::now();
    zef::nl::SweepResult sw = zef::nl::RunSweep(c, 100.0);
    const Clock::time_point t1 = Clock::now();
    linear();
    const Clock::time_point t2 = Clock::now();
    if (carries) {
      const zef::nl::NetworkResult f = zef::nl::SolveNetworkPeaks(zef::nl::InletNetwork(first));
      benchmark::DoNotOptimize(f.info.periods);
    }
    const Clock::time_point t3 = Clock::now();
    benchmark::DoNotOptimize(sw.peakVel.data());
    nonlinearTime += Seconds(t1 - t0);
    linearTime += Seconds(t2 - t1);
    firstTime += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
    last = std::move(sw);
  }
  long long early = 0;
  long long rest = 0;
  for (std::size_t i = 1; i < last.stepEvaluations.size(); ++i)
    (i < 6 ? early : rest) += last.stepEvaluations[i];
  const double iterations = static_cast<double>(state.iterations());
  state.counters["steps"] = last.steps;
  state.counters["ratio_to_linear"] = nonlinearTime / linearTime;
  state.counters["linear_ms"] = 1e3 * linearTime / iterations;
  state.counters["rhs_evaluations"] = static_cast<double>(last.rhsEvaluations);
  state.counters["periods"] = last.periods;
  state.counters["periods_per_area"] = static_cast<double>(last.periods) / last.steps;
  state.counters["rhs_per_step"] = static_cast<double>(last.rhsEvaluations) / last.steps;
  state.counters["first_area_ms"] = 1e3 * firstTime / iterations;
  state.counters["first_area_rhs"] = static_cast<double>(last.stepEvaluations.empty() ? 0 : last.stepEvaluations[0]);
  state.counters["areas2to6_rhs"] = static_cast<double>(early);
  state.counters["rest_rhs"] = static_cast<double>(rest);
}

// The chunked sweep of the typical inlet, state.range(0) chunks at once on
// as many threads (one thread per chunk, started per wave).
void BM_NonlinearSweepChunks(benchmark::State& state) {
  const zef::nl::InletCase c = TypicalInlet();
  const auto threadsFor = [](std::size_t count, const std::function<void(std::size_t)>& body) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < count; ++i) threads.emplace_back(body, i);
    body(0);
    for (std::thread& t : threads) t.join();
  };
  const auto atOnce = static_cast<std::size_t>(state.range(0));
  zef::nl::SweepResult last;
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    const Clock::time_point t0 = Clock::now();
    zef::nl::SweepResult sw = zef::nl::RunSweepInChunks(c, 100.0, threadsFor, atOnce);
    state.SetIterationTime(Seconds(Clock::now() - t0));
    benchmark::DoNotOptimize(sw.peakVel.data());
    last = std::move(sw);
  }
  state.counters["steps"] = last.steps;
  state.counters["rhs_evaluations"] = static_cast<double>(last.rhsEvaluations);
  state.counters["periods_per_area"] = static_cast<double>(last.periods) / last.steps;
}

void BM_NonlinearSweep(benchmark::State& state) { SweepBench(state, TypicalInlet()); }
void BM_NonlinearSweepWeaklyDamped(benchmark::State& state) { SweepBench(state, WeaklyDamped()); }
void BM_NonlinearSweepRiver(benchmark::State& state) { SweepBench(state, WithRiver()); }

}  // namespace

BENCHMARK(BM_NonlinearSection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonlinearSweep)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonlinearSweepChunks)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonlinearSweepWeaklyDamped)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonlinearSweepRiver)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
