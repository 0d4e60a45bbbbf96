#include "study/uncertainty/uncertainty.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "study/calibration/calibration.h"
#include "study/case/case_check.h"
#include "study/case/case_error.h"
#include "study/case/number_format.h"
#include "study/models/refined_equilibria.h"
#include "study/support/parallel.h"
#include "study/runs/reading.h"
#include "study/runs/run.h"
#include "study/uncertainty/joint_normal.h"

namespace zef::study {

namespace {

constexpr const char* FrictionScaleName = "frictionScale";

struct Outcome {
  bool valid = false;
  bool resolved = false;     // the sweep's samples carry a verdict
  bool stable = false;       // at least one stable equilibrium
  bool lastStable = false;   // the library's crossing is stable
  bool converged = true;
  double area = 0.0;
  double velocity = 0.0;
  // The Sobol output: the stable area, NaN without one.
  double Output() const {
    // NaN covers both a refused sample and an unstable one, and is the mark by which SobolSums
    // drops the row; an area of 0 would enter the variance.
    return stable ? area : std::numeric_limits<double>::quiet_NaN();
  }
};

// Refines, of the sweep's equilibria, the one a sample reads: the largest
// stable one whose area is finite (StableAreaOf), tried from the last stable
// equilibrium down. Each equilibrium is refined on its own (RefineEquilibria),
// so its refined area is the same bits as when every one is refined; the
// others keep their interpolated areas, which no sample's figures read. The
// unstable small areas are the dearest to refine (a stiff channel, starts a
// sweep step apart): their solves were about 70 % of a sample's refinement.
void RefineStableAreaOnly(const CaseInputs& inputs, const Model& model, Criterion criterion,
                          SweepResult& r) {
  for (std::size_t k = r.equilibria.size(); k-- > 0;) {
    if (r.equilibria[k].kind != EquilibriumKind::Stable) continue;
    std::vector<Equilibrium> one{r.equilibria[k]};
    RefineEquilibria(inputs, model, criterion, r, one);
    r.equilibria[k] = one.front();
    if (std::isfinite(BestArea(r.equilibria[k]))) return;
  }
}

// The sweep of the case with the inputs at `x`, and its stable crossing.
Outcome Evaluate(const CaseInputs& base, const std::vector<UncertainInput>& uncertain,
                 const double* x, const Model& model, Criterion criterion) {
  CaseInputs c = base;
  for (std::size_t i = 0; i < uncertain.size(); ++i)
    if (uncertain[i].key) SetValue(c, *uncertain[i].key, x[i]);
  for (std::size_t i = 0; i < uncertain.size(); ++i) {
    if (uncertain[i].key) continue;
    const CaseInputs keyed = c;
    ApplyFit(c, keyed, FitInput::FrictionScale, x[i]);
  }
  Outcome out;
  for (std::size_t i = 0; i < uncertain.size(); ++i)
    if (!uncertain[i].key && !(std::isfinite(x[i]) && x[i] > 0.0)) return out;
  if (!CheckCase(c, Mode::Sweep).empty()) return out;
  out.valid = true;
  SweepResult r = RunSweep(c, model, criterion, Refine::No);
  RefineStableAreaOnly(c, model, criterion, r);
  const StableArea s = StableAreaOf(c, r, model);
  out.converged = Converged(r);
  out.resolved = s.resolved;
  if (!s.resolved) return out;
  out.stable = s.stable;
  out.lastStable = s.lastStable;
  out.area = s.area;
  out.velocity = s.velocity;
  return out;
}

// Refuses a distribution over a key that the model does not take at some
// of its values (the river flow under the linear model, say): the samples
// would drop it without a word. The case is probed at the distribution's
// 5, 50 and 95 % quantiles.
void CheckModelTakes(const CaseInputs& base, const std::vector<UncertainInput>& uncertain,
                     const Model& model) {
  for (const UncertainInput& u : uncertain) {
    // The friction scale has no key that the model could refuse.
    if (!u.key) continue;
    const std::string name = KeyName(*u.key);
    for (double level : {0.05, 0.5, 0.95}) {
      // Each probe moves one key and leaves the others at the case's values. Only refusals naming
      // that key count, since the constructor has already tested the case itself.
      CaseInputs probe = base;
      SetValue(probe, *u.key, u.distribution.Quantile(level));
      for (const CaseError& e : model.Refusals(probe))
        if (e.key == name)
          throw UncertaintyError(name + ": a distribution over it " + e.what);
    }
  }
}

void CheckInputs(const CaseInputs& base, const std::vector<UncertainInput>& uncertain,
                 const UncertaintyOptions& o) {
  if (uncertain.empty())
    throw UncertaintyError("no uncertain input: give at least one input and its distribution");
  for (std::size_t i = 0; i < uncertain.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (uncertain[i].Name() == uncertain[j].Name())
        throw UncertaintyError(uncertain[i].Name() + ": given twice");
  // The case's own rules, as for --set: a key its sea tide does not read.
  const auto named = [](Key key) { return std::string(KeyName(key)); };
  for (const UncertainInput& u : uncertain)
    if (u.key)
      if (const std::string why = SeaKeyConflict(*u.key, SeaForcingOf(base), named); !why.empty())
        throw UncertaintyError(u.Name() + ": " + why);
  for (const UncertainInput& u : uncertain)
    if ((u.key == Key::PrismCoef || u.key == Key::PrismExp) && !IsCustomRelation(base.relationSet))
      throw UncertaintyError(u.Name() + ": read only with a custom relation, and the case's "
                             "relationSet " + std::to_string(base.relationSet) + " is built in");
  if (o.samples == 0) throw UncertaintyError("the number of samples must be at least 1");
  if (o.sobol && o.samples < 2)
    throw UncertaintyError("Sobol indices need at least 2 samples");
  if (!(o.confidence > 0.0 && o.confidence < 1.0))
    throw UncertaintyError("confidence: must be above 0 and below 1, got " +
                           FormatShortest(o.confidence));
}

}  // namespace

StableArea StableAreaOf(const CaseInputs& inputs, const SweepResult& r, const Model& model,
                        const ReadingOptions& options, Reading* reading) {
  StableArea s;
  Reading read = ReadResult(inputs, r, model, options);
  s.resolved = read.resolved;
  s.verdict = read.verdict;
  s.checkedScale = read.checkedScale;
  if (reading != nullptr) *reading = std::move(read);
  if (!s.resolved) return s;
  const Equilibrium* last = nullptr;
  for (const Equilibrium& e : r.equilibria)
    if (e.kind == EquilibriumKind::Stable && std::isfinite(BestArea(e))) last = &e;
  if (last == nullptr) return s;
  s.stable = true;
  s.lastStable = r.crossingFound && !r.equilibria.empty() && last == &r.equilibria.back();
  s.area = BestArea(*last);
  s.velocity = BestVelocity(*last);
  return s;
}

std::string UncertainInput::Name() const {
  return key ? KeyName(*key) : FrictionScaleName;
}

// Splits at the first '=' and trims spaces around the name and before the distribution: " manningN
// = lognormal:0.03,0.25" gives manningN and "lognormal:0.03,0.25". The result is returned only
// when both halves parse.
std::optional<UncertainInput> ParseUncertainInput(std::string_view text, std::string& problem) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    problem = "expected INPUT=DISTRIBUTION, e.g. manningN=lognormal:0.03,0.25";
    return std::nullopt;
  }
  std::string_view name = text.substr(0, eq);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  UncertainInput u;
  if (name == "frictionScale" || name == "friction_scale") {
    u.key = std::nullopt;
  } else {
    // The unit system and the relation set are choices, not real values to draw, and the area is
    // what the sweep itself runs over.
    const std::optional<Key> key = KeyFromName(name);
    if (!key || *key == Key::UnitSystem || *key == Key::RelationSet || *key == Key::Area) {
      problem = "\"" + ForMessage(name) +
                "\" is not an input a sweep can vary (use a sweep key such as manningN, "
                "or frictionScale)";
      return std::nullopt;
    }
    u.key = key;
  }
  std::string_view rest = text.substr(eq + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::optional<Distribution> d = ParseDistribution(rest, problem);
  if (!d) return std::nullopt;
  u.distribution = *d;
  return u;
}

SampleBlock ComputeSamples(const CaseInputs& inputs, const std::vector<UncertainInput>& uncertain,
                           const UncertaintyOptions& options, std::uint64_t start,
                           std::size_t count, const Model& model) {
  const CaseInputs& base = inputs;
  const UncertaintyOptions& o = options;
  const std::size_t D = uncertain.size();
  const std::vector<std::vector<std::size_t>> factors = SobolFactors(uncertain);
  const std::size_t F = factors.size();
  const unsigned dims = static_cast<unsigned>(o.sobol ? 2 * D : D);
  const SampleDesign design(o.sampling, o.samples, dims, o.seed);
  SampleBlock block;
  block.start = start;
  block.count = count;
  block.inputs = D;
  block.factors = F;
  block.values.assign(count * D, 0.0);
  block.valid.assign(count, 0);
  block.resolved.assign(count, 0);
  block.stable.assign(count, 0);
  block.lastStable.assign(count, 0);
  block.converged.assign(count, 1);
  block.area.assign(count, 0.0);
  block.velocity.assign(count, 0.0);
  if (o.sobol) {
    block.fA.assign(count, 0.0);
    block.fB.assign(count, 0.0);
    block.fAB.assign(count * F, 0.0);
  }
  ParallelFor(count, o.threads, [&](std::size_t i) {
    const std::uint64_t j = start + i;
    double* a = &block.values[i * D];
    std::vector<double> ua(D);
    for (unsigned d = 0; d < D; ++d) ua[d] = design.Uniform(j, d);
    DrawInputs(uncertain, ua.data(), a);
    const Outcome out = Evaluate(base, uncertain, a, model, o.criterion);
    block.valid[i] = out.valid ? 1 : 0;
    block.resolved[i] = out.resolved ? 1 : 0;
    block.stable[i] = out.stable ? 1 : 0;
    block.lastStable[i] = out.lastStable ? 1 : 0;
    block.converged[i] = out.converged ? 1 : 0;
    block.area[i] = out.area;
    block.velocity[i] = out.velocity;
    if (!o.sobol) return;
    block.fA[i] = out.Output();
    std::vector<double> b(D), ab(D), ub(D), uab(D);
    for (unsigned d = 0; d < D; ++d) ub[d] = design.Uniform(j, static_cast<unsigned>(D) + d);
    DrawInputs(uncertain, ub.data(), b.data());
    block.fB[i] = Evaluate(base, uncertain, b.data(), model, o.criterion).Output();
    // A with the factor's inputs from B: a group's together.
    for (std::size_t k = 0; k < F; ++k) {
      uab = ua;
      for (std::size_t d : factors[k]) uab[d] = ub[d];
      DrawInputs(uncertain, uab.data(), ab.data());
      block.fAB[i * F + k] = Evaluate(base, uncertain, ab.data(), model, o.criterion).Output();
    }
  });
  return block;
}

UncertaintyAccumulator::UncertaintyAccumulator(const CaseInputs& inputs,
                                               const std::vector<UncertainInput>& uncertain,
                                               const UncertaintyOptions& options,
                                               const Model& model)
    : options_(options),
      inputs_(uncertain.size()),
      factors_(SobolFactors(uncertain)),
      sobol_(factors_.size(), options.sobol ? options.bootstrap : 0u, options.seed, 0.0) {
  for (const std::vector<std::size_t>& f : factors_)
    factorNames_.push_back(FactorName(uncertain, f));
  const CaseInputs& base = inputs;
  const UncertaintyOptions& o = options;
  CheckInputs(base, uncertain, o);
  // An input the model does not take would be dropped without a word.
  if (const std::string refused = Refusals(base, model); !refused.empty())
    throw UncertaintyError(refused);
  CheckModelTakes(base, uncertain, model);
  result_.samples = o.samples;
  // The case itself read as `zefcalc sweep` reads it, with a smaller
  // areaScale that resolves its curves where it needs one and, with a
  // river, the note where the larger peak reads it otherwise.
  Reading reading;
  const StableArea s = StableAreaOf(base, RunSweep(base, model, o.criterion), model,
                                    {true, true, o.spelling}, &reading);
  result_.deterministicRiver = std::move(reading.river);
  result_.deterministicNotes = std::move(reading.notes);
  result_.deterministicWarnings = std::move(reading.warnings);
  result_.deterministicResolved = s.resolved;
  result_.deterministicVerdict = s.verdict;
  result_.deterministicCheckedScale = s.checkedScale;
  result_.deterministicStable = s.stable;
  result_.deterministicArea = s.area;
  result_.deterministicVelocity = s.velocity;
  // The Sobol sums are kept about the case's own stable area.
  sobol_ = SobolSums(factors_.size(), o.sobol ? o.bootstrap : 0u, o.seed,
                     result_.deterministicStable ? result_.deterministicArea : 0.0);
}

void UncertaintyAccumulator::Add(const SampleBlock& b) {
  if (b.start != next_ || b.inputs != inputs_ || b.count > options_.samples - next_ ||
      b.valid.size() != b.count || b.values.size() != b.count * b.inputs ||
      b.resolved.size() != b.count ||
      b.stable.size() != b.count || b.lastStable.size() != b.count ||
      b.converged.size() != b.count ||
      (options_.sobol && (b.factors != factors_.size() || b.fAB.size() != b.count * b.factors)))
    throw UncertaintyError("sample block " + std::to_string(b.start) + "+" +
                           std::to_string(b.count) + " does not follow sample " +
                           std::to_string(next_) + " of this study");
  for (std::size_t i = 0; i < b.count; ++i) {
    if (!b.valid[i]) ++result_.refused;
    if (b.valid[i] && !b.resolved[i]) ++result_.unresolved;
    if (b.valid[i] && !b.converged[i]) ++result_.unconverged;
    if (b.lastStable[i]) ++result_.lastCrossingStableSamples;
    if (b.stable[i]) {
      ++result_.stableSamples;
      result_.areas.Add(b.area[i]);
      velocities_.Add(b.velocity[i]);
    }
  }
  if (options_.sobol)
    sobol_.Add(b.start, b.count, b.fA.data(), b.fB.data(), b.fAB.data(), options_.threads);
  next_ += b.count;
}

UncertaintyResult UncertaintyAccumulator::Result() const {
  if (next_ != options_.samples)
    throw UncertaintyError("the study has " + std::to_string(next_) + " of its " +
                           std::to_string(options_.samples) + " samples");
  UncertaintyResult r = result_;
  const std::uint64_t valid = r.samples - r.refused - r.unresolved;
  const auto share = [valid](std::uint64_t n) {
    return valid > 0 ? static_cast<double>(n) / static_cast<double>(valid)
                     : std::numeric_limits<double>::quiet_NaN();
  };
  r.probabilityStable = share(r.stableSamples);
  r.probabilityLastCrossingStable = share(r.lastCrossingStableSamples);
  for (std::size_t k = 0; k < QuantileSet::Levels.size(); ++k) {
    r.stableArea.values[k] = r.areas.Quantile(QuantileSet::Levels[k]);
    r.stableVelocity.values[k] = velocities_.Quantile(QuantileSet::Levels[k]);
  }
  if (options_.sobol) {
    r.sobol = sobol_.Indices(options_.confidence);
    r.sobolNames = factorNames_;
    r.sobolRows = sobol_.rows();
  }
  return r;
}

UncertaintyResult RunUncertainty(const CaseInputs& inputs,
                                 const std::vector<UncertainInput>& uncertain,
                                 const UncertaintyOptions& options, const Model& model,
                                 const std::function<void(const SampleRecord&)>& record) {
  const CaseInputs& base = inputs;
  const UncertaintyOptions& o = options;
  UncertaintyAccumulator sum(base, uncertain, o, model);
  const std::size_t chunk = std::max<std::size_t>(o.chunk, 1);
  const std::size_t D = uncertain.size();
  for (std::uint64_t start = 0; start < o.samples; start += chunk) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, o.samples - start));
    const SampleBlock block = ComputeSamples(base, uncertain, o, start, n, model);
    if (record) {
      SampleRecord s;
      for (std::size_t i = 0; i < n; ++i) {
        s.index = start + i;
        s.values.assign(block.values.begin() + static_cast<std::ptrdiff_t>(i * D),
                        block.values.begin() + static_cast<std::ptrdiff_t>((i + 1) * D));
        s.valid = block.valid[i] != 0;
        s.resolved = block.resolved[i] != 0;
        s.stable = block.stable[i] != 0;
        s.lastStable = block.lastStable[i] != 0;
        s.converged = block.converged[i] != 0;
        s.area = block.area[i];
        s.velocity = block.velocity[i];
        record(s);
      }
    }
    sum.Add(block);
    if (o.progress) o.progress(start + n);
  }
  return sum.Result();
}

}  // namespace zef::study
