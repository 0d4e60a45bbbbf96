// The measurable figures of one inlet cross-section: what an engineer can
// compare with a tide gauge in the bay, a current meter in the channel or a
// volume survey, and what calibration fits a case to.
//
// The quantities are figures of a section (results.h), under the figures'
// names, and defined once, here, for every model; a model says which ones
// it gives (Model::Quantities) and computes them from its own answer.
// Units are those of the case's unit system.
//
//   ampRatio      bay / sea amplitude of the main constituent [-]: the
//                 model's own amplitude ratio (the library's ampRatio).
//   bayRange      the bay's tidal range, highest minus lowest bay level over
//                 one main period [m or ft], of the continuous bay tide.
//   peakVel       the peak of the velocity curve as the library takes it:
//                 the largest of the 97 half-hourly samples of the section's
//                 velocity series [m/s or ft/s] (the figure the sweep
//                 compares with the equilibrium velocity). It is up to about
//                 0.8 % below the continuous curve's peak, floodPeakVel.
//   floodPeakVel  the largest velocity into the bay (flood) of the
//                 continuous velocity curve [m/s or ft/s] (peakFloodVel
//                 before, still read for one release).
//   ebbPeakVel    the largest velocity out of the bay (ebb), as a positive
//                 speed [m/s or ft/s] (peakEbbVel before, likewise).
//   tidalPrism    the volume that flows into the bay over one main period,
//                 A * integral of max(u, 0) dt [m^3 or ft^3]; by continuity
//                 the bay area times the sum of the bay's rises.
//   lagHighWater  the time from sea high water to bay high water, in degrees
//                 of the main constituent (360 = one period T), in
//                 (-180, 180]: positive when the bay's high water comes
//                 after the sea's.
//
// The continuous figures (all but ampRatio and peakVel) are those of the
// model's continuous answer, not of its half-hourly samples; for the linear
// model they are computed from its harmonic response (linear_quantities.h)
// to about 1e-13 relative.
#ifndef ZEFCALC_STUDY_QUANTITIES_H
#define ZEFCALC_STUDY_QUANTITIES_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "study/models/results.h"

namespace zef::study {

// The measurable figures, in the order they are listed and printed.
inline constexpr std::size_t MeasurableCount = 7;
const std::array<Figure, MeasurableCount>& MeasurableFigures();

// Whether a figure is one of them.
bool IsMeasurable(Figure figure);

// The figures of one section that a model gives.
class SectionQuantities {
 public:
  bool Offers(Figure q) const { return (offered_ >> Bit(q)) & 1u; }
  double Get(Figure q) const { return values_[Bit(q)]; }
  void Set(Figure q, double value) {
    values_[Bit(q)] = value;
    offered_ |= 1u << Bit(q);
  }

 private:
  static unsigned Bit(Figure q) { return static_cast<unsigned>(q); }
  std::array<double, FigureCount> values_{};
  std::uint32_t offered_ = 0;
};

// The names of the quantities a model offers, "ampRatio, bayRange, ..."
// (for messages); `probe` is any result of that model.
std::string OfferedQuantities(const SectionQuantities& probe);

// FigureValue - a figure of the section: one it reports (absent where its
// model gives none), its ampRatio, or peakVel, the largest half-hourly
// sample of its velocity series.
std::optional<double> FigureValue(const SectionResult& section, Figure figure);

// FigureQuantities - the measurable figures of a section whose model gives
// the continuous figures (bayRange, floodPeakVel, ebbPeakVel, tidalPrism,
// lagHighWater), by FigureValue.
SectionQuantities FigureQuantities(const SectionResult& section);

}  // namespace zef::study

#endif
