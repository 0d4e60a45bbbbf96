/*
 * Computes the yearly growth or loss of an inlet's area, and how quickly a small disturbance fades
 * or grows near an equilibrium. InletLaw::At applies the year's trends to the stored case, gets
 * both velocities from the model through VelocitiesAtArea and puts their ratio through the power
 * law. LawEquilibria differentiates that same ratio, on the case without trends, at the roots the
 * sweep has refined.
 */
#include "study/evolution/inlet_law.h"

#include <cmath>
#include <utility>

#include <boost/math/differentiation/finite_difference.hpp>

namespace zef::study {

AreaVelocities VelocitiesAtArea(const Model& model, const CaseInputs& inputs, double area,
                                Criterion criterion) {
  const PeakPoint p = model.PeakAt(inputs, area, criterion);
  return {p.peak, p.equilVel};
}

// Only the model's address is kept, so the model must outlive the law.
InletLaw::InletLaw(const Model& model, Criterion criterion, CaseInputs inputs,
                   const EvolutionSettings& s)
    : model_(&model),
      criterion_(criterion),
      inputs_(std::move(inputs)),
      drift_(s.littoralDrift),
      exponent_(s.transportExponent),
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

std::vector<LawEquilibrium> LawEquilibria(const InletLaw& law, const SweepResult& sweep) {
  std::vector<LawEquilibrium> out;
  const CaseInputs& in = law.Inputs();
  auto ratio = [&](double area) {
    const AreaVelocities v =
        VelocitiesAtArea(law.ModelUsed(), in, area, law.CriterionUsed());
    return v.peak / v.equil;
  };
  for (const Equilibrium& e : sweep.equilibria) {
    LawEquilibrium q;
    q.sweepArea = e.area;
    q.kind = e.kind;
    // Refined on the model's continuous curve by the sweep (RunSweep).
    q.area = BestArea(e);
    // In the logarithm of the area, so that the difference's step (Boost's
    // choice for sixth order, 2.6e-3) is relative to the area.
    auto ofLog = [&](double s) { return ratio(std::exp(s)); };
    // The difference is taken in ln A, and d/dA = (1/A) d/d(ln A), hence the division by the area.
    const double slope =
        boost::math::differentiation::finite_difference_derivative<decltype(ofLog), double, 6>(
            ofLog, std::log(q.area)) /
        q.area;
    // The chain rule's factor ratio^(p - 1) is left out because the ratio is 1 at the root.
    q.eigenvalue = law.Drift() / law.LengthAt(0.0) * law.Exponent() * slope;
    q.timeScale = std::fabs(1.0 / q.eigenvalue);
    out.push_back(q);
  }
  return out;
}

}  // namespace zef::study
