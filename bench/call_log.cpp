#include "call_log.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/crossing.h"
#include "model/inlet.h"
#include "model/series.h"
#include "model/tide_response.h"
#include "model/time_axis.h"

namespace zefbench {

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The log must hold the very arguments of the library's calls: every value
// derived from them is checked against the model.
void Expect(bool same, const char* what) {
  if (!same) {
    std::fprintf(stderr, "call log: %s differs from the model\n", what);
    std::abort();
  }
}

// The response as ComputeResponse forms it, logging the arguments of its
// pow, sqrt and atan calls.
zef::TideResponse LogResponse(CallLog& log, const zef::InletCase& inlet,
                              double A, double R, double frictionConst) {
  const double a0 = inlet.tideAmp, a1 = inlet.tideAmp2;
  const double L = inlet.channelLength, Ab = inlet.bayArea, g = inlet.g;
  const double n = inlet.manningN;
  log.powBase.push_back(R);
  log.powExp.push_back(zef::OneThird);
  const double f = (frictionConst * g * n * n) / std::pow(R, zef::OneThird);
  const double K = (inlet.lossEntry + inlet.lossExit) + (f * L) / (R * 4.0);
  const double natural = (g * A) / (L * Ab);
  log.sqrtArgs.push_back(natural);
  const double x = inlet.omega / std::sqrt(natural);
  const double beta = x * x;
  const double theta =
      ((beta * 16.0) * ((K * a0 * Ab) / ((A * 2.0) * L))) / zef::ThreePi;
  const double D = (1.0 - beta) * (1.0 - beta);
  const double inner = D * D + theta * theta;
  log.sqrtArgs.push_back(inner);
  const double outer = (std::sqrt(inner) - D) / ((theta * theta) * 0.5);
  log.sqrtArgs.push_back(outer);
  const double r = std::sqrt(outer);
  const double q = a1 / a0;
  const double oneMinus4Beta = 1.0 - 4.0 * beta;
  const double second = ((theta * r) * (theta * r) * 64.0) / 25.0 +
                        oneMinus4Beta * oneMinus4Beta;
  log.sqrtArgs.push_back(second);
  const double r2 = q / std::sqrt(second);
  const double lag1Arg = ((r * 5.0 - r2 * 2.0) * theta) / ((1.0 - beta) * 10.0);
  const double lag2Arg = ((theta * 8.0) * r) / (oneMinus4Beta * 5.0);
  log.atanArgs.push_back(lag1Arg);
  log.atanArgs.push_back(lag2Arg);

  const zef::TideResponse resp = zef::ComputeResponse(
      inlet.tideAmp, inlet.tideAmp2, A, inlet.bayArea, inlet.lossEntry,
      inlet.lossExit, inlet.channelLength, inlet.manningN, R, inlet.omega,
      inlet.g, frictionConst);
  Expect(SameBits(resp.ampRatio, r) && SameBits(resp.ampRatio2, r2) &&
             SameBits(resp.lag1, std::atan(lag1Arg)) &&
             SameBits(resp.lag2, std::atan(lag2Arg) - zef::Lag2Offset),
         "the response");
  return resp;
}

void LogVelocity(CallLog& log, const zef::InletCase& inlet, const double* days,
                 const zef::TideResponse& resp) {
  const double twoOmegaDays = 2.0 * inlet.omegaDays;
  for (int j = 0; j < zef::SeriesLength; ++j) {
    log.cosArgs.push_back(inlet.omegaDays * days[j] - resp.lag1);
    log.cosArgs.push_back(twoOmegaDays * days[j] - resp.lag2);
  }
}

void LogSeaAndBay(CallLog& log, const zef::InletCase& inlet, const double* days,
                  const zef::TideResponse& resp) {
  const double twoOmegaDays = 2.0 * inlet.omegaDays;
  for (int j = 0; j < zef::SeriesLength; ++j) {
    log.sinArgs.push_back(inlet.omegaDays * days[j]);
    log.sinArgs.push_back(twoOmegaDays * days[j]);
  }
  for (int j = 0; j < zef::SeriesLength; ++j) {
    log.sinArgs.push_back(inlet.omegaDays * days[j] - resp.lag1);
    log.sinArgs.push_back(twoOmegaDays * days[j] - resp.lag2);
  }
}

double LogEquilibrium(CallLog& log, const CaseInputs& in, double A) {
  double quotient, invExponent;
  if (in.relationSet >= 0 && in.relationSet < zef::BuiltInRelationCount) {
    const zef::PrismRelation& rel = zef::BuiltInRelations[in.relationSet];
    quotient = A / (in.unitSystem == 1 ? rel.coefSI : rel.coefEnglish);
    invExponent = rel.invExponent;
  } else {
    quotient = A / in.prismCoef;
    invExponent = 1.0 / in.prismExp;
  }
  log.powBase.push_back(quotient);
  log.powExp.push_back(invExponent);
  const double ve = zef::EquilibriumVelocity(A, in.period, in.unitSystem,
                                             in.relationSet, in.prismCoef,
                                             in.prismExp);
  Expect(SameBits(ve, (std::pow(quotient, invExponent) * zef::PiF) /
                          (A * in.period)),
         "the equilibrium velocity");
  return ve;
}

zef::InletCase InletOf(const CaseInputs& in) {
  return zef::MakeInletCase(in.tideAmp, in.tideAmp2, in.bayArea, in.lossEntry,
                            in.lossExit, in.channelLength, in.manningN,
                            in.perimeter, in.period,
                            zef::UnitConstants(in.unitSystem).g);
}

}  // namespace

CallLog LogSection(const CaseInputs& in) {
  CallLog log;
  const zef::InletCase inlet = InletOf(in);
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  const double R = in.area / in.perimeter;
  const zef::TideResponse resp =
      LogResponse(log, inlet, in.area, R, zef::SectionFrictionConst);
  LogVelocity(log, inlet, days, resp);
  LogEquilibrium(log, in, in.area);
  LogSeaAndBay(log, inlet, days, resp);
  return log;
}

CallLog LogSweep(const CaseInputs& in) {
  CallLog log;
  const zef::UnitValues units = zef::UnitConstants(in.unitSystem);
  const zef::InletCase inlet = InletOf(in);
  double days[zef::SeriesLength];
  zef::FillTimeDays(days);
  double sweepArea[zef::MaxSweepSteps], peakVel[zef::MaxSweepSteps],
      equilVel[zef::MaxSweepSteps];
  double factor = zef::SweepStart;
  std::int32_t steps = 0;
  while (!(factor > zef::SweepLimit) && steps < zef::MaxSweepSteps) {
    const double A = factor * in.areaScale;
    const double R = A / in.perimeter;
    const zef::TideResponse resp = LogResponse(log, inlet, A, R, units.frictionConst);
    LogVelocity(log, inlet, days, resp);
    double R2, r, velocity[zef::SeriesLength];
    const double v = zef::SweepPeakAt(inlet, A, units.frictionConst, days, &R2,
                                      &r, velocity);
    sweepArea[steps] = A;
    peakVel[steps] = v;
    equilVel[steps] = LogEquilibrium(log, in, A);
    factor = factor + zef::SweepStep;
    steps = steps + 1;
    if (v < units.stopVelocity && steps >= 2 &&
        peakVel[steps - 1] - peakVel[steps - 2] <= 0.0) {
      break;
    }
  }
  log.sweepSteps = steps;
  double crossArea, crossVel;
  if ((zef::FindCrossing(sweepArea, peakVel, equilVel, &crossArea, &crossVel,
                         &steps) & 1) != 0) {
    const double R = crossArea / in.perimeter;
    const zef::TideResponse resp =
        LogResponse(log, inlet, crossArea, R, zef::SectionFrictionConst);
    LogVelocity(log, inlet, days, resp);
    LogSeaAndBay(log, inlet, days, resp);
  }
  return log;
}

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
