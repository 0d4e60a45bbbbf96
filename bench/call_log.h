// The C library calls of an entry point's evaluation, with their arguments,
// so that their cost alone can be timed: the floor that no implementation
// making those calls can go below. The calls are those the model's own
// routines make, recorded by instantiating them with a set of the C
// library's functions that logs each call (model/libm.h).
#ifndef ZEFCALC_BENCH_CALL_LOG_H
#define ZEFCALC_BENCH_CALL_LOG_H

#include <cstddef>
#include <vector>

#include "cases.h"
#include "model/sweep.h"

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

// The calls of ZefCalib on a case (size = area): the section's response and
// series (model/section.h) and the equilibrium velocity.
CallLog LogSection(const zeftest::CaseInputs& in);

// The calls of ZefCalc's sweep on a case (size = areaScale) in either peak
// mode: Full, every step forming its whole velocity series (the
// straightforward evaluation, whose calls make the floor), or Fast, the
// entry point's own.
CallLog LogSweep(const zeftest::CaseInputs& in, zef::PeakMode mode);

// Makes every logged call once; nothing else.
void RunFloor(const CallLog& log);

}  // namespace zefbench

#endif
