/*
 * Tests the values of a case against the ranges a run needs and gathers every violation rather
 * than stopping at the first, so that one pass can report them all. An empty result means that
 * each test made was passed. Which tests are made depends on the mode, the kind of sea forcing,
 * the relation set and whether a sea-level record has been loaded. The errors come in the order of
 * the tests below, with the keys spelled in the requested style.
 */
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
    // Infinity is above 0, so the comparison alone would let it through; isfinite shuts it out
    // together with NaN.
    if (!(std::isfinite(v) && v > 0.0))
      errors.push_back({name(k), "must be a positive finite number, got " +
                                     FormatShortest(v)});
  };
  auto nonNegative = [&](Key k, double v) {
    if (!(std::isfinite(v) && v >= 0.0))
      errors.push_back({name(k), "must be a finite number not below 0, got " +
                                     FormatShortest(v)});
  };
  // The forcing decides which sea inputs count: the two tide amplitudes are tested only for a
  // harmonic sea, the constituents and the duration only for a sea made of constituents.
  const SeaForcing sea = SeaForcingOf(c);
  if (sea == SeaForcing::Harmonic) {
    positive(Key::TideAmp, c.tideAmp);
    nonNegative(Key::TideAmp2, c.tideAmp2);
  }
  // Only the area key of this mode is tested; the value of the other one is passed over.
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
  // A built-in set brings its own c and m, so the two prism keys are tested for the custom
  // relation alone.
  if (IsCustomRelation(c.relationSet)) {
    positive(Key::PrismCoef, c.prismCoef);
    positive(Key::PrismExp, c.prismExp);
  }
  nonNegative(Key::RiverFlow, c.riverFlow);
  if (sea == SeaForcing::Constituents) {
    bool any = false;
    for (std::size_t k = 0; k < c.constituents.size(); ++k) {
      const nl::Constituent& t = c.constituents[k];
      // Entries are counted from 1 in messages: index 0 is reported as #1.
      const std::string entry = name(Key::Constituent) + " #" + std::to_string(k + 1);
      // Zero is allowed for a single amplitude; that not all are zero is tested after the loop.
      if (!(std::isfinite(t.amplitude) && t.amplitude >= 0.0))
        errors.push_back({entry, "amplitude: must be a finite number not below 0, got " +
                                     FormatShortest(t.amplitude)});
      if (!(std::isfinite(t.period) && t.period > 0.0))
        errors.push_back({entry, "period: must be a positive finite number, got " +
                                     FormatShortest(t.period)});
      if (!std::isfinite(t.phaseDeg))
        errors.push_back({entry, "phase: must be a finite number of degrees, got " +
                                     FormatShortest(t.phaseDeg)});
      // An infinite amplitude also counts here, so it draws its own error but not the one about
      // all amplitudes.
      any = any || t.amplitude > 0.0;
    }
    if (!any)
      errors.push_back({name(Key::Constituent), "at least one amplitude must be above 0"});
    // The figures are those of whole periods of the main constituent within
    // the duration.
    if (!(std::isfinite(c.duration) && c.duration >= c.period))
      errors.push_back({name(Key::Duration),
                        "must be a finite number of seconds not below " +
                            name(Key::Period) + " (" + FormatShortest(c.period) +
                            "), got " + FormatShortest(c.duration)});
  }
  // An empty record is passed over, since front() and back() need at least one sample.
  if (sea == SeaForcing::Record && !c.seaLevel.time.empty()) {
    // One period of spin-up from rest, then at least one period reported.
    const double span = c.seaLevel.time.back() - c.seaLevel.time.front();
    // With a period of 44712 s the record must span 89424 s, so samples from 0 to 86400 are
    // refused. The comparison is negated so that a NaN period fails here too, besides its own
    // error above.
    if (!(span >= 2.0 * c.period))
      errors.push_back({name(Key::SeaLevelFile),
                        "the record spans " + FormatShortest(span) +
                            " s; it must span at least two periods (" +
                            FormatShortest(2.0 * c.period) +
                            " s): one to start from rest, one to report"});
  }
  return errors;
}

}  // namespace zef::study
