#include "study/evolution/inlet_law.h"

#include <cmath>
#include <utility>

namespace zef::study {

AreaVelocities VelocitiesAtArea(const Model& model, const CaseInputs& inputs, double area,
                                Criterion criterion) {
  const PeakPoint p = model.PeakAt(inputs, area, criterion);
  return {p.peak, p.equilVel};
}

InletLaw::InletLaw(const Model& model, Criterion criterion, CaseInputs inputs,
                   const EvolutionSettings& s)
    : model_(&model),
      criterion_(criterion),
      inputs_(std::move(inputs)),
      drift_(s.littoralDrift),
      exponent_(s.transportExponent),
      dredgePerYear_(s.dredgeVolumePerYear),
      tideAmpTrend_(s.tideAmpTrend),
      bayAreaTrend_(s.bayAreaTrend),
      lengthTrend_(s.channelLengthTrend) {}

bool InletLaw::HasTrends() const {
  return tideAmpTrend_ != 0.0 || bayAreaTrend_ != 0.0 || lengthTrend_ != 0.0;
}

CaseInputs InletLaw::InputsAt(double year) const {
  CaseInputs c = inputs_;
  // Left as given without a trend, so that the year-0 case is the case.
  if (tideAmpTrend_ != 0.0) c.tideAmp += tideAmpTrend_ * year;
  if (bayAreaTrend_ != 0.0) c.bayArea += bayAreaTrend_ * year;
  if (lengthTrend_ != 0.0) c.channelLength += lengthTrend_ * year;
  return c;
}

double InletLaw::LengthAt(double year) const {
  return lengthTrend_ != 0.0 ? inputs_.channelLength + lengthTrend_ * year
                             : inputs_.channelLength;
}

LawPoint InletLaw::At(double year, double area) const {
  LawPoint p;
  const double length = LengthAt(year);
  // The negated test also catches a NaN area. With a drift of 1e5 and a length of 500 the rate is
  // -200, and both velocities stay 0.
  if (!(area > 0.0)) {
    p.rate = -drift_ / length;
    return p;
  }
  const AreaVelocities v = HasTrends()
                               ? VelocitiesAtArea(*model_, InputsAt(year), area, criterion_)
                               : VelocitiesAtArea(*model_, inputs_, area, criterion_);
  p.peakVel = v.peak;
  p.equilVel = v.equil;
  // With drift / length = 200, exponent 3 and a ratio of 1.1, the rate is 200 * (1.331 - 1) =
  // 66.2; a ratio of 1 gives 0.
  p.rate = drift_ / length * (std::pow(v.peak / v.equil, exponent_) - 1.0);
  return p;
}

double InletLaw::RateAsRun(double year, double area) const {
  return At(year, area).rate + dredgePerYear_ / LengthAt(year);
}

}  // namespace zef::study
