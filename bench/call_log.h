// The C library calls of the straightforward evaluation of each entry point,
// with their arguments, so that their cost alone can be timed: the floor
// that no implementation making those calls can go below.
#ifndef ZEFCALC_BENCH_CALL_LOG_H
#define ZEFCALC_BENCH_CALL_LOG_H

#include <cstdint>
#include <vector>

namespace zefbench {

struct CallLog {
  std::vector<double> cosArgs;
  std::vector<double> sinArgs;
  std::vector<double> sqrtArgs;
  std::vector<double> atanArgs;
  std::vector<double> powBase;
  std::vector<double> powExp;
  int sweepSteps = 0;  // ZefCalc only

  std::size_t Calls() const {
    return cosArgs.size() + sinArgs.size() + sqrtArgs.size() + atanArgs.size() +
           powBase.size();
  }
};

// Inputs of one ZefCalc call (areaScale) or ZefCalib call (area).
struct CaseInputs {
  double tideAmp = 0.5, tideAmp2 = 0.05, areaScale = 100, area = 300,
         bayArea = 5e6, lossEntry = 0.1, lossExit = 1.0, channelLength = 500,
         manningN = 0.03, period = 44712, perimeter = 50, prismCoef = 1e-4,
         prismExp = 0.9;
  std::int32_t unitSystem = 1, relationSet = 0;
};

// The calls ZefCalib makes: the response (pow, four sqrt, two atan), 194 cos
// for the velocity, one pow for the equilibrium velocity, 388 sin for the
// sea and bay curves.
CallLog LogSection(const CaseInputs& in);

// The calls ZefCalc makes when every step forms its whole velocity series:
// per step the response, 194 cos and the equilibrium pow; then, at a
// crossing, the response, 194 cos and 388 sin.
CallLog LogSweep(const CaseInputs& in);

// Makes every logged call once; nothing else.
void RunFloor(const CallLog& log);

}  // namespace zefbench

#endif
