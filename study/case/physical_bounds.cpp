#include "study/case/physical_bounds.h"

#include <cmath>

#include "model/units.h"
#include "study/case/number_format.h"

namespace zef::study {

namespace {

// A length bound in the case's unit of length.
double InUnits(double metres, std::int32_t unitSystem) {
  return unitSystem == EnglishUnits ? metres / MetresPerFoot : metres;
}

std::string Length(double v, std::int32_t unitSystem) {
  return FormatShortest(v) + " " + LengthUnit(unitSystem);
}

std::optional<std::string> AtMost(double v, double bound, const std::string& shown,
                                  const char* why) {
  if (!(v > bound)) return std::nullopt;
  return "must be at most " + shown + " (" + why + "), got " + FormatShortest(v);
}

constexpr const char* TideWhy =
    "the largest tides on Earth, in the Bay of Fundy, have an amplitude of about 8 m";

}  // namespace

std::optional<std::string> AmplitudeBoundProblem(double v, std::int32_t unitSystem) {
  const double bound = InUnits(MaxTideAmplitudeMetres, unitSystem);
  return AtMost(v, bound, Length(bound, unitSystem), TideWhy);
}

std::optional<std::string> PhysicalBoundProblem(Key key, double v, std::int32_t unitSystem) {
  // Values the range checks refuse are theirs to name.
  if (!std::isfinite(v)) return std::nullopt;
  const double longest = InUnits(MaxChannelMetres, unitSystem);
  switch (key) {
    case Key::TideAmp:
    case Key::TideAmp2: return AmplitudeBoundProblem(v, unitSystem);
    case Key::ChannelLength: {
      const double shortest = InUnits(MinChannelLengthMetres, unitSystem);
      if (v > 0.0 && v < shortest)
        return "must be at least " + Length(shortest, unitSystem) +
               " (a shorter channel is a weir, and the solve's balance of its inertia and "
               "friction against the basin's storage turns singular), got " + FormatShortest(v);
      return AtMost(v, longest, Length(longest, unitSystem),
                    "the Earth's circumference: no channel is longer");
    }
    case Key::Perimeter:
      return AtMost(v, longest, Length(longest, unitSystem),
                    "the Earth's circumference: no cross-section's is longer");
    case Key::LossEntry:
    case Key::LossExit:
      return AtMost(v, MaxLossCoefficient, FormatShortest(MaxLossCoefficient),
                    "a sharp-edged entrance loses 0.5 of the velocity head, an abrupt exit 1");
    default: return std::nullopt;
  }
}

std::vector<CaseError> PhysicalBoundErrors(const CaseInputs& inputs, KeyStyle style) {
  const CaseInputs& c = inputs;
  std::vector<CaseError> out;
  const auto check = [&](Key key, double v) {
    if (const std::optional<std::string> what = PhysicalBoundProblem(key, v, c.unitSystem))
      out.push_back({KeyName(key, style), *what});
  };
  if (SeaForcingOf(c) == SeaForcing::Harmonic) {
    check(Key::TideAmp, c.tideAmp);
    check(Key::TideAmp2, c.tideAmp2);
  }
  for (std::size_t k = 0; k < c.constituents.size(); ++k)
    if (const std::optional<std::string> what =
            AmplitudeBoundProblem(c.constituents[k].amplitude, c.unitSystem))
      out.push_back({std::string(KeyName(Key::Constituent, style)) + " #" + std::to_string(k + 1),
                     std::string(SystemKeyName(SystemKey::Amplitude, style)) + ": " + *what});
  check(Key::ChannelLength, c.channelLength);
  check(Key::Perimeter, c.perimeter);
  check(Key::LossEntry, c.lossEntry);
  check(Key::LossExit, c.lossExit);
  return out;
}

}  // namespace zef::study
