// Calls both entry points of the installed library from C++ on the typical SI
// inlet and checks the results and the version macros. Exit status 0 on success.
#include <cstdio>
#include <cstring>
#include <vector>

#include <zefcalc.h>

namespace {

int failures = 0;

// The typical inlet's results, held in double objects so that a compiler
// evaluating in extended precision (x87) compares them at double precision.
const double wantCrossArea = 269.96729088511967;
const double wantCrossVel = 1.0792223801512422;
const double wantAmpRatio = 0.97697591891114532;
const double wantHydRadius = 5.3993458177023932;

// A mismatch is reported and counted without stopping, so one run lists every failed check; main
// turns the count into the exit status.
void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "consumer-cmake: %s\n", what);
    ++failures;
  }
}

// Both entry points are passed addresses of these same members, so the sweep and the single
// section run on identical inputs.
struct Inlet {
  double tideAmp = 0.5, tideAmp2 = 0.05, bayArea = 5e6, lossEntry = 0.1;
  double lossExit = 1.0, channelLength = 500, manningN = 0.03, period = 44712;
  double perimeter = 50, prismCoef = 0, prismExp = 1;
  int32_t unitSystem = 1, relationSet = 0;
};

}  // namespace

int main() {
  Check(std::strcmp(ZEFCALC_VERSION_STRING, EXPECTED_VERSION) == 0,
        "ZEFCALC_VERSION_STRING differs from the package version");
  char joined[32];
  // A result cut to fit the buffer would fail the comparison below rather than overrun it.
  std::snprintf(joined, sizeof joined, "%d.%d.%d", ZEFCALC_VERSION_MAJOR,
                ZEFCALC_VERSION_MINOR, ZEFCALC_VERSION_PATCH);
  Check(std::strcmp(joined, ZEFCALC_VERSION_STRING) == 0,
        "ZEFCALC_VERSION_MAJOR/MINOR/PATCH disagree with the string");

  Inlet in;
  const int n = ZEFCALC_SERIES_LENGTH, m = ZEFCALC_MAX_SWEEP_STEPS;
  // The -1.0 fill marks entries the sweep has not written; the step count below relies on it.
  std::vector<double> sweepArea(m, -1.0), peakVel(m), equilVel(m);
  std::vector<double> seaTide(n), bayTide(n), timeAxis(n), velocity(n);
  double areaScale = 100, hydRadius = 0, ampRatio = 0, crossVel = 0, crossArea = 0;

  // Arguments are matched by position and nearly all are addresses of doubles, so two swapped ones
  // would still compile.
  ZefCalc(&in.tideAmp, &in.tideAmp2, &areaScale, &in.bayArea, &in.lossEntry,
          &in.lossExit, &in.channelLength, &in.manningN, &hydRadius, &in.period,
          &in.unitSystem, &in.relationSet, sweepArea.data(), peakVel.data(),
          equilVel.data(), seaTide.data(), bayTide.data(), timeAxis.data(),
          &in.perimeter, &ampRatio, velocity.data(), &crossVel, &crossArea,
          &in.prismCoef, &in.prismExp);
  // Testing the bound first keeps the scan inside the array when every step is used. Here entries
  // 0 to 86 are filled and entry 87 still holds -1.0, giving 87.
  int steps = 0;
  while (steps < m && sweepArea[static_cast<size_t>(steps)] != -1.0) ++steps;
  Check(steps == 87, "ZefCalc: number of sweep steps");
  Check(crossArea == wantCrossArea, "ZefCalc: crossArea");
  Check(crossVel == wantCrossVel, "ZefCalc: crossVel");
  Check(ampRatio == wantAmpRatio, "ZefCalc: ampRatio");
  Check(hydRadius == wantHydRadius, "ZefCalc: hydRadius");

  // The single section at the crossing area gives the same inlet.
  std::vector<double> sea1(n), bay1(n), time1(n), vel1(n);
  // A separate copy goes in, so crossArea stays untouched as the reference for areaOut.
  double area = crossArea, hydRadius1 = 0, ampRatio1 = 0, equil1 = 0, areaOut = 0;
  ZefCalib(&in.tideAmp, &in.tideAmp2, &area, &in.bayArea, &in.lossEntry,
           &in.lossExit, &in.channelLength, &in.manningN, &hydRadius1,
           &in.period, &in.unitSystem, &in.relationSet, sea1.data(), bay1.data(),
           time1.data(), &in.perimeter, &ampRatio1, vel1.data(), &equil1,
           &areaOut, &in.prismCoef, &in.prismExp);
  // The radius is area over perimeter: 269.967 / 50 = 5.3993, exactly as the sweep reported at its
  // crossing.
  Check(areaOut == crossArea && hydRadius1 == hydRadius, "ZefCalib: area echo");
  Check(ampRatio1 == ampRatio, "ZefCalib: ampRatio at the crossing area");
  // Vector equality compares all elements exactly, so a single differing sample fails the check.
  Check(vel1 == velocity && sea1 == seaTide && bay1 == bayTide,
        "ZefCalib: series at the crossing area");
  // Samples are half an hour apart: 48 * 0.5 = 24 and 96 * 0.5 = 48.
  Check(time1[0] == 0.0 && time1[48] == 24.0 && time1[96] == 48.0,
        "ZefCalib: time axis in hours");

  if (failures == 0)
    std::printf("consumer-cmake: ZefCalc %s, crossArea %.6f, crossVel %.6f: ok\n",
                ZEFCALC_VERSION_STRING, crossArea, crossVel);
  return failures == 0 ? 0 : 1;
}
