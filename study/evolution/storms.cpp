#include "study/evolution/storms.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "study/case/number_format.h"
#include "study/support/parallel.h"
#include "study/uncertainty/sampling.h"

namespace zef::study {

// The names follow the order of StormQuantileLevels, and k must be below 5.
const char* StormQuantileName(std::size_t k) {
  static constexpr const char* names[] = {"q05", "q25", "q50", "q75", "q95"};
  return names[k];
}

StormStream::StormStream(const EvolutionPlan& plan, const EvolutionSettings& s, std::uint64_t h)
    : years_(plan.years),
      rate_(s.stormRate),
      volume_(s.stormVolume ? &*s.stormVolume : nullptr),
      seed_(s.seed),
      h_(h),
      done_(!(s.stormRate > 0.0) || !s.stormVolume) {}

bool StormStream::Next(EvolutionEvent& e) {
  if (done_) return false;
  t_ += -std::log(OpenUniform(CounterDraw(seed_, h_, 2 * k_))) / rate_;
  if (!(t_ <= years_)) {
    done_ = true;
    return false;
  }
  e = EvolutionEvent{};
  e.year = t_;
  e.volume = std::max(0.0, volume_->Quantile(OpenUniform(CounterDraw(seed_, h_, 2 * k_ + 1))));
  ++k_;
  ++drawn_;
  return true;
}

std::vector<EvolutionEvent> StormsOf(const EvolutionPlan& plan, const EvolutionSettings& s,
                                     std::uint64_t h) {
  std::vector<EvolutionEvent> storms;
  StormStream stream(plan, s, h);
  EvolutionEvent e;
  while (stream.Next(e)) storms.push_back(e);
  return storms;
}

double ClosureStandardError(const StormStudy& s, std::size_t k) {
  const double p = s.probabilityClosed[k];
  return std::sqrt(p * (1.0 - p) / static_cast<double>(s.histories));
}

double Quantile(const std::vector<double>& sorted, double level) {
  const double h = static_cast<double>(sorted.size() - 1) * level;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  // At level 1, or with a single value, there is no upper neighbour to interpolate towards.
  // Otherwise, for 0, 100, 200, 300 at level 0.25, h = 0.75 and the result is 75.
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

std::shared_ptr<const LawTable> TabulateForStorms(EvolutionPlan& plan, const EvolutionSettings& s,
                                                  std::size_t evaluations) {
  plan.table.reset();
  if (plan.law.HasTrends() || !(s.stormRate > 0.0)) return nullptr;
  // The areas a history reaches: from the closed area to above the start,
  // the equilibria, the dredged area and the areas events set.
  double hi = std::max(plan.startArea, plan.range.highest / 10.0);
  for (const LawEquilibrium& e : plan.equilibria) hi = std::max(hi, e.area);
  if (plan.dredgeToArea) hi = std::max(hi, *plan.dredgeToArea);
  for (const EvolutionEvent& e : plan.events)
    if (e.setsArea) hi = std::max(hi, e.toArea);
  hi *= 1.5;
  const double lo = plan.closedArea;
  const double nodes = 2.0 * (std::log10(hi / lo) * TableNodesPerDecade + 2.0);
  if (!(static_cast<double>(evaluations) * static_cast<double>(s.histories) > 10.0 * nodes))
    return nullptr;
  auto table = std::make_shared<const LawTable>(plan.law, lo, hi);
  if (!table->Accurate()) return nullptr;
  plan.table = table;
  return table;
}

StormStudy RunStorms(const EvolutionPlan& plan, const EvolutionSettings& s, unsigned threads,
                     double tolerance, const std::vector<double>& drawing,
                     const std::function<void(std::uint64_t)>& progress,
                     StormWatch* watch) {
  const std::size_t n = static_cast<std::size_t>(s.histories);
  const std::size_t reported = plan.times.size();
  if (static_cast<double>(n) * static_cast<double>(reported) > MaxStoredAreas)
    throw std::invalid_argument("histories: " + std::to_string(n) + " histories of " +
                                std::to_string(reported) + " reported years are more than " +
                                FormatShortest(MaxStoredAreas) +
                                " areas to keep; take fewer or a longer outputStep");
  // The histories report at the reported and the drawing times together.
  EvolutionPlan run = plan;
  bool kept = false;
  if (!drawing.empty()) {
    std::vector<double> all = plan.times;
    all.insert(all.end(), drawing.begin(), drawing.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (static_cast<double>(n) * static_cast<double>(all.size()) <= MaxStoredAreas) {
      run.times = std::move(all);
      kept = true;
    }
  }
  const std::size_t m = run.times.size();
  auto indexOf = [&](double t) {
    return static_cast<std::size_t>(std::lower_bound(run.times.begin(), run.times.end(), t) -
                                    run.times.begin());
  };
  std::vector<double> area(n * m), dredged(n * m);
  std::vector<double> closure(n), storms(n);
  // In chunks of a hundredth (64 at least, to keep the threads busy), for
  // the progress; each history by itself.
  const std::size_t chunk = std::max<std::size_t>(64, n / 100);
  for (std::size_t first = 0; first < n; first += chunk) {
  const std::size_t count = std::min(chunk, n - first);
  ParallelFor(count, threads, [&](std::size_t i) {
    const std::size_t h = first + i;
    if (watch != nullptr && watch->stop.load(std::memory_order_relaxed)) return;
    StormStream stream(run, s, h);
    const History history = RunHistory(run, stream, false, tolerance);
    // The storms after closure are counted too.
    EvolutionEvent rest;
    while (stream.Next(rest)) {
    }
    for (std::size_t k = 0; k < m; ++k) {
      area[h * m + k] = history.points[k].area;
      dredged[h * m + k] = history.points[k].volumeDredged;
    }
    closure[h] = history.closureYear ? *history.closureYear : HUGE_VAL;
    storms[h] = static_cast<double>(stream.Drawn());
    if (watch != nullptr) watch->done.fetch_add(1, std::memory_order_relaxed);
  });
  if (watch != nullptr && watch->stop.load()) throw StormsStopped();
  if (progress) progress(first + count);
  }
  StormStudy out;
  if (plan.table) {
    out.tableNodes = plan.table->Nodes();
    out.tableError = plan.table->Error();
  }
  out.histories = s.histories;
  out.seed = s.seed;
  out.stormRate = s.stormRate;
  out.times = plan.times;
  std::vector<double> column(n);
  auto sortedColumn = [&](std::size_t k) {
    for (std::size_t h = 0; h < n; ++h) column[h] = area[h * m + k];
    std::sort(column.begin(), column.end());
  };
  for (double tk : plan.times) {
    const std::size_t k = indexOf(tk);
    std::size_t closed = 0;
    double sum = 0.0;
    for (std::size_t h = 0; h < n; ++h) {
      if (closure[h] <= tk) ++closed;
      sum += dredged[h * m + k];
    }
    sortedColumn(k);
    out.probabilityClosed.push_back(static_cast<double>(closed) / static_cast<double>(n));
    for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
      out.quantiles[q].push_back(Quantile(column, StormQuantileLevels[q]));
    out.expectedDredged.push_back(sum / static_cast<double>(n));
  }
  if (kept) {
    for (double tk : drawing) {
      sortedColumn(indexOf(tk));
      out.drawTimes.push_back(tk);
      for (std::size_t q = 0; q < StormQuantileLevels.size(); ++q)
        out.drawQuantiles[q].push_back(Quantile(column, StormQuantileLevels[q]));
    }
  }
  double total = 0.0;
  for (double c : storms) total += c;
  out.meanStorms = total / static_cast<double>(n);
  return out;
}

}  // namespace zef::study
