#include "study/models/nonlinear_case.h"

namespace zef::study {

nl::InletCase NonlinearInletCase(const CaseInputs& in, double area) {
  nl::InletCase c;
  c.unitSystem = in.unitSystem;
  c.prism.relationSet = in.relationSet;
  c.prism.prismCoef = in.prismCoef;
  c.prism.prismExp = in.prismExp;
  c.sea.period = in.period;
  switch (SeaForcingOf(in)) {
    case SeaForcing::Harmonic:
      c.sea.tideAmp = in.tideAmp;
      c.sea.tideAmp2 = in.tideAmp2;
      break;
    case SeaForcing::Constituents:
      for (const Constituent& k : in.constituents)
        c.sea.constituents.push_back({k.amplitude, k.period, k.phaseDeg});
      c.sea.duration = in.duration;
      break;
    case SeaForcing::Record: c.sea.record = {in.seaLevel.time, in.seaLevel.level}; break;
  }
  c.area = area;
  c.perimeter = in.perimeter;
  c.channelLength = in.channelLength;
  c.manningN = in.manningN;
  c.lossEntry = in.lossEntry;
  c.lossExit = in.lossExit;
  c.bayArea = in.bayArea;
  c.riverFlow = in.riverFlow;
  return c;
}

}  // namespace zef::study
