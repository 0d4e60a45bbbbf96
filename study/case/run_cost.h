// What a run costs, estimated from its inputs before it starts, and the caps
// above which it is refused.
//
// Some inputs that pass every range check still ask for work without bound:
// a nonlinear solve integrates every main period of its span and holds what
// it observes of them (the extrema of every component, 256 Fourier samples a
// period), so its memory and time grow with duration / period; it resolves
// every constituent, so its steps grow with period / (the shortest
// constituent's period); a record is held whole; the equilibrium search of a
// system solves the network at points^k grid points for each of the sets of
// k open inlets, 2^inlets sets in all. The caps below bound each of these so
// that one run stays within about a gigabyte and, at the measured rates,
// well under an hour. They are checked where the inputs are read (CheckCase,
// the sea-level reader, the system file, the search), so every front end
// (the tool, Python, the page) refuses the same inputs with the same words,
// naming the key.
//
// Counts are formed in double: a product of many factors overflows to
// infinity, never wraps, and infinity is above every cap.
//
// Plain C++17; no state.
#ifndef ZEFCALC_STUDY_RUN_COST_H
#define ZEFCALC_STUDY_RUN_COST_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "study/case/model_numbers.h"

namespace zef::study {

// The most main periods one nonlinear solve integrates outside the periodic
// state: the spin-up and the reported window of constituents that do not
// repeat (duration / period) or of a record (its span / period). 2000
// periods of the M2 tide (44712 s) are 1035 days, nearly three years.
constexpr double MaxMainPeriods = 2000.0;
static_assert(MaxMainPeriods * 44712.0 > 1000.0 * SecondsPerDay);

// The most samples a sea-level record holds: one a minute for 366 days
// (527,040), which a record of MaxSeaLevelBytes holds easily.
constexpr std::size_t MaxRecordSamples = std::size_t{366} * 24 * 60;
static_assert(MaxRecordSamples == 527040);

// The shortest constituent period, as a fraction of the main period: 1/100.
// The integration resolves every constituent, so its steps per main period
// grow as period / (the shortest period); the shortest constituents of tidal
// analysis, the shallow-water overtides M8 to M12, are 1/4 to 1/6 of M2's.
constexpr double MinConstituentPeriodFraction = 0.01;

// The most network solves of a system's equilibrium search's scan run
// unless asked for (--no-limit, no_limit=True). The search of six inlets at
// the default points makes about 2e5; a million is a few minutes of the
// search on a workstation's cores.
constexpr double MaxSearchSolves = 1e6;

// The most memory a search's scan holds even when its cap is lifted: 16 GiB,
// a workstation's memory. The scan keeps every grid point's rates (one
// double per inlet) and periodic state (one per basin and channel) for the
// search of its cells, so it holds about ScanPointBytes a point; the bound
// also keeps every count and index of the scan well inside a size_t.
constexpr double MaxSearchBytes = 16.0 * 1024 * 1024 * 1024;
static_assert(MaxSearchBytes == 17179869184.0);

// ScanPointBytes - the bytes a scan holds per grid point of a system of
// `inlets` inlets and a network of `networkSize` basins and channels: the
// rates and the state in doubles, and 40 bytes for the state's vector and
// its allocation.
constexpr double ScanPointBytes(std::size_t inlets, std::size_t networkSize) {
  return 8.0 * static_cast<double>(inlets + networkSize) + 40.0;
}

// The most basins and channels of a system, the size n of its network's
// state: the periodic state's shooting carries the n^2 sensitivities of the
// state beside it, so a solve's work grows as n^3 or so. 128 is 16,512
// equations (a chain of 40 basins, 79 of them, takes about a second a
// solve); systems of tidal inlets have a handful.
constexpr std::size_t MaxNetworkSize = 128;

// NetworkSizeProblem - why a system of `basins` basins and `channels`
// channels cannot be solved, or nullopt.
std::optional<std::string> NetworkSizeProblem(std::size_t basins, std::size_t channels);

// The most sweeps of an uncertainty study (samples, times inputs + 2 with
// Sobol indices) run unless asked for: 1e8 sweeps of the library's model
// are a few minutes on a workstation's cores (it does 10^9 samples in about
// 40 minutes); the nonlinear model's sweeps take far longer each, and the
// progress line says how long.
constexpr double MaxStudySweeps = 1e8;

// StudySweepsProblem - why `samples` samples of `sweepsPerSample` sweeps
// each are not run without `noLimit` (the option that allows them, as the
// front end spells it), or nullopt.
std::optional<std::string> StudySweepsProblem(double samples, double sweepsPerSample,
                                              const std::string& noLimit);

// SpanProblem - why a nonlinear solve of `periods` main periods (spin-up
// and window) of `period` seconds cannot be run, or nullopt.
std::optional<std::string> SpanProblem(double periods, double period);

// ConstituentPeriodProblem - why a constituent of this period cannot go
// with this main period, or nullopt; in words for the constituent's
// period field.
std::optional<std::string> ConstituentPeriodProblem(double constituentPeriod, double mainPeriod);

// RecordSamplesProblem - the message for a record with more than
// MaxRecordSamples samples (said when the next one is read).
std::string RecordSamplesProblem();

// ScanSolves - the network solves of the scan of `inlets` inlets with
// pointsFor(k) points per open inlet when k are open: the sum over k of
// C(inlets, k) pointsFor(k)^k (every set admissible: an upper bound),
// infinity when it passes the range of a double.
double ScanSolves(std::size_t inlets, const std::function<double(std::size_t k)>& pointsFor);

// How the search's cap is applied. Unless `lifted`, a scan of more than
// MaxSearchSolves is refused, its message offering the option spelled
// `liftName` when lifting the cap would let it run; lifted, only a scan
// that would hold more than MaxSearchBytes (at `bytesPerPoint` a grid
// point, ScanPointBytes; taken as at least 8) is.
struct SearchLimit {
  bool lifted = false;
  std::string liftName = "--no-limit";
  double bytesPerPoint = 0.0;
};

// SearchCostProblem - why the scan above cannot be run, or nullopt: its
// cost, the cap, and the largest `points` (from `leastPoints` up) that would
// pass, or that even `leastPoints` would not. `pointsGiven` is the points
// asked for (0 for pointsFor's defaults); `pointsName` how the front end
// spells the option ("--points", "points =").
std::optional<std::string> SearchCostProblem(
    std::size_t inlets, std::size_t pointsGiven,
    const std::function<double(std::size_t k)>& pointsFor, std::size_t leastPoints,
    const std::string& pointsName, const SearchLimit& limit = {});

}  // namespace zef::study

#endif
