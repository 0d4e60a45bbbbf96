/*
 * Checks a case for the inputs that a model of the harmonic tide cannot take, and returns one
 * error per input found, or an empty list.
 */
#include "study/models/refusals.h"

#include <string>

#include "study/case/keys.h"

namespace zef::study {

std::vector<CaseError> HarmonicTideRefusals(const CaseInputs& inputs, const char* model) {
  const CaseInputs& in = inputs;
  const std::string lead = std::string("needs the nonlinear model: the ") + model + " model ";
  const std::string harmonicOnly = lead + "takes the harmonic tide of " +
                                   KeyName(Key::TideAmp) + " and " + KeyName(Key::TideAmp2) +
                                   " only";
  std::vector<CaseError> out;
  // Any nonzero flow is refused, a negative one too.
  if (in.riverFlow != 0.0) out.push_back({KeyName(Key::RiverFlow), lead + "has no river flow"});
  if (!in.constituents.empty()) out.push_back({KeyName(Key::Constituent), harmonicOnly});
  // The test is on the file's name, not on the record's values.
  if (!in.seaLevelFile.empty()) out.push_back({KeyName(Key::SeaLevelFile), harmonicOnly});
  return out;
}

}  // namespace zef::study
