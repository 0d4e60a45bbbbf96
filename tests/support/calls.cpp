/*
 * Spreads the fields of a case and an output record over the entry points' long pointer lists, in
 * which output pointers sit among the inputs.
 */
#include "calls.h"

namespace zeftest {

void CallSection(CaseInputs& in, SectionCells& out, SectionEntry entry) {
  // The order is purely positional: nearly every pointer is a double*, so two swapped ones would
  // still compile and a result would land in the wrong cell.
  entry(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
        &in.lossExit, &in.channelLength, &in.manningN, &out.hydRadius,
        &in.period, &in.unitSystem, &in.relationSet, out.seaTide, out.bayTide,
        out.timeAxis, &in.perimeter, &out.ampRatio, out.velocity,
        &out.equilVel, &out.areaOut, &in.prismCoef, &in.prismExp);
}

void CallSweep(CaseInputs& in, SweepCells& out, SweepEntry entry) {
  entry(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
        &in.lossExit, &in.channelLength, &in.manningN, &out.hydRadius,
        &in.period, &in.unitSystem, &in.relationSet, out.sweepArea,
        out.peakVel, out.equilVel, out.seaTide, out.bayTide, out.timeAxis,
        &in.perimeter, &out.ampRatio, out.velocity, &out.crossVel,
        &out.crossArea, &in.prismCoef, &in.prismExp);
}

}  // namespace zeftest
