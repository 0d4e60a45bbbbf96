// nonlinear_bench: the nonlinear model's section and sweep of the typical SI
// inlet, against the library's linear sweep (ZefCalc) timed alternately in
// the same benchmark, with the right-hand-side evaluations they take.
//   cmake --preset release && cmake --build --preset release --target nonlinear_bench
//   build/release/bench/nonlinear_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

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

void BM_NonlinearSweep(benchmark::State& state) {
  const zef::nl::InletCase c = TypicalInlet();
  LinearSweep linear;
  linear();
  double nonlinearTime = 0.0;
  double linearTime = 0.0;
  zef::nl::SweepResult last;
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    const Clock::time_point t0 = Clock::now();
    zef::nl::SweepResult sw = zef::nl::RunSweep(c, 100.0);
    const Clock::time_point t1 = Clock::now();
    linear();
    const Clock::time_point t2 = Clock::now();
    benchmark::DoNotOptimize(sw.peakVel.data());
    nonlinearTime += Seconds(t1 - t0);
    linearTime += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
    last = std::move(sw);
  }
  state.counters["steps"] = last.steps;
  state.counters["ratio_to_linear"] = nonlinearTime / linearTime;
  state.counters["rhs_evaluations"] = static_cast<double>(last.rhsEvaluations);
  state.counters["periods"] = last.periods;
  state.counters["rhs_per_step"] = static_cast<double>(last.rhsEvaluations) / last.steps;
}

}  // namespace

BENCHMARK(BM_NonlinearSection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonlinearSweep)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
