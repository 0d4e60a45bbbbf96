// system_bench: systems of several inlets on every core - the equilibria of
// the two-inlet examples and the 40 x 40 flow diagram of the split bay,
// with the network solves they take and the machine's load beside them.
//   cmake --preset release && cmake --build --preset release --target system_bench
//   build/release/bench/system_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "study/support/parallel.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
#include "study/systems/system_field.h"
#include "study/systems/system_file.h"

namespace {

using namespace zef::study;

SystemModel Example(const char* name) {
  std::vector<std::string> errors;
  const std::string path = std::string(ZEFCALC_EXAMPLES_DIR) + "/" + name;
  const std::optional<SystemCase> c = LoadSystem(path, errors);
  if (!c) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::abort();
  }
  return SystemModel(*c, PeakCriterion::Flood);
}

// The one-minute load average of the machine (shared with other work).
double Load() {
  std::ifstream f("/proc/loadavg");
  std::string first;
  if (!(f >> first)) return -1.0;
  char* end = nullptr;
  const double load = std::strtod(first.c_str(), &end);
  return end != first.c_str() ? load : -1.0;
}

void Equilibria(benchmark::State& state, const char* example) {
  const SystemModel model = Example(example);
  EquilibriumSearchOptions o;
  o.threads = static_cast<unsigned>(state.range(0));
  SystemEquilibria last;
  for (auto _ : state) {
    (void)_;  // the loop variable only counts the iterations
    last = FindSystemEquilibria(model, o);
    benchmark::DoNotOptimize(last.equilibria.data());
  }
  state.counters["equilibria"] = static_cast<double>(last.equilibria.size());
  state.counters["solves"] = static_cast<double>(last.evaluations);
  state.counters["threads"] = ResolveThreads(o.threads);
  state.counters["load"] = Load();
}

void BM_EquilibriaOneBay(benchmark::State& state) { Equilibria(state, "two_inlet_bay_system.toml"); }
void BM_EquilibriaSplitBay(benchmark::State& state) { Equilibria(state, "split_bay_system.toml"); }

void BM_FlowDiagram40(benchmark::State& state) {
  const SystemModel model = Example("split_bay_system.toml");
  FlowFieldOptions o;
  o.points = 40;
  o.threads = static_cast<unsigned>(state.range(0));
  FlowField last;
  for (auto _ : state) {
    (void)_;
    last = ComputeFlowField(model, o);
    benchmark::DoNotOptimize(last.rate1.data());
  }
  state.counters["solves"] = static_cast<double>(last.evaluations);
  state.counters["threads"] = ResolveThreads(o.threads);
  state.counters["load"] = Load();
}

}  // namespace

// Every core (0), then one thread for the scale of the work.
BENCHMARK(BM_EquilibriaOneBay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_EquilibriaSplitBay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_FlowDiagram40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
