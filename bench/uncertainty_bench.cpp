// Throughput of the uncertainty study (study/uncertainty/uncertainty.h): samples of
// the typical SI inlet with the linear model, each sample a sweep, on every
// core of the study's thread pool. See bench/README.md.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "study/calibration/calibration.h"
#include "study/uncertainty/uncertainty.h"
#include "study/tests/typical_case.h"

namespace {

using namespace zef::study;
using zef::study::testing::TypicalInlet;

// One lognormal and one uniform input, parsed from text; BM_Uncertainty calls this before its
// timed loop.
std::vector<UncertainInput> Inputs() {
  std::vector<UncertainInput> in;
  for (const char* text : {"manningN=lognormal:0.03,0.25", "lossExit=uniform:0.8,1.2"}) {
    std::string problem;
    in.push_back(*ParseUncertainInput(text, problem));
  }
  return in;
}

// CPU time of the whole process, summed over its threads, so it can advance faster than the wall
// clock: 8 busy threads add about 8 s each second.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// range(0): samples; range(1): 1 with Sobol indices (4 sweeps a sample).
void BM_Uncertainty(benchmark::State& state) {
  const CaseInputs inlet = TypicalInlet();
  const std::vector<UncertainInput> in = Inputs();
  UncertaintyOptions o;
  o.samples = static_cast<std::uint64_t>(state.range(0));
  o.sobol = state.range(1) != 0;
  double cpu = 0.0, wall = 0.0;
  for (auto iteration : state) {
    static_cast<void>(iteration);
    // The CPU clock is read just outside the wall clock at both ends, so the wall interval lies
    // within the CPU one.
    const double c0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const UncertaintyResult r = RunUncertainty(inlet, in, o);
    benchmark::DoNotOptimize(r.probabilityStable);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += CpuSeconds() - c0;
  }
  const double cores = static_cast<double>(std::thread::hardware_concurrency());
  // 25,000 samples with indices count as 25,000 * 4 = 100,000 sweeps, as many as 100,000 samples
  // without them, so the two registered runs compare by sweeps_per_s.
  const double sweeps = static_cast<double>(o.samples) * (o.sobol ? 4.0 : 1.0);
  state.counters["samples_per_s"] = benchmark::Counter(
      static_cast<double>(o.samples) * static_cast<double>(state.iterations()) / wall);
  state.counters["sweeps_per_s"] =
      benchmark::Counter(sweeps * static_cast<double>(state.iterations()) / wall);
  // Share of the machine's cores kept busy: 12 CPU seconds in 2 s of wall time on 8 cores gives 12
  // / (2 * 8) = 0.75.
  state.counters["cpu_share"] = benchmark::Counter(cpu / (wall * cores));
}
// Real time sets the iteration count, because work done on pool threads does not show in the main
// thread's CPU time.
BENCHMARK(BM_Uncertainty)
    ->Args({100000, 0})
    ->Args({25000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One calibration of one input to one measurement (TOMS 748).
void BM_Calibrate(benchmark::State& state) {
  CaseInputs section = TypicalInlet();
  section.perimeter = 60;
  CalibrationRequest request;
  request.fit = {FitInput::ManningN};
  request.targets = {{Figure::AmpRatio, 0.78, std::nullopt}};
  for (auto iteration : state) {
    static_cast<void>(iteration);
    benchmark::DoNotOptimize(Calibrate(section, request).values[0]);
  }
}
BENCHMARK(BM_Calibrate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
