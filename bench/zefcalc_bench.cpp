// Timing of the two entry points against the floor of the C library calls a
// straightforward evaluation makes, and the batch throughput of the study
// engine. See bench/README.md for what each figure means.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "call_log.h"
#include "model/constants.h"
#include "model/inlet.h"
#include "model/sweep_peak.h"
#include "model/tide_response.h"
#include "model/time_axis.h"
#include "reference_sweep.h"
#include "zefcalc.h"

namespace {

using zefbench::CallLog;
using zefbench::CaseInputs;
using Clock = std::chrono::steady_clock;

CaseInputs TypicalSection() {
  CaseInputs in;
  in.area = 300;
  in.perimeter = 60;
  return in;
}

CaseInputs TypicalInlet() { return CaseInputs{}; }

CaseInputs AllStepsInlet() {
  CaseInputs in;
  in.areaScale = 1.0;  // areas up to 20 m2: the peak never falls to the stop
  return in;
}

CaseInputs EnglishInlet() {
  CaseInputs in;
  in.tideAmp = 1.64;
  in.tideAmp2 = 0.164;
  in.areaScale = 1076;
  in.bayArea = 5.38e7;
  in.channelLength = 1640;
  in.perimeter = 164;
  in.unitSystem = 0;
  return in;
}

struct SectionCall {
  CaseInputs in;
  double hydRadius, ampRatio, equilVel, areaOut;
  double seaTide[ZEFCALC_SERIES_LENGTH], bayTide[ZEFCALC_SERIES_LENGTH],
      timeAxis[ZEFCALC_SERIES_LENGTH], velocity[ZEFCALC_SERIES_LENGTH];
  void operator()() {
    ZefCalib(&in.tideAmp, &in.tideAmp2, &in.area, &in.bayArea, &in.lossEntry,
             &in.lossExit, &in.channelLength, &in.manningN, &hydRadius,
             &in.period, &in.unitSystem, &in.relationSet, seaTide, bayTide,
             timeAxis, &in.perimeter, &ampRatio, velocity, &equilVel, &areaOut,
             &in.prismCoef, &in.prismExp);
    benchmark::ClobberMemory();
  }
};

template <bool Reference>
struct SweepCall {
  CaseInputs in;
  double hydRadius, ampRatio, crossVel, crossArea;
  double sweepArea[ZEFCALC_MAX_SWEEP_STEPS], peakVel[ZEFCALC_MAX_SWEEP_STEPS],
      equilVel[ZEFCALC_MAX_SWEEP_STEPS];
  double seaTide[ZEFCALC_SERIES_LENGTH], bayTide[ZEFCALC_SERIES_LENGTH],
      timeAxis[ZEFCALC_SERIES_LENGTH], velocity[ZEFCALC_SERIES_LENGTH];
  void operator()() {
    auto entry = Reference ? zeftest::ReferenceZefCalc : ZefCalc;
    entry(&in.tideAmp, &in.tideAmp2, &in.areaScale, &in.bayArea, &in.lossEntry,
          &in.lossExit, &in.channelLength, &in.manningN, &hydRadius, &in.period,
          &in.unitSystem, &in.relationSet, sweepArea, peakVel, equilVel,
          seaTide, bayTide, timeAxis, &in.perimeter, &ampRatio, velocity,
          &crossVel, &crossArea, &in.prismCoef, &in.prismExp);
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
  call.in = TypicalSection();
  const CallLog log = zefbench::LogSection(call.in);
  TimeAgainstFloor(state, call, log);
}

template <bool Reference>
void SweepAgainstFloor(benchmark::State& state, const CaseInputs& in) {
  static_assert(sizeof(SweepCall<Reference>) > 0, "");
  auto* call = new SweepCall<Reference>{};
  call->in = in;
  const CallLog log = zefbench::LogSweep(in);
  TimeAgainstFloor(state, *call, log);
  delete call;
}

void BM_ZefCalc_TypicalSI(benchmark::State& state) {
  SweepAgainstFloor<false>(state, TypicalInlet());
}
void BM_ZefCalc_AllSteps(benchmark::State& state) {
  SweepAgainstFloor<false>(state, AllStepsInlet());
}
void BM_ZefCalc_English(benchmark::State& state) {
  SweepAgainstFloor<false>(state, EnglishInlet());
}
// The same sweep with every step's series evaluated in full: how close the
// straightforward implementation comes to its floor.
void BM_FullSweep_TypicalSI(benchmark::State& state) {
  SweepAgainstFloor<true>(state, TypicalInlet());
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
  const CaseInputs in = TypicalInlet();
  const zef::InletCase inlet = zef::MakeInletCase(
      in.tideAmp, in.tideAmp2, in.bayArea, in.lossEntry, in.lossExit,
      in.channelLength, in.manningN, in.perimeter, in.period, zef::GravitySI);
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  const double area = (zef::SweepStart + 14 * zef::SweepStep) * in.areaScale;
  const zef::TideResponse resp = zef::ComputeResponse(
      inlet.tideAmp, inlet.tideAmp2, area, inlet.bayArea, inlet.lossEntry,
      inlet.lossExit, inlet.channelLength, inlet.manningN, area / in.perimeter,
      inlet.omega, inlet.g, zef::SweepFrictionSI);
  for (auto _ : state) {
    const double peak =
        Fast ? zef::FastSeriesPeak(inlet.omega, inlet.bayArea, area,
                                   inlet.tideAmp, resp.ampRatio,
                                   inlet.omegaDays, days, resp.lag1,
                                   resp.ampRatio2, resp.lag2)
             : zef::FullSeriesPeak(inlet.omega, inlet.bayArea, area,
                                   inlet.tideAmp, resp.ampRatio,
                                   inlet.omegaDays, days, resp.lag1,
                                   resp.ampRatio2, resp.lag2);
    benchmark::DoNotOptimize(peak);
  }
}
BENCHMARK_TEMPLATE(BM_StepPeak, true)->Name("BM_StepPeak/fast")->Unit(benchmark::kNanosecond);
BENCHMARK_TEMPLATE(BM_StepPeak, false)->Name("BM_StepPeak/full")->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
