#include "study/models/quantities.h"

#include <algorithm>

#include "study/models/velocity_peaks.h"

namespace zef::study {

const std::array<Figure, MeasurableCount>& MeasurableFigures() {
  static const std::array<Figure, MeasurableCount> measurable = {
      Figure::AmpRatio,     Figure::BayRange,   Figure::PeakVel,      Figure::FloodPeakVel,
      Figure::EbbPeakVel,   Figure::TidalPrism, Figure::LagHighWater,
  };
  return measurable;
}

bool IsMeasurable(Figure figure) {
  const auto& m = MeasurableFigures();
  return std::find(m.begin(), m.end(), figure) != m.end();
}

std::string OfferedQuantities(const SectionQuantities& probe) {
  std::string out;
  for (Figure q : MeasurableFigures()) {
    if (!probe.Offers(q)) continue;
    if (!out.empty()) out += ", ";
    out += FigureName(q).json;
  }
  return out;
}

std::optional<double> FigureValue(const SectionResult& section, Figure figure) {
  if (figure == Figure::AmpRatio) return section.ampRatio;
  if (figure == Figure::PeakVel) return PeakOrZero(FloodPeak(section.velocity));
  return section.figures.Get(figure);
}

SectionQuantities FigureQuantities(const SectionResult& section) {
  SectionQuantities q;
  for (Figure f : MeasurableFigures())
    if (const std::optional<double> v = FigureValue(section, f)) q.Set(f, *v);
  return q;
}

}  // namespace zef::study
