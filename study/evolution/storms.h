// Random storms: Monte Carlo over histories of an inlet's area (history.h),
// each with storms arriving as a Poisson process of `stormRate` per year,
// each depositing a volume drawn from `stormVolume` (a distribution of the
// uncertainty study, distributions.h; a draw below 0 deposits nothing).
//
// Draws: history h's k-th storm comes after an exponential wait
// -ln(U) / stormRate with U = OpenUniform(CounterDraw(seed, h, 2k)) and
// deposits Quantile(OpenUniform(CounterDraw(seed, h, 2k + 1))) (sampling.h):
// every history is a function of (seed, h) alone, so the figures are the
// same bits for any number of threads. With a storm rate of 0 every history
// is the deterministic one.
//
// Figures by reported year: the share of histories closed by then, the
// quantiles q05, q25, q50, q75, q95 of the area (closed histories counted
// as area 0; linear interpolation between order statistics, Hyndman and
// Fan's type 7), and the expected volume dredged up to then (the mean over
// the histories). Their sampling error is that of N histories: the
// probability p to about sqrt(p (1 - p) / N).
#ifndef ZEFCALC_STUDY_EVOLUTION_STORMS_H
#define ZEFCALC_STUDY_EVOLUTION_STORMS_H

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "study/evolution/evolution_case.h"
#include "study/evolution/history.h"

namespace zef::study {

constexpr std::array<double, 5> StormQuantileLevels = {0.05, 0.25, 0.5, 0.75, 0.95};
// "q05" ... "q95".
const char* StormQuantileName(std::size_t k);

// The largest number of stored areas, histories times reported years.
constexpr double MaxStoredAreas = 5e7;

struct StormStudy {
  std::uint64_t histories = 0;
  std::uint64_t seed = 0;
  double stormRate = 0.0;
  std::vector<double> times;
  std::vector<double> probabilityClosed;
  std::array<std::vector<double>, StormQuantileLevels.size()> quantiles;
  std::vector<double> expectedDredged;
  double meanStorms = 0.0;  // storms per history, over the horizon
  // The quantiles of the area at the drawing times asked for (a fan chart
  // that shows the plan's events as jumps), empty when not asked for.
  std::vector<double> drawTimes;
  std::array<std::vector<double>, StormQuantileLevels.size()> drawQuantiles;
  // The law's table the histories used (TabulateForStorms), or none.
  std::size_t tableNodes = 0;
  double tableError = 0.0;  // its largest error in the rate [L^2/year]
};

// The storms of one history, drawn one at a time as the history reaches
// them: a history keeps none but the next, whatever their number.
class StormStream final : public EventStream {
 public:
  StormStream(const EvolutionPlan& plan, const EvolutionSettings& s, std::uint64_t h);
  bool Next(EvolutionEvent& e) override;
  std::uint64_t Drawn() const { return drawn_; }  // storms given so far

 private:
  double years_, rate_;
  const Distribution* volume_;
  std::uint64_t seed_, h_, k_ = 0, drawn_ = 0;
  double t_ = 0.0;
  bool done_;
};

// TabulateForStorms - the plan's law tabulated for its Monte Carlo
// (law_table.h) where that pays and holds: a law without trends, histories
// that would evaluate it more than ten times as often as the table does
// (`evaluations`, the deterministic history's count, times the histories),
// and a table accurate to TableTolerance. Returns the table (also set in
// plan.table) or null where the law is kept.
std::shared_ptr<const LawTable> TabulateForStorms(EvolutionPlan& plan, const EvolutionSettings& s,
                                                  std::size_t evaluations);

// StormsOf - the storms of history `h` up to the horizon.
std::vector<EvolutionEvent> StormsOf(const EvolutionPlan& plan, const EvolutionSettings& s,
                                     std::uint64_t h);

// StormWatch - what another thread may see of a running study and ask of
// it: the histories done so far, and a request to stop, after which the
// histories under way finish, no other starts and RunStorms throws
// StormsStopped. (A front end shows progress and honours Ctrl-C by it.)
struct StormWatch {
  std::atomic<std::uint64_t> done{0};
  std::atomic<bool> stop{false};
};

class StormsStopped : public std::runtime_error {
 public:
  StormsStopped() : std::runtime_error("the storm histories were stopped") {}
};

// RunStorms - the study over s.histories histories on `threads` threads (0:
// every core). Its memory is that of the stored areas, whatever the number
// of storms (CheckEvolution bounds their expected number per history,
// MaxExpectedStorms). Throws std::invalid_argument when the histories and
// the reported years would store more than MaxStoredAreas areas, or when a
// history does (RunHistory); StormsStopped when `watch` asked it to stop.
// `drawing`: the times of drawTimes (DrawingTimes), kept as far as the
// areas they add leave the total within MaxStoredAreas (else none).
// `progress`, when given, is called on the calling thread with the number
// of histories done, after each hundredth of them (64 at least).
StormStudy RunStorms(const EvolutionPlan& plan, const EvolutionSettings& s, unsigned threads,
                     double tolerance = DefaultTolerance,
                     const std::vector<double>& drawing = {},
                     const std::function<void(std::uint64_t)>& progress = {},
                     StormWatch* watch = nullptr);

// ClosureStandardError - the standard error of probabilityClosed[k] from
// its N histories, sqrt(p (1 - p) / N).
double ClosureStandardError(const StormStudy& s, std::size_t k);

// Quantile - type 7 of sorted values (not empty).
double Quantile(const std::vector<double>& sorted, double level);

}  // namespace zef::study

#endif
