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

SectionResult StudySection(const nl::SectionResult& s, const char* model, bool kingCoefficients) {
  SectionResult r;
  r.model = model;
  r.hydRadius = s.hydRadius;
  r.ampRatio = s.mainAmpRatio;
  r.equilVel = s.equilVel;
  r.areaOut = s.area;
  r.timeAxis = s.timeAxis;
  r.seaTide = s.seaTide;
  r.bayTide = s.bayTide;
  r.velocity = s.velocity;
  SectionFigures& f = r.figures;
  f.Set(Figure::FloodPeakVel, s.peakFloodVel);
  f.Set(Figure::EbbPeakVel, s.peakEbbVel);
  f.Set(Figure::TidalPrism, s.tidalPrism);
  f.Set(Figure::LagHighWater, s.lagHighWater);
  f.Set(Figure::KeuleganK, s.keuleganK);
  if (kingCoefficients) {
    f.Set(Figure::KingK1, s.kingK1);
    f.Set(Figure::KingK2, s.kingK2);
  }
  f.Set(Figure::BayRange, s.bayRange);
  f.Set(Figure::SeaRange, s.seaRange);
  f.Set(Figure::RangeRatio, s.ampRatio);
  f.Set(Figure::MeanBayLevel, s.meanBayLevel);
  f.Set(Figure::MeanVelocity, s.meanVelocity);
  if (s.riverFlow != 0.0) f.Set(Figure::RiverFlow, s.riverFlow);
  f.converged = s.info.converged;
  f.periodic = s.info.periodic;
  return r;
}

}  // namespace zef::study
