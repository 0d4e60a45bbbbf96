#include "study/case/run_cost.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "study/case/number_format.h"

namespace zef::study {

namespace {

// A cost is an estimate: four digits say it.
std::string Count(double v) {
  return std::isfinite(v) ? FormatForReading(v) : "more than " + FormatForReading(DBL_MAX);
}

}  // namespace

std::optional<std::string> SpanProblem(double periods, double period) {
  if (periods <= MaxMainPeriods) return std::nullopt;
  return "would integrate " + Count(periods) + " main periods of " + FormatShortest(period) +
         " s; a solve integrates at most " + FormatShortest(MaxMainPeriods) + " (" +
         FormatShortest(MaxMainPeriods * period) + " s), as its memory and time grow with "
         "every period";
}

std::optional<std::string> ConstituentPeriodProblem(double constituentPeriod, double mainPeriod) {
  const double least = MinConstituentPeriodFraction * mainPeriod;
  if (!(constituentPeriod < least)) return std::nullopt;
  return "must be at least " + FormatShortest(MinConstituentPeriodFraction) +
         " x period = " + FormatShortest(least) + " s, got " + FormatShortest(constituentPeriod) +
         " (the integration resolves every constituent, so its steps grow as period over the "
         "shortest constituent's period)";
}

std::optional<std::string> NetworkSizeProblem(std::size_t basins, std::size_t channels) {
  if (basins + channels <= MaxNetworkSize) return std::nullopt;
  return "the system has " + Counted(basins, "basin", "basins") + " and " +
         Counted(channels, "channel", "channels") + ", " + std::to_string(basins + channels) + " in all; at most " +
         std::to_string(MaxNetworkSize) +
         " are solved (a solve carries the square of their number in equations)";
}

std::optional<std::string> StudySweepsProblem(double samples, double sweepsPerSample,
                                              const std::string& noLimit) {
  const double sweeps = samples * sweepsPerSample;
  if (sweeps <= MaxStudySweeps) return std::nullopt;
  return Count(samples) + " samples would make " + Count(sweeps) + " sweeps; at most " +
         Count(MaxStudySweeps) + " are run unless asked for with " + noLimit +
         " (the sample estimates settle as 1/sqrt(samples): 10^6 samples hold them to about 0.1%)";
}

std::string RecordSamplesProblem() {
  return "holds more than " + std::to_string(MaxRecordSamples) +
         " samples (one a minute for 366 days); give a shorter or coarser record";
}

double ScanSolves(std::size_t inlets, const std::function<double(std::size_t k)>& pointsFor) {
  // C(inlets, k) by its recurrence, in double.
  double choose = 1.0;
  double total = 1.0;  // every inlet closed: one solve
  for (std::size_t k = 1; k <= inlets; ++k) {
    choose = choose * static_cast<double>(inlets - k + 1) / static_cast<double>(k);
    total += choose * std::pow(pointsFor(k), static_cast<double>(k));
    if (!std::isfinite(total)) return HUGE_VAL;
  }
  return total;
}

std::optional<std::string> SearchCostProblem(
    std::size_t inlets, std::size_t pointsGiven,
    const std::function<double(std::size_t k)>& pointsFor, std::size_t leastPoints,
    const std::string& pointsName, const SearchLimit& limit) {
  // Lifted, the solves a search may make are those whose grid fits
  // MaxSearchBytes (a scan holds about one grid point a solve).
  const double perPoint = std::max(limit.bytesPerPoint, 8.0);
  const double memoryCap = MaxSearchBytes / perPoint;
  const double cap = limit.lifted ? memoryCap : MaxSearchSolves;
  const double cost = ScanSolves(inlets, pointsFor);
  if (cost <= cap) return std::nullopt;
  const std::string bytes = "about " + Count(cost * perPoint / 1e9) + " GB";
  std::string what = "the equilibrium search of " + std::to_string(inlets) + " inlets would make " +
                     Count(cost) + " network solves (2^" + std::to_string(inlets) +
                     " sets of open inlets, points^k grid points for k open";
  what += pointsGiven > 0 ? ", " + pointsName + " " + std::to_string(pointsGiven) + ")"
                          : ", the default points)";
  if (limit.lifted)
    what += " and hold " + bytes + " of its grid; even with " + limit.liftName +
            " a search holds at most " + Count(MaxSearchBytes / 1e9) + " GB, " + Count(cap) +
            " solves of this system";
  else
    what += "; the cap is " + Count(MaxSearchSolves);
  // What lifting the cap would allow, when it would.
  const std::string lift = !limit.lifted && cost <= memoryCap
                               ? "; or give " + limit.liftName + " to run it (its grid " + bytes + ")"
                               : "";
  // The most points a side that passes, from the current ones down.
  const std::size_t from = pointsGiven > 0 ? pointsGiven : 48;
  for (std::size_t n = from; n-- > leastPoints;) {
    const double c = ScanSolves(inlets, [n](std::size_t) { return static_cast<double>(n); });
    if (c <= cap)
      return what + "; " + pointsName + " " + std::to_string(n) + " would make " + Count(c) + lift;
  }
  if (pointsGiven == leastPoints) return what + ": search a system of fewer inlets" + lift;
  const double least = ScanSolves(inlets, [leastPoints](std::size_t) {
    return static_cast<double>(leastPoints);
  });
  return what + "; even " + pointsName + " " + std::to_string(leastPoints) + " would make " + Count(least) +
         ": search a system of fewer inlets" + lift;
}

}  // namespace zef::study
