// The inlet in full at one cross-sectional area: the tidal response with the
// friction constant of a single section (8.0 in both unit systems) and the
// velocity, sea and bay series. ZefCalib evaluates its area so, and the
// sweep its crossing area.
#ifndef ZEFCALC_MODEL_SECTION_H
#define ZEFCALC_MODEL_SECTION_H

#include "model/inlet_case.h"
#include "model/libm.h"
#include "model/series.h"
#include "model/tide_response.h"

namespace zef {

// EvaluateSection - the response at `area` (m^2 or ft^2) and the three
// series into the caller's arrays, on timeAxis (days). Returns the response
// (its hydRadius and ampRatio are the section's outputs).
template <typename Math = Libm>
TideResponse EvaluateSection(const InletCase& inlet, double area,
                             const double* timeAxis, const SeriesArrays& series) {
  const TideResponse response =
      ComputeResponse<Math>(inlet, area, SectionFrictionConst);
  const SeriesTerms terms = MakeSeriesTerms(inlet, area, response);
  VelocitySeries<Math>(terms, timeAxis, series.velocity);
  SeaSeries<Math>(terms, timeAxis, series.seaTide);
  BaySeries<Math>(terms, timeAxis, series.bayTide);
  return response;
}

extern template TideResponse EvaluateSection<Libm>(const InletCase&, double,
                                                   const double*,
                                                   const SeriesArrays&);

}  // namespace zef

#endif
