#include "study/case/case_check.h"

#include <cmath>
#include <optional>
#include <string>

#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/case/run_cost.h"

namespace zef::study {

namespace {

constexpr double SeriesHours = 48.0;  // the time axis of every series

}  // namespace

std::vector<CaseError> CheckCase(const CaseInputs& inputs, Mode mode,
                                 KeyStyle style) {
  const CaseInputs& c = inputs;
  std::vector<CaseError> errors;
  auto name = [style](Key k) { return std::string(KeyName(k, style)); };
  auto inRange = [&](Key k, double v) {
    if (const std::optional<std::string> what = RangeProblem(RangeOf(k), v))
      errors.push_back({name(k), *what});
  };
  const SeaForcing sea = SeaForcingOf(c);
  if (sea == SeaForcing::Harmonic) {
    inRange(Key::TideAmp, c.tideAmp);
    inRange(Key::TideAmp2, c.tideAmp2);
  }
  if (mode == Mode::Section)
    inRange(Key::Area, c.area);
  else
    inRange(Key::AreaScale, c.areaScale);
  inRange(Key::BayArea, c.bayArea);
  inRange(Key::LossEntry, c.lossEntry);
  inRange(Key::LossExit, c.lossExit);
  inRange(Key::ChannelLength, c.channelLength);
  inRange(Key::ManningN, c.manningN);
  inRange(Key::Period, c.period);
  inRange(Key::Perimeter, c.perimeter);
  if (c.unitSystem != EnglishUnits && c.unitSystem != SIUnits)
    errors.push_back({name(Key::UnitSystem),
                      "unknown unit system " + std::to_string(c.unitSystem) +
                          " " + UnitSystemChoices()});
  if (IsCustomRelation(c.relationSet)) {
    inRange(Key::PrismCoef, c.prismCoef);
    inRange(Key::PrismExp, c.prismExp);
  }
  inRange(Key::RiverFlow, c.riverFlow);
  // The whole periods of the main constituent that hold the 48 hours of the
  // series (4 of the M2 tide's 44712 s).
  const double seriesPeriods = std::ceil(SeriesHours * SecondsPerHour / c.period);
  const bool periodOk = std::isfinite(c.period) && c.period > 0.0;
  if (sea == SeaForcing::Constituents) {
    bool any = false;
    for (std::size_t k = 0; k < c.constituents.size(); ++k) {
      const Constituent& t = c.constituents[k];
      const std::string entry = name(Key::Constituent) + " #" + std::to_string(k + 1);
      const auto field = [&](const char* what, KeyRange range, double v) {
        if (const std::optional<std::string> problem = RangeProblem(range, v))
          errors.push_back({entry, std::string(what) + ": " + *problem});
      };
      field(SystemKeyName(SystemKey::Amplitude, style), RangeOf(SystemKey::Amplitude),
            t.amplitude);
      field(KeyName(Key::Period, style), RangeOf(Key::Period), t.period);
      if (periodOk && std::isfinite(t.period) && t.period > 0.0)
        if (const std::optional<std::string> problem = ConstituentPeriodProblem(t.period, c.period))
          errors.push_back({entry, KeyName(Key::Period, style) + std::string(": ") + *problem});
      field(SystemKeyName(SystemKey::Phase, style), RangeOf(SystemKey::Phase), t.phaseDeg);
      any = any || t.amplitude > 0.0;
    }
    if (!any)
      errors.push_back({name(Key::Constituent), "at least one amplitude must be above 0"});
    // The figures and the series are those of the whole periods within the
    // duration (when the constituents do not repeat after one period), and
    // the series span 48 hours.
    const double least = seriesPeriods * c.period;
    if (periodOk && !(std::isfinite(c.duration) && c.duration >= least))
      errors.push_back({name(Key::Duration),
                        "must be a finite number of seconds that holds the 48 hours of the "
                        "series in whole periods, at least " + FormatShortest(seriesPeriods) +
                            " x " + name(Key::Period) + " = " + FormatShortest(least) +
                            " s, got " + FormatShortest(c.duration)});
    else if (periodOk)
      // One period of spin-up, then the whole periods of the duration.
      if (const std::optional<std::string> what =
              SpanProblem(1.0 + std::floor(c.duration / c.period), c.period))
        errors.push_back({name(Key::Duration), FormatShortest(c.duration) + " s " + *what +
                                                   "; give a shorter duration"});
  }
  if (sea == SeaForcing::Record && !c.seaLevel.time.empty() && periodOk) {
    // One period of spin-up from rest, then the whole periods that the
    // figures and the 48 hours of the series are read from.
    const double span = c.seaLevel.time.back() - c.seaLevel.time.front();
    const double least = (1.0 + seriesPeriods) * c.period;
    if (!(span >= least))
      errors.push_back({name(Key::SeaLevelFile),
                        "the record spans " + FormatShortest(span) +
                            " s; it must span one period to start from rest and the 48 hours "
                            "of the series after it in whole periods, " +
                            FormatShortest(1.0 + seriesPeriods) + " x " + name(Key::Period) +
                            " = " + FormatShortest(least) + " s"});
    else if (const std::optional<std::string> what =
                 SpanProblem(1.0 + std::floor(span / c.period), c.period))
      errors.push_back({name(Key::SeaLevelFile),
                        "the record spans " + FormatShortest(span) + " s and " + *what +
                            "; give a shorter record or check " + name(Key::Period)});
  }
  return errors;
}

// Each case returns nullopt for a good value and otherwise falls to its message. The isfinite
// tests are needed because infinity would satisfy the comparisons alone.
std::optional<std::string> RangeProblem(KeyRange range, double v) {
  switch (range) {
    case KeyRange::Positive:
      if (std::isfinite(v) && v > 0.0) return std::nullopt;
      return "must be a positive finite number, got " + FormatShortest(v);
    case KeyRange::NonNegative:
      if (std::isfinite(v) && v >= 0.0) return std::nullopt;
      return "must be a finite number not below 0, got " + FormatShortest(v);
    // Angles are not limited to one turn: -90 and 400 both pass.
    case KeyRange::Degrees:
      if (std::isfinite(v)) return std::nullopt;
      return "must be a finite number of degrees, got " + FormatShortest(v);
    // Accepts whatever it is given, NaN and infinities included.
    case KeyRange::Unchecked: break;
  }
  return std::nullopt;
}

}  // namespace zef::study
