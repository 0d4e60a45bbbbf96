#include "study/runs/result_csv.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "study/case/number_format.h"

namespace zef::study {

namespace {

void Row(std::string& out, std::initializer_list<double> values) {
  bool first = true;
  for (double v : values) {
    if (!first) out += ',';
    first = false;
    AppendShortest(out, v);
  }
  out += "\r\n";
}

}  // namespace

std::string SectionCsv(const SectionResult& result) {
  const SectionResult& r = result;
  std::string out = "timeAxis,seaTide,bayTide,velocity\r\n";
  for (std::size_t i = 0; i < r.timeAxis.size(); ++i)
    Row(out, {r.timeAxis[i], r.seaTide[i], r.bayTide[i], r.velocity[i]});
  return out;
}

namespace {

// The curves of the sweeps, each model's a column of its own; the ebb peak
// of those that have it when `ebb`.
std::string Curves(const std::vector<const SweepResult*>& results, bool ebb) {
  const bool several = results.size() > 1;
  auto suffix = [&](const SweepResult& r) {
    return several ? std::string(".") + ModelName(r) : std::string();
  };
  std::string out = "step,sweepArea";
  for (const SweepResult* r : results) out += ",peakVel" + suffix(*r);
  for (const SweepResult* r : results)
    if (ebb && r->hasEbbVel) out += ",peakEbbVel" + suffix(*r);
  out += ",equilVel";
  // The marks per step (1 or 0) of a model that marks its steps (the
  // nonlinear one): the periodic state found to the tolerance, and the area
  // able to carry the river.
  for (const SweepResult* r : results)
    if (!r->stepConverged.empty()) out += ",converged" + suffix(*r) + ",carriesRiver" + suffix(*r);
  out += "\r\n";
  std::size_t steps = 0;
  for (const SweepResult* r : results) steps = std::max(steps, static_cast<std::size_t>(r->steps));
  for (std::size_t i = 0; i < steps; ++i) {
    // Every model sweeps the same trial areas: the area and the equilibrium
    // velocity from the first that made the step.
    const SweepResult* reached = nullptr;
    for (const SweepResult* r : results)
      if (!reached && i < static_cast<std::size_t>(r->steps)) reached = r;
    out += std::to_string(i + 1);
    out += ',';
    AppendShortest(out, reached->sweepArea[i]);
    auto cell = [&](const SweepResult& r, const SweepArray& a) {
      out += ',';
      if (i < static_cast<std::size_t>(r.steps)) AppendShortest(out, a[i]);
    };
    for (const SweepResult* r : results) cell(*r, r->peakVel);
    for (const SweepResult* r : results)
      if (ebb && r->hasEbbVel) cell(*r, r->ebbVel);
    out += ',';
    AppendShortest(out, reached->equilVel[i]);
    auto mark = [&](const SweepResult& r, const std::vector<bool>& f) {
      out += ',';
      if (i < static_cast<std::size_t>(r.steps)) out += i < f.size() && !f[i] ? '0' : '1';
    };
    for (const SweepResult* r : results)
      if (!r->stepConverged.empty()) {
        mark(*r, r->stepConverged);
        mark(*r, r->carriesRiver);
      }
    out += "\r\n";
  }
  return out;
}

}  // namespace

std::string SweepCsv(const SweepResult& result) { return Curves({&result}, false); }

std::string SweepsCsv(const std::vector<SweepResult>& results) {
  std::vector<const SweepResult*> all;
  for (const SweepResult& r : results) all.push_back(&r);
  return Curves(all, true);
}

}  // namespace zef::study
