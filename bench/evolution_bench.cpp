// Speed of the evolution study (study/evolution/): one 50-year history of the
// typical SI inlet with the linear model (the plan, whose sweep finds the
// equilibria, apart and with it), and 10,000 storm histories of it on every
// core. See bench/README.md.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "study/evolution/history.h"
#include "study/evolution/storms.h"

namespace {

using namespace zef::study;

EvolutionCase Typical(bool storms) {
  EvolutionCase c;
  CaseInputs& i = c.inputs;
  i.tideAmp = 0.5;
  i.tideAmp2 = 0.05;
  i.areaScale = 100;
  i.bayArea = 5e6;
  i.lossEntry = 0.1;
  i.lossExit = 1.0;
  i.channelLength = 500;
  i.manningN = 0.03;
  i.period = 44712;
  i.perimeter = 50;
  i.unitSystem = 1;
  i.relationSet = 0;
  EvolutionSettings& s = c.settings;
  s.littoralDrift = 1e5;
  s.startArea = 100.0;
  s.years = 50.0;
  s.outputStep = 1.0;
  if (storms) {
    std::string problem;
    s.stormRate = 0.5;
    s.stormVolume = ParseDistribution("lognormal:3e4,0.8", problem);
    s.histories = 10000;
  }
  return c;
}

void BM_History50Years(benchmark::State& state) {
  const EvolutionPlan plan = PlanEvolution(Typical(false), LinearModel(), Criterion::Flood);
  std::size_t evaluations = 0;
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    const History h = RunHistory(plan);
    evaluations = h.evaluations;
    benchmark::DoNotOptimize(h.points.back().area);
  }
  state.counters["lawEvaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_History50Years)->Unit(benchmark::kMillisecond);

void BM_PlanAndHistory50Years(benchmark::State& state) {
  const EvolutionCase c = Typical(false);
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
    const History h = RunHistory(plan);
    benchmark::DoNotOptimize(h.points.back().area);
  }
}
BENCHMARK(BM_PlanAndHistory50Years)->Unit(benchmark::kMillisecond);

void BM_StormHistories10000(benchmark::State& state) {
  const EvolutionCase c = Typical(true);
  const EvolutionPlan plan = PlanEvolution(c, LinearModel(), Criterion::Flood);
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    const StormStudy s = RunStorms(plan, c.settings, 0);
    benchmark::DoNotOptimize(s.probabilityClosed.back());
    state.counters["closedBy50"] = s.probabilityClosed.back();
    state.counters["meanStorms"] = s.meanStorms;
  }
}
BENCHMARK(BM_StormHistories10000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
