#include "study/runs/sweep_warnings.h"

#include <cstddef>
#include <string>
#include <vector>

#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

std::optional<CaseWarning> SweepPerimeter(const CaseInputs& inputs, const SweepResult& result) {
  const CaseInputs& c = inputs;
  const SweepResult& r = result;
  const std::size_t k = static_cast<std::size_t>(r.steps);
  if (k == 0) return std::nullopt;
  const double largest = LargestArea(c.perimeter);
  // The trial areas grow step by step: the first one beyond the largest.
  std::size_t first = k;
  for (std::size_t i = 0; i < k; ++i) {
    if (r.sweepArea[i] > largest) {
      first = i;
      break;
    }
  }
  if (first == k) return std::nullopt;
  const char* area = AreaUnit(c.unitSystem);
  std::string what = FormatShortest(c.perimeter) + " " + LengthUnit(c.unitSystem) +
                     " can hold at most " + FormatForReading(largest) + " " + area +
                     " (a half-circle's area, perimeter^2/(2 pi)); the trial areas of ";
  what += first + 1 == k ? "step " + std::to_string(k) + " (" + FormatForReading(r.sweepArea[k - 1])
                         : "steps " + std::to_string(first + 1) + " to " + std::to_string(k) +
                               " (" + FormatForReading(r.sweepArea[first]) + " to " +
                               FormatForReading(r.sweepArea[k - 1]);
  what += std::string(" ") + area + ") are larger, and their hydraulic radius more than " +
          "any channel of that area has";
  std::vector<const Equilibrium*> above;
  for (const Equilibrium& e : r.equilibria)
    if (e.area > largest) above.push_back(&e);
  if (!r.equilibria.empty()) {
    if (above.empty()) {
      what += r.equilibria.size() == 1 ? "; the equilibrium is below that area"
                                       : "; the equilibria are all below that area";
    } else {
      what += above.size() == 1 ? "; so is the equilibrium at " : "; so are the equilibria at ";
      for (std::size_t i = 0; i < above.size(); ++i) {
        if (i > 0) what += i + 1 == above.size() ? " and " : ", ";
        what += FormatForReading(above[i]->area) + " " + area + " (" + KindName(above[i]->kind) + ")";
      }
    }
  }
  return CaseWarning{WarningKind::PerimeterTooSmall, KeyName(Key::Perimeter), what};
}

}  // namespace zef::study
