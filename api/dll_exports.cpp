// The exports of ZefCalc.dll: the two entry points, each run in the
// floating-point environment the library's results are defined in.
//
// A host thread may come with any x87 and SSE control settings: MSVC-built
// programs run the x87 unit at 53-bit precision, MinGW programs at 64-bit,
// Delphi unmasks the invalid, zero-divide and overflow exceptions, others
// set flush-to-zero. The x87 precision changes what the runtime's sin, cos,
// pow and atan return, and an unmasked exception would trap where the
// library's arithmetic is meant to produce infinities and NaN. So each call
// runs with round-to-nearest, every exception masked, 64-bit x87 precision
// and no flush-to-zero, and gives the caller back its own environment (its
// control settings and its exception flags as they were) on return.
#include <xmmintrin.h>

#include "zefcalc.h"

#if !defined(__i386__)
#error "ZefCalc.dll is a 32-bit x86 library"
#endif

namespace {

constexpr unsigned short X87Control = 0x037F;  // nearest, 64-bit, all masked
constexpr unsigned int SseControl = 0x1F80;    // nearest, all masked, no FTZ/DAZ

// The caller's environment, kept for the length of one call. (Plain calls
// rather than a destructor: no unwinding code for a call that cannot throw.)
struct CallerEnvironment {
  unsigned char x87[28];  // control, status and tag words, last operation
  unsigned int mxcsr;
};

inline void EnterLibraryEnvironment(CallerEnvironment* caller) {
  caller->mxcsr = _mm_getcsr();
  __asm__ __volatile__("fnstenv %0" : "=m"(caller->x87) : : "memory");
  __asm__ __volatile__("fldcw %0" : : "m"(X87Control) : "memory");
  _mm_setcsr(SseControl);
}

inline void RestoreCallerEnvironment(const CallerEnvironment* caller) {
  _mm_setcsr(caller->mxcsr);
  __asm__ __volatile__("fldenv %0" : : "m"(caller->x87) : "memory");
}

}  // namespace

// Published as ZefCalc and _ZefCalc@100 (see ZefCalc.def).
extern "C" void ZEFCALC_CALL ZefCalcDllEntry(
    double* tideAmp, double* tideAmp2, double* areaScale, double* bayArea,
    double* lossEntry, double* lossExit, double* channelLength,
    double* manningN, double* hydRadius, double* period, int32_t* unitSystem,
    int32_t* relationSet, double* sweepArea, double* peakVel,
    double* equilVel, double* seaTide, double* bayTide, double* timeAxis,
    double* perimeter, double* ampRatio, double* velocity, double* crossVel,
    double* crossArea, double* prismCoef, double* prismExp) {
  CallerEnvironment caller;
  EnterLibraryEnvironment(&caller);
  ZefCalc(tideAmp, tideAmp2, areaScale, bayArea, lossEntry, lossExit,
          channelLength, manningN, hydRadius, period, unitSystem, relationSet,
          sweepArea, peakVel, equilVel, seaTide, bayTide, timeAxis, perimeter,
          ampRatio, velocity, crossVel, crossArea, prismCoef, prismExp);
  RestoreCallerEnvironment(&caller);
}

// Published as ZefCalib and _ZefCalib@88 (see ZefCalc.def).
extern "C" void ZEFCALC_CALL ZefCalibDllEntry(
    double* tideAmp, double* tideAmp2, double* area, double* bayArea,
    double* lossEntry, double* lossExit, double* channelLength,
    double* manningN, double* hydRadius, double* period, int32_t* unitSystem,
    int32_t* relationSet, double* seaTide, double* bayTide, double* timeAxis,
    double* perimeter, double* ampRatio, double* velocity, double* equilVel,
    double* areaOut, double* prismCoef, double* prismExp) {
  CallerEnvironment caller;
  EnterLibraryEnvironment(&caller);
  ZefCalib(tideAmp, tideAmp2, area, bayArea, lossEntry, lossExit,
           channelLength, manningN, hydRadius, period, unitSystem,
           relationSet, seaTide, bayTide, timeAxis, perimeter, ampRatio,
           velocity, equilVel, areaOut, prismCoef, prismExp);
  RestoreCallerEnvironment(&caller);
}
