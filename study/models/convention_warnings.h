// Where the library's conventions, not the inlet, decide an answer: the
// warnings a front end prints once when a study runs the library's model
// ("linear") where its conventions matter, with the model to compare.
//
//  1. The bay's overtide. The library lags the bay's second constituent
//     (tideAmp2) behind the sea's by a fixed 184 degrees (Lag2Offset), not
//     by the phase its own linearisation gives. With tideAmp2 > 0 its inlet
//     therefore runs ebb-dominant where a consistent linear answer (the
//     harmonic model) and the nonlinear model run flood-dominant (the
//     typical inlet at 300 m^2: flood 0.970 / ebb 1.344 m/s against 1.343 /
//     0.975 harmonic). Answers that read the overtide's phase are the
//     library's convention: a sweep, a batch, an uncertainty study or an
//     evolution by the ebb or the larger peak (criterion ebb or max), a
//     calibration to the lag of high water or to a peak velocity (peakVel,
//     the largest sample, is the flood peak), a section's flood and ebb
//     peaks, and the section's measurable quantities (which include both).
//     A sweep by the flood peak says so in its reading's note
//     (study/runs/reading.h); the amplitude ratio is not warned of.
//  2. Feet. In English units the library's section uses the friction
//     constant of metres (8.0, SectionFrictionConst) where its sweep uses
//     the one of feet (3.6, SweepFrictionEnglish), so a section in feet
//     differs from the sweep's step at the same area and from the same
//     inlet in metres (the typical inlet: ampRatio 0.949 in feet against
//     0.986 in metres). Warned of where a section in feet is evaluated:
//     the section itself, a calibration, the quantities.
//
// Each rule's condition and wording live here only; the tool and Python
// print the texts as given, each naming the models in its own spelling.
#ifndef ZEFCALC_STUDY_CONVENTION_WARNINGS_H
#define ZEFCALC_STUDY_CONVENTION_WARNINGS_H

#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/models/criterion.h"
#include "study/models/model.h"
#include "study/models/quantities.h"

namespace zef::study {

// What a study asks of the model.
enum class ConventionUse {
  Section,      // a cross-section (the section command, a batch row)
  Sweep,        // an area sweep by `criterion` (sweep, batch, uncertainty)
  Calibration,  // a fit of the section to `targets`
  Quantities,   // the section's measurable quantities
};

struct ConventionQuery {
  ConventionUse use = ConventionUse::Section;
  Criterion criterion = Criterion::Flood;  // Sweep
  std::vector<Figure> targets;             // Calibration
};

// How a front end names a model: --model harmonic, model="harmonic".
enum class ModelSpelling { Tool, Python };

// ConventionWarnings - the warnings of the two rules above that apply to
// the case, the model and the use; empty for any model but the library's.
// Each is one sentence without a final stop.
std::vector<std::string> ConventionWarnings(const CaseInputs& inputs, const Model& model,
                                            const ConventionQuery& query,
                                            ModelSpelling spelling);

}  // namespace zef::study

#endif
