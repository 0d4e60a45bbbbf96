#include "study/calibration/calibrated_reading.h"

#include <stdexcept>

#include "study/case/case_check.h"
#include "study/models/finite_answer.h"
#include "study/runs/run.h"

namespace zef::study {

std::optional<Reading> CalibratedReading(const CaseInputs& fitted, const Model& model,
                                         const ReadingOptions& options) {
  if (!CheckCase(fitted, Mode::Sweep).empty()) return std::nullopt;
  try {
    const SweepResult sweep = RunSweep(fitted, model, Criterion::Flood);
    if (!SweepNotFinite(fitted, sweep).empty()) return std::nullopt;
    return ReadResult(fitted, sweep, model, options);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

}  // namespace zef::study
