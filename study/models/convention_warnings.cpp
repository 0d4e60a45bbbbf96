#include "study/models/convention_warnings.h"

#include <cmath>
#include <string_view>

#include "study/case/model_numbers.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

std::string Compare(ModelSpelling s) {
  return s == ModelSpelling::Tool
             ? "compare --model harmonic (the same linearisation, the overtide at its own "
               "phase) and --model nonlinear"
             : "compare model=\"harmonic\" (the same linearisation, the overtide at its own "
               "phase) and model=\"nonlinear\"";
}

// What of the query reads the overtide's phase; empty when nothing does.
std::string PhaseReader(const ConventionQuery& q) {
  switch (q.use) {
    case ConventionUse::Sweep:
      if (q.criterion == Criterion::Ebb) return "the ebb criterion's equilibria";
      if (q.criterion == Criterion::Max) return "the larger-peak criterion's equilibria";
      return {};
    case ConventionUse::Calibration:
      for (Figure t : q.targets)
        if (t == Figure::LagHighWater || t == Figure::PeakVel ||
            t == Figure::FloodPeakVel || t == Figure::EbbPeakVel)
          return "a calibration to the lag of high water or to a peak velocity";
      return {};
    case ConventionUse::Quantities:
      return "the lag of high water and the flood and ebb peaks among the quantities";
    case ConventionUse::Section:
      return "the section's flood and ebb peaks, and which of them is the larger";
  }
  return {};
}

bool EvaluatesASection(ConventionUse use) {
  return use == ConventionUse::Section || use == ConventionUse::Calibration ||
         use == ConventionUse::Quantities;
}

}  // namespace

std::vector<std::string> ConventionWarnings(const CaseInputs& inputs, const Model& model,
                                            const ConventionQuery& query,
                                            ModelSpelling spelling) {
  std::vector<std::string> out;
  if (!model.LibraryConventions()) return out;
  if (inputs.tideAmp2 > 0.0) {
    const std::string reader = PhaseReader(query);
    if (!reader.empty())
      out.push_back(
          "the library's linear model lags the bay's overtide (tideAmp2) by a fixed " +
          FormatForReading(std::round(Lag2Offset * 180.0 / PiF)) +
          " degrees, so its inlet runs ebb-dominant where a consistent answer may run "
          "flood-dominant; that phase decides " + reader + ": " +
          Compare(spelling));
  }
  if (inputs.unitSystem == 0 && EvaluatesASection(query.use))
    out.push_back("in feet the library's section uses the friction constant " +
                  FormatForReading(SectionFrictionConst) + " of metres where its sweep uses " +
                  FormatForReading(SweepFrictionEnglish) +
                  ", so this section differs from the sweep's at the same area and from "
                  "the same inlet in metres: " + Compare(spelling));
  return out;
}

}  // namespace zef::study
