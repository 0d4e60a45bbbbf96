#include "study/case_check.h"

#include <cmath>
#include <string>

#include "study/number_format.h"

namespace zef::study {

std::vector<CaseError> CheckCase(const CaseInputs& inputs, Mode mode,
                                 KeyStyle style) {
  const CaseInputs& c = inputs;
  std::vector<CaseError> errors;
  auto name = [style](Key k) { return std::string(KeyName(k, style)); };
  auto positive = [&](Key k, double v) {
    if (!(std::isfinite(v) && v > 0.0))
      errors.push_back({name(k), "must be a positive finite number, got " +
                                     FormatShortest(v)});
  };
  auto nonNegative = [&](Key k, double v) {
    if (!(std::isfinite(v) && v >= 0.0))
      errors.push_back({name(k), "must be a finite number not below 0, got " +
                                     FormatShortest(v)});
  };
  positive(Key::TideAmp, c.tideAmp);
  nonNegative(Key::TideAmp2, c.tideAmp2);
  if (mode == Mode::Section)
    positive(Key::Area, c.area);
  else
    positive(Key::AreaScale, c.areaScale);
  positive(Key::BayArea, c.bayArea);
  nonNegative(Key::LossEntry, c.lossEntry);
  nonNegative(Key::LossExit, c.lossExit);
  positive(Key::ChannelLength, c.channelLength);
  nonNegative(Key::ManningN, c.manningN);
  positive(Key::Period, c.period);
  positive(Key::Perimeter, c.perimeter);
  if (c.unitSystem != EnglishUnits && c.unitSystem != SIUnits)
    errors.push_back({name(Key::UnitSystem),
                      "unknown unit system " + std::to_string(c.unitSystem) +
                          " " + UnitSystemChoices()});
  if (IsCustomRelation(c.relationSet)) {
    positive(Key::PrismCoef, c.prismCoef);
    positive(Key::PrismExp, c.prismExp);
  }
  return errors;
}

}  // namespace zef::study
