/*
 * Runs the model's templates with math functions that store their arguments before calling the C
 * library, then replays those arguments so that the calls can be timed without the model around
 * them. LogSection and LogSweep aim a thread-local pointer at a local log for the length of one
 * evaluation. RunFloor needs only the finished log.
 */
#include "call_log.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/section.h"
#include "model/time_axis.h"

namespace zefbench {

namespace {

// The C library's functions, each call appended to the log being written.
// One log at a time, on the thread that writes it.
struct RecordingLibm {
  static thread_local CallLog* log;
  static double Sqrt(double x) {
    log->sqrtArgs.push_back(x);
    return std::sqrt(x);
  }
  static double Atan(double x) {
    log->atanArgs.push_back(x);
    return std::atan(x);
  }
  // Base and exponent are pushed together, so the two vectors stay the same length and index i in
  // both belongs to one call.
  static double Pow(double x, double y) {
    log->powBase.push_back(x);
    log->powExp.push_back(y);
    return std::pow(x, y);
  }
  static double Sin(double x) {
    log->sinArgs.push_back(x);
    return std::sin(x);
  }
  static double Cos(double x) {
    log->cosArgs.push_back(x);
    return std::cos(x);
  }
};
thread_local CallLog* RecordingLibm::log = nullptr;

class Recording {
 public:
  explicit Recording(CallLog* log) { RecordingLibm::log = log; }
  // A copy's destructor would clear the shared pointer while the first object was still recording.
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  // Set to null, not back to an earlier log, so recordings cannot be nested on a thread.
  ~Recording() { RecordingLibm::log = nullptr; }
};

}  // namespace

CallLog LogSection(const zeftest::CaseInputs& in) {
  CallLog log;
  // Declared after log, so it is destroyed first and the pointer does not outlive the log it
  // points to.
  const Recording recording(&log);
  const zef::InletCase inlet = in.Case();
  double days[zef::SeriesLength];
  double velocity[zef::SeriesLength] = {};
  double seaTide[zef::SeriesLength] = {};
  double bayTide[zef::SeriesLength] = {};
  zef::FillTimeDays(days);
  zef::EvaluateSection<RecordingLibm>(inlet, in.size, days, {velocity, seaTide, bayTide});
  // Only the logged calls matter here; DoNotOptimize takes the otherwise unused result.
  benchmark::DoNotOptimize(
      zef::EquilibriumVelocity<RecordingLibm>(in.size, inlet.period, inlet.relation));
  return log;
}

CallLog LogSweep(const zeftest::CaseInputs& in, zef::PeakMode mode) {
  CallLog log;
  const Recording recording(&log);
  double days[zef::SeriesLength];
  double velocity[zef::SeriesLength] = {};
  double seaTide[zef::SeriesLength] = {};
  double bayTide[zef::SeriesLength] = {};
  double area[zef::MaxSweepSteps] = {};
  double peakVel[zef::MaxSweepSteps] = {};
  double equilVel[zef::MaxSweepSteps] = {};
  zef::FillTimeDays(days);
  log.sweepSteps = zef::Sweep<RecordingLibm>(in.Case(), in.size, days, mode,
                                             {area, peakVel, equilVel},
                                             {velocity, seaTide, bayTide})
                       .steps;
  return log;
}

// Replays the calls grouped by function, not in the order the model made them.
void RunFloor(const CallLog& log) {
  for (double x : log.cosArgs) benchmark::DoNotOptimize(std::cos(x));
  for (double x : log.sinArgs) benchmark::DoNotOptimize(std::sin(x));
  for (double x : log.sqrtArgs) benchmark::DoNotOptimize(std::sqrt(x));
  for (double x : log.atanArgs) benchmark::DoNotOptimize(std::atan(x));
  const std::size_t n = log.powBase.size();
  for (std::size_t i = 0; i < n; ++i) {
    benchmark::DoNotOptimize(std::pow(log.powBase[i], log.powExp[i]));
  }
}

}  // namespace zefbench
