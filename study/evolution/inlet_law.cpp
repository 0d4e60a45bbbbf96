#include "study/evolution/inlet_law.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <boost/math/differentiation/finite_difference.hpp>
#include <boost/math/tools/roots.hpp>

#include "model/area_prism.h"
#include "model/inlet_case.h"
#include "model/libm.h"
#include "model/series.h"
#include "model/sweep_peak.h"
#include "model/tide_response.h"
#include "model/time_axis.h"
#include "study/models/velocity_peaks.h"

namespace zef::study {

namespace {

// The sweep step of the library's model at `area`: the series the sweep
// takes its peak from (the sweep's friction constant, the time axis in
// days), whose flood peak is the sweep's peakVel at a trial area bit for
// bit (FastSeriesPeak is FullSeriesPeak's double).
AreaVelocities LinearAtArea(const CaseInputs& in, double area, Criterion criterion) {
  const InletCase inlet = MakeInletCase(
      {in.tideAmp, in.tideAmp2, in.bayArea, in.lossEntry, in.lossExit, in.channelLength,
       in.manningN, in.perimeter, in.period, in.unitSystem, in.relationSet, in.prismCoef,
       in.prismExp});
  static const Series days = [] {
    Series d{};
    FillTimeDays(d.data());
    return d;
  }();
  const TideResponse response = ComputeResponse<Libm>(inlet, area, inlet.units.frictionConst);
  const SeriesTerms terms = MakeSeriesTerms(inlet, area, response);
  AreaVelocities v;
  v.equil = EquilibriumVelocity<Libm>(area, inlet.period, inlet.relation);
  if (criterion == Criterion::Flood) {
    v.peak = FastSeriesPeak<Libm>(terms, days.data());
    return v;
  }
  Series velocity{};
  VelocitySeries<Libm>(terms, days.data(), velocity.data());
  const double ebb = EbbPeak(velocity).value_or(0.0);
  v.peak = criterion == Criterion::Ebb ? ebb : std::max(FloodPeak(velocity), ebb);
  return v;
}

}  // namespace

AreaVelocities VelocitiesAtArea(const Model& model, const CaseInputs& inputs, double area,
                                Criterion criterion) {
  if (&model == &LinearModel()) return LinearAtArea(inputs, area, criterion);
  CaseInputs at = inputs;
  at.area = area;
  const SectionResult s = model.Section(at);
  AreaVelocities v;
  v.equil = s.equilVel;
  double flood = 0.0, ebb = 0.0;
  if (s.nonlinear) {
    flood = s.nonlinear->peakFloodVel;
    ebb = s.nonlinear->peakEbbVel;
  } else {
    flood = FloodPeak(s.velocity);
    ebb = EbbPeak(s.velocity).value_or(0.0);
  }
  v.peak = criterion == Criterion::Flood ? flood
           : criterion == Criterion::Ebb ? ebb
                                         : std::max(flood, ebb);
  return v;
}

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
  if (!(area > 0.0)) {
    p.rate = -drift_ / length;
    return p;
  }
  const AreaVelocities v = HasTrends()
                               ? VelocitiesAtArea(*model_, InputsAt(year), area, criterion_)
                               : VelocitiesAtArea(*model_, inputs_, area, criterion_);
  p.peakVel = v.peak;
  p.equilVel = v.equil;
  p.rate = drift_ / length * (std::pow(v.peak / v.equil, exponent_) - 1.0);
  return p;
}

std::vector<LawEquilibrium> LawEquilibria(const InletLaw& law, const SweepResult& sweep) {
  std::vector<LawEquilibrium> out;
  const CaseInputs& in = law.Inputs();
  auto gap = [&](double area) {
    const AreaVelocities v =
        VelocitiesAtArea(law.ModelUsed(), in, area, law.CriterionUsed());
    return v.peak - v.equil;
  };
  auto ratio = [&](double area) {
    const AreaVelocities v =
        VelocitiesAtArea(law.ModelUsed(), in, area, law.CriterionUsed());
    return v.peak / v.equil;
  };
  for (const Equilibrium& e : sweep.equilibria) {
    LawEquilibrium q;
    q.sweepArea = e.area;
    q.kind = e.kind;
    const double lo = sweep.sweepArea[e.lower], hi = sweep.sweepArea[e.lower + 1];
    const double glo = gap(lo), ghi = gap(hi);
    if (glo == 0.0) {
      q.area = lo;
    } else if (ghi == 0.0) {
      q.area = hi;
    } else if ((glo < 0.0) != (ghi < 0.0) && std::isfinite(glo) && std::isfinite(ghi)) {
      std::uintmax_t iterations = 200;
      const auto r = boost::math::tools::toms748_solve(
          gap, lo, hi, glo, ghi, boost::math::tools::eps_tolerance<double>(40), iterations);
      q.area = 0.5 * (r.first + r.second);
    } else {
      q.area = e.area;  // the curves are not continuous between these samples
    }
    // In the logarithm of the area, so that the difference's step (Boost's
    // choice for sixth order, 2.6e-3) is relative to the area.
    auto ofLog = [&](double s) { return ratio(std::exp(s)); };
    const double slope =
        boost::math::differentiation::finite_difference_derivative<decltype(ofLog), double, 6>(
            ofLog, std::log(q.area)) /
        q.area;
    q.eigenvalue = law.Drift() / law.LengthAt(0.0) * law.Exponent() * slope;
    q.timeScale = std::fabs(1.0 / q.eigenvalue);
    out.push_back(q);
  }
  return out;
}

}  // namespace zef::study
