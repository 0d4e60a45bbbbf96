// The reading of a calibrated case's sweep (study/runs/reading.h).
//
// A case that serves a sweep as well as a section (an areaScale beside its
// area) asks of its calibration what the calibrated inlet's stability is:
// the sweep of the fitted case by the same model and the flood peak, read
// by the one reader, as `zefcalc sweep` reads the case the fit writes. The
// fit itself evaluates the section at the case's area only; this sweep is
// one more, of the fitted inputs.
#ifndef ZEFCALC_STUDY_CALIBRATION_CALIBRATED_READING_H
#define ZEFCALC_STUDY_CALIBRATION_CALIBRATED_READING_H

#include <optional>

#include "study/case/case_inputs.h"
#include "study/models/model.h"
#include "study/runs/reading.h"

namespace zef::study {

// CalibratedReading - ReadResult of the flood sweep of `fitted` (the fitted
// case with the areaScale of the case file or call) by `model`. nullopt
// where the fitted case is no sweep case (CheckCase), where its sweep has
// no finite answer, and where the model cannot solve it.
std::optional<Reading> CalibratedReading(const CaseInputs& fitted, const Model& model,
                                         const ReadingOptions& options = {});

}  // namespace zef::study

#endif
