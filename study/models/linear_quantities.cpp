#include "study/models/linear_quantities.h"

#include <cmath>
#include <optional>

#include "study/case/model_numbers.h"
#include "study/models/library.h"

namespace zef::study {

// The one place the study reads the linear model's internals: the inlet
// case and its response at the section's area, exactly as ZefCalib forms
// them.
LinearHarmonics HarmonicsOf(const CaseInputs& inputs) {
  const CaseInputs& c = inputs;
  const zef::InletCase inlet = zef::MakeInletCase(
      {c.tideAmp, c.tideAmp2, c.bayArea, c.lossEntry, c.lossExit, c.channelLength,
       c.manningN, c.perimeter, c.period, c.unitSystem, c.relationSet, c.prismCoef,
       c.prismExp});
  const zef::TideResponse resp =
      zef::ComputeResponse(inlet, c.area, zef::SectionFrictionConst);

  LinearHarmonics h;
  h.omega = inlet.omega;
  h.ampRatio = resp.ampRatio;
  h.sea = {c.tideAmp, 0.0, c.tideAmp2, 0.0};
  const double bay1 = c.tideAmp * resp.ampRatio;
  const double bay2 = c.tideAmp * resp.ampRatio2;
  h.bay = {bay1, resp.lag1, bay2, resp.lag2};
  // cos(y) = sin(y + pi/2): the rate of rise as a curve of the same form.
  const double F = (inlet.omega * c.bayArea) / c.area;
  h.velocity = {F * bay1, resp.lag1 - 0.5 * Pi, F * 2.0 * bay2,
                resp.lag2 - 0.5 * Pi};
  return h;
}

SectionQuantities LinearQuantities(const CaseInputs& inputs,
                                   const SectionResult& section) {
  const CaseInputs& c = inputs;
  const LinearHarmonics h = HarmonicsOf(c);
  const SectionFigures curves = InletSectionFigures(h.sea, h.bay, h.velocity, c.bayArea);

  SectionQuantities q;
  q.Set(Figure::AmpRatio, section.ampRatio);
  // The library's own peak rule, as its sweep takes it (velocity_peaks.h).
  q.Set(Figure::PeakVel, SeriesPeak(section.velocity.data()));
  for (Figure f : MeasurableFigures())
    if (const std::optional<double> v = curves.Get(f)) q.Set(f, *v);
  return q;
}

}  // namespace zef::study
