#include "study/systems/system_reading.h"

#include <cmath>
#include <vector>

#include "study/case/keys.h"
#include "study/models/equilibria.h"
#include "study/systems/system_warnings.h"

namespace zef::study {

std::optional<Reading> ReadOneInlet(const SystemModel& model,
                                    const SystemEquilibria& equilibria) {
  if (model.InletCount() != 1) return std::nullopt;
  const SystemChannel& inlet = model.Case().channels[model.Inlets().front()];
  std::vector<Equilibrium> open;
  bool closedIsStable = false;
  for (const SystemEquilibrium& e : equilibria.equilibria) {
    if (e.areas.size() != 1) continue;
    if (!(e.areas[0] > 0.0)) {
      closedIsStable = e.kind == SystemKind::Stable;
      continue;
    }
    // In one dimension an equilibrium is stable or unstable: the rate falls
    // through zero there, or rises.
    Equilibrium q{};
    q.area = e.areas[0];
    q.velocity = std::nan("");
    q.kind = e.kind == SystemKind::Stable ? EquilibriumKind::Stable : EquilibriumKind::Unstable;
    q.refined = true;
    q.refinedArea = e.areas[0];
    open.push_back(q);
  }
  Reading out;
  out.resolved = true;
  out.ranges = ReadEquilibria(open, ScanMin(inlet), ScanMax(inlet), closedIsStable);
  out.verdict = ReadingSentence(out.ranges, AreaUnit(model.Case().unitSystem));
  out.warnings = SystemPerimeterWarnings(model, equilibria);
  out.warningKinds.assign(out.warnings.size(), WarningKind::PerimeterTooSmall);
  return out;
}

}  // namespace zef::study
