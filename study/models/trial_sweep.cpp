#include "study/models/trial_sweep.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "study/case/model_numbers.h"
#include "study/support/parallel.h"

namespace zef::study {

SweepResult TrialSweep(const CaseInputs& in, const Model& model) {
  SweepResult r;
  r.model = model.Name();
  std::vector<double> areas;
  for (double factor = SweepStart; SweepGoesOn(factor, static_cast<int>(areas.size()));
       factor = NextSweepFactor(factor))
    areas.push_back(factor * in.areaScale);
  const std::size_t atOnce =
      model.Cost() == ModelCost::Instant || InsideParallelFor() ? 1 : ResolveThreads(0);
  const double stop = StopVelocity(in.unitSystem);
  std::vector<TrialPeaks> batch;
  std::size_t k = 0;
  bool stopped = false;
  for (std::size_t start = 0; start < areas.size() && !stopped; start += atOnce) {
    const std::size_t count = std::min(atOnce, areas.size() - start);
    batch.assign(count, {});
    if (count == 1) {
      batch[0] = model.PeaksAt(in, areas[start]);
    } else {
      ParallelFor(count, 0, [&](std::size_t i) { batch[i] = model.PeaksAt(in, areas[start + i]); });
    }
    for (std::size_t i = 0; i < count && !stopped; ++i, ++k) {
      r.sweepArea[k] = areas[start + i];
      r.peakVel[k] = batch[i].flood;
      r.ebbVel[k] = batch[i].ebb;
      r.equilVel[k] = batch[i].equilVel;
      r.stepsConverged = r.stepsConverged && batch[i].converged;
      stopped = SweepStops(r.peakVel.data(), static_cast<int>(k + 1), stop);
    }
  }
  r.steps = static_cast<int>(k);
  r.hasEbbVel = true;
  return r;
}

}  // namespace zef::study
