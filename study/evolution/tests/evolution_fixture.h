// The cases of the evolution tests: the typical SI inlet of the examples
// with an [evolution] table, and a model whose ratio uhat / ueq has a
// closed form.
#ifndef ZEFCALC_STUDY_EVOLUTION_TESTS_FIXTURE_H
#define ZEFCALC_STUDY_EVOLUTION_TESTS_FIXTURE_H

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/sweep_rule.h"
#include "study/evolution/evolution_case.h"
#include "study/models/equilibria.h"
#include "study/models/model.h"

namespace zef::study::testing {

// A stand-in model's sweep: every trial area of the library's rule
// (model/sweep_rule.h), to its last possible step, with the peak and the
// equilibrium velocity `peak(area)` and `equil(area)`.
template <class PeakOf, class EquilOf>
SweepResult StandInSweep(const char* name, const CaseInputs& in, PeakOf peak, EquilOf equil) {
  SweepResult r;
  r.model = name;
  r.steps = MaxSweepSteps;
  double factor = SweepStart;
  for (std::size_t k = 0; k < static_cast<std::size_t>(MaxSweepSteps); ++k) {
    const double a = factor * in.areaScale;
    r.sweepArea[k] = a;
    r.peakVel[k] = peak(a);
    r.equilVel[k] = equil(a);
    factor = NextSweepFactor(factor);
  }
  return r;
}

inline std::string ExampleText(const std::string& name) {
  std::ifstream f(std::string(ZEFCALC_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// examples/typical_si_inlet.toml with `evolution` appended (TOML tables).
inline EvolutionCase TypicalEvolution(const std::string& evolution) {
  std::vector<std::string> errors;
  const std::optional<EvolutionCase> c = ReadEvolutionText(
      ExampleText("typical_si_inlet.toml") + "\n" + evolution, "typical", {}, errors);
  if (!c) {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    throw std::runtime_error(all);
  }
  return *c;
}

// The frictionless, inertia-free limit: the bay follows the sea, so the
// flow through the inlet is the bay's rise, uhat = omega a0 Ab / A, and
// with the custom relation A = c P^m the ratio is
//   uhat / ueq = omega a0 Ab / A * A T / (pi (A / c)^(1/m)) = 2 a0 Ab (c / A)^(1/m).
class BayFollowsSea final : public Model {
 public:
  static double Ratio(const CaseInputs& in, double area) {
    return 2.0 * in.tideAmp * in.bayArea * std::pow(in.prismCoef / area, 1.0 / in.prismExp);
  }
  static double Peak(const CaseInputs& in, double area) {
    return 2.0 * M_PI / in.period * in.tideAmp * in.bayArea / area;
  }
  static double Equil(const CaseInputs& in, double area) {
    return M_PI * std::pow(area / in.prismCoef, 1.0 / in.prismExp) / (area * in.period);
  }
  const char* Name() const override { return "bay follows sea"; }
  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion) const override {
    return {Peak(in, area), Equil(in, area)};
  }
  SectionResult Section(const CaseInputs& in) const override {
    SectionResult r;
    r.model = Name();
    for (std::size_t j = 0; j < r.velocity.size(); ++j) {
      r.timeAxis[j] = 0.5 * static_cast<double>(j);
      // Its largest sample is the first, cos 0 = 1: the peak exactly.
      r.velocity[j] = Peak(in, in.area) * std::cos(2.0 * M_PI * 1800.0 * static_cast<double>(j) / in.period);
    }
    r.equilVel = Equil(in, in.area);
    r.ampRatio = 1.0;
    r.areaOut = in.area;
    return r;
  }
  SweepResult Sweep(const CaseInputs& in) const override {
    SweepResult r = StandInSweep(Name(), in, [&](double a) { return Peak(in, a); },
                                 [&](double a) { return Equil(in, a); });
    const std::vector<Equilibrium> eq =
        FindEquilibria(r.sweepArea.data(), r.peakVel.data(), r.equilVel.data(), static_cast<std::size_t>(r.steps));
    r.crossingFound = !eq.empty();
    if (r.crossingFound) {
      r.crossArea = eq.back().area;
      r.crossVel = eq.back().velocity;
    }
    return r;
  }
};

// A case for it: with A = c P^m, m = 0.9, the ratio is (A* / A)^(1/m) and
// its one equilibrium A* = c (2 a0 Ab)^m = 2.5e-4 (5e6)^0.9 = 267.31 m^2,
// stable.
inline CaseInputs FollowingCase() {
  CaseInputs c;
  c.tideAmp = 0.5;
  c.areaScale = 100;
  c.bayArea = 5e6;
  c.channelLength = 500;
  c.period = 44712;
  c.perimeter = 50;
  c.unitSystem = 1;
  c.relationSet = 5;
  c.prismCoef = 2.5e-4;
  c.prismExp = 0.9;
  return c;
}

}  // namespace zef::study::testing

#endif
