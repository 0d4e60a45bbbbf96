#include "study/models/finite_answer.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "study/case/keys.h"
#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/models/model_registry.h"

namespace zef::study {

namespace {

// The first figure that is not finite: its name as the JSON output names it,
// its value, and the sweep step it belongs to (0 for none).
struct Bad {
  const char* figure = nullptr;
  double value = 0.0;
  std::size_t step = 0;
  explicit operator bool() const { return figure != nullptr; }
};

template <typename Array>
Bad FirstNotFinite(const char* figure, const Array& a, std::size_t count,
                   bool perStep) {
  for (std::size_t i = 0; i < count && i < a.size(); ++i)
    if (!std::isfinite(a[i])) return {figure, a[i], perStep ? i + 1 : 0};
  return {};
}

Bad NotFinite(const char* figure, double v) {
  if (!std::isfinite(v)) return {figure, v, 0};
  return {};
}


// Why a channel may have no finite answer whatever the model: no resistance
// to the flow at all.
bool Frictionless(const CaseInputs& c) {
  return c.manningN == 0.0 && c.lossEntry == 0.0 && c.lossExit == 0.0;
}

std::string FrictionlessMessage(bool nonlinear) {
  return std::string(KeyName(Key::ManningN)) + ", " + KeyName(Key::LossEntry) +
         " and " + KeyName(Key::LossExit) +
         " are all 0: a channel without friction or losses has no finite "
         "answer in this model " +
         (nonlinear ? "(nothing damps the flow, and the figures that divide by "
                      "the channel's resistance are infinite)"
                    : "(its linearised friction is zero and its response 0/0: "
                      "every velocity is NaN)") +
         "; give " + KeyName(Key::ManningN) + " or a loss coefficient a value above 0";
}

// The further figures of a section that the model gives.
Bad FiguresNotFinite(const SectionFigures& f) {
  for (Figure figure : ReportedFigures())
    if (const std::optional<double> v = f.Get(figure))
      if (const Bad bad = NotFinite(FigureName(figure).json, *v)) return bad;
  return {};
}

// Whether the result's model linearises its friction, whose wording of a
// frictionless channel names its linearised friction (a result of a model
// the registry does not know is taken as linearised, as the library's).
bool Linearised(const char* model) {
  std::string problem;
  const Model* m = ModelByName(model, problem);
  return m == nullptr || m->Linearised();
}

// The real-valued inputs far outside any inlet's (nonzero and below 1e-30 or
// above 1e30 in either unit system), which double arithmetic may turn into
// 0 or infinity on the way: ", far outside an inlet's range: tideAmp =
// 1e-300", or "".
std::string Extremes(const CaseInputs& c, Mode mode) {
  std::string list;
  for (Key key : AllKeys()) {
    if (!KeyListed(c, key, mode) || KindOf(key) != KeyKind::Real) continue;
    const double v = std::fabs(GetValue(c, key));
    if (v == 0.0 || (v >= 1e-30 && v <= 1e30)) continue;
    list += list.empty() ? "; far outside an inlet's range here: " : ", ";
    list += std::string(KeyName(key)) + " = " + FormatShortest(GetValue(c, key));
  }
  return list;
}

std::string Explain(const CaseInputs& c, Mode mode, const Bad& bad,
                    const SweepResult* sweep, bool nonlinear) {
  if (Frictionless(c)) return FrictionlessMessage(nonlinear);
  const char* area = AreaUnit(c.unitSystem);
  if (sweep != nullptr && bad.figure == std::string("sweepArea"))
    return std::string(KeyName(Key::AreaScale)) + " " + FormatShortest(c.areaScale) +
           " is too large: the trial areas overflow to " + FormatShortest(bad.value) +
           " from step " + std::to_string(bad.step) + " on (the sweep goes up to " + LastSweepFactorText() + " x " +
           KeyName(Key::AreaScale) + ")";
  std::string where;
  if (bad.step > 0 && sweep != nullptr)
    where = " at step " + std::to_string(bad.step) + " (trial area " +
            FormatForReading(sweep->sweepArea[bad.step - 1]) + " " + area + ")";
  return std::string("the model has no finite answer for these inputs: ") + bad.figure +
         " is " + FormatShortest(bad.value) + where + Extremes(c, mode);
}

}  // namespace

std::string SectionNotFinite(const CaseInputs& inputs, const SectionResult& result) {
  const SectionResult& r = result;
  const std::size_t n = r.timeAxis.size();
  for (const Bad& bad : {NotFinite("hydRadius", r.hydRadius), NotFinite("ampRatio", r.ampRatio),
                         NotFinite("equilVel", r.equilVel), NotFinite("areaOut", r.areaOut),
                         FirstNotFinite("timeAxis", r.timeAxis, n, false),
                         FirstNotFinite("seaTide", r.seaTide, n, false),
                         FirstNotFinite("bayTide", r.bayTide, n, false),
                         FirstNotFinite("velocity", r.velocity, n, false)})
    if (bad) return Explain(inputs, Mode::Section, bad, nullptr, !Linearised(r.model));
  if (const Bad bad = FiguresNotFinite(r.figures))
    return Explain(inputs, Mode::Section, bad, nullptr, !Linearised(r.model));
  return {};
}

std::string SweepNotFinite(const CaseInputs& inputs, const SweepResult& result) {
  const SweepResult& r = result;
  const std::size_t k = static_cast<std::size_t>(r.steps);
  const std::size_t n = r.timeAxis.size();
  // Step by step, the three curves together: the first step whose figures
  // are not all finite.
  const bool nonlinear = !Linearised(r.model);
  for (std::size_t i = 0; i < k && i < r.sweepArea.size(); ++i) {
    for (const Bad& bad : {NotFinite("sweepArea", r.sweepArea[i]),
                           NotFinite("peakVel", r.peakVel[i]),
                           r.hasEbbVel ? NotFinite("peakEbbVel", r.ebbVel[i]) : Bad{},
                           NotFinite("equilVel", r.equilVel[i])}) {
      if (bad)
        return Explain(inputs, Mode::Sweep, {bad.figure, bad.value, i + 1}, &r, nonlinear);
    }
  }
  Bad bad;
  for (const Bad& b : {NotFinite("hydRadius", r.hydRadius),
                       FirstNotFinite("timeAxis", r.timeAxis, n, false),
                       FirstNotFinite("velocity", r.velocity, n, false)})
    if (!bad && b) bad = b;
  if (!bad && r.crossingFound) {
    for (const Bad& b : {NotFinite("crossArea", r.crossArea), NotFinite("crossVel", r.crossVel),
                         NotFinite("ampRatio", r.ampRatio),
                         FirstNotFinite("seaTide", r.seaTide, n, false),
                         FirstNotFinite("bayTide", r.bayTide, n, false)})
      if (!bad && b) bad = b;
  }
  if (!bad && r.crossingFound && r.crossing) bad = FiguresNotFinite(r.crossing->figures);
  for (const Equilibrium& e : r.equilibria) {
    if (!bad) bad = NotFinite("an equilibrium's area", e.area);
    if (!bad) bad = NotFinite("an equilibrium's velocity", e.velocity);
  }
  if (bad) return Explain(inputs, Mode::Sweep, bad, &r, nonlinear);
  return {};
}

}  // namespace zef::study
