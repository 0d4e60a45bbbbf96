// Bindings of the calibration and uncertainty studies (study/calibration/calibration.h,
// study/uncertainty/uncertainty.h): dicts and float64 arrays in, dicts and arrays out,
// names in snake_case as Python spells them, the work without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "study/case/run_cost.h"
#include "study/calibration/calibrated_reading.h"
#include "study/calibration/calibration.h"
#include "study/case/case_check.h"
#include "study/case/case_error.h"
#include "study/case/keys.h"
#include "study/models/convention_warnings.h"
#include "study/models/model_registry.h"
#include "study/models/quantities.h"
#include "study/runs/reading.h"
#include "study/uncertainty/joint_normal.h"
#include "study/uncertainty/uncertainty.h"

namespace py = pybind11;

namespace {

namespace study = zef::study;

// The library's conventions that decide this use of the model, in Python's
// spelling.
py::list ConventionWarningList(const study::CaseInputs& in, const study::Model& model,
                               const study::ConventionQuery& use) {
  py::list out;
  // The texts arrive with the models already in Python's spelling, but the input keys in them are
  // still converted here. The result is a Python list, so this must run while the GIL is held.
  for (const std::string& w :
       study::ConventionWarnings(in, model, use, study::ModelSpelling::Python))
    out.append(study::SnakeCaseKeys(w));
  return out;
}

// "lagHighWater" -> "lag_high_water".
std::string Snake(const std::string& camel) {
  std::string out;
  // Each capital becomes an underscore and its lower-case letter, and everything else passes
  // through, so a name without capitals comes back unchanged. A run of capitals is split letter by
  // letter: "fAB" would give "f_a_b". The casts to unsigned char matter because the cctype
  // functions are undefined for negative char values.
  for (char c : camel) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

// A message with the keys, quantities and fit inputs in Python's spelling.
std::string PythonSpelling(const std::string& text) {
  std::string s = study::SnakeCaseKeys(text);
  std::vector<std::string> names;
  for (study::Figure q : study::MeasurableFigures()) names.emplace_back(study::FigureName(q).json);
  names.emplace_back(study::FitInputName(study::FitInput::FrictionScale));
  for (const std::string& name : names) {
    const std::string snake = Snake(name);
    std::size_t at = 0;
    while ((at = s.find(name, at)) != std::string::npos) {
      const bool before = at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_');
      const std::size_t end = at + name.size();
      const bool after = end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_');
      if (before || after) {
        at = end;
        continue;
      }
      s.replace(at, name.size(), snake);
      at += snake.size();
    }
  }
  return s;
}

// Turns an unknown model name into a ValueError that carries the registry's explanation. The
// caller gets a reference to an object it does not own, and Request stores its address, so the
// model has to outlive every request made from it.
const study::Model& ModelOf(const std::string& name) {
  std::string problem;
  const study::Model* m = study::ModelByName(name, problem);
  if (!m) throw py::value_error("model: " + problem);
  return *m;
}

py::array_t<double> Doubles(const std::vector<double>& v) {
  py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
  // The data is copied, so the array does not depend on the vector's lifetime. The check for empty
  // is needed because data() of an empty vector may be null, which memcpy must not be given even
  // for zero bytes.
  if (!v.empty()) std::memcpy(a.mutable_data(), v.data(), v.size() * sizeof(double));
  return a;
}

py::array_t<bool> Flags(const std::vector<unsigned char>& v) {
  py::array_t<bool> a(static_cast<py::ssize_t>(v.size()));
  bool* out = a.mutable_data();
  // Any nonzero byte becomes true, so the array holds only proper bool values.
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] != 0;
  return a;
}

std::vector<double> ToDoubles(const py::handle& obj) {
  // The flags make numpy convert other numeric types and deliver contiguous row-major data. That
  // is what allows the plain pointer range below, and it flattens a two-dimensional array row by
  // row. On failure ensure clears the Python error and returns an empty handle, so the ValueError
  // here is what the caller sees.
  const auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(obj);
  if (!a) throw py::value_error("sample block: not an array of numbers");
  return std::vector<double>(a.data(), a.data() + a.size());
}

std::vector<unsigned char> ToFlags(const py::handle& obj) {
  const auto a = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(obj);
  if (!a) throw py::value_error("sample block: not an array of flags");
  std::vector<unsigned char> out(static_cast<std::size_t>(a.size()));
  // Flags are normalised to 0 or 1, the reverse of what Flags does on the way out.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = a.data()[i] ? 1 : 0;
  return out;
}

// --- calibrate

py::dict Calibrate(const py::dict& values, const std::vector<std::string>& fit,
                   const std::vector<std::tuple<std::string, double, std::optional<double>>>& targets,
                   const std::string& modelName, const std::optional<double>& areaScale) {
  const study::Model& model = ModelOf(modelName);
  // The study layer refuses an empty request too; here the message names
  // the Python argument.
  if (fit.empty())
    throw py::value_error("fit: name at least one input to fit (" +
                          PythonSpelling(study::FitInputChoices()) + ")");
  if (targets.empty())
    throw py::value_error("targets: give at least one measured quantity and its value");
  study::CalibrationRequest request;
  for (const std::string& f : fit) {
    const std::optional<study::FitInput> input = study::FitInputFromName(f);
    if (!input)
      throw py::value_error("fit: " + f + " is not an input calibration fits (use " +
                            PythonSpelling(study::FitInputChoices()) + ")");
    request.fit.push_back(*input);
  }
  // A quantity named by its old name is read, its note returned (Python
  // warns of it), and its figures given under the old name too.
  py::list oldNames;
  std::vector<const char*> alsoAs;
  for (const auto& [name, value, sd] : targets) {
    const std::optional<study::NamedFigure> q = study::FigureFromName(name);
    if (!q || !study::IsMeasurable(q->figure)) {
      std::string all;
      for (study::Figure each : study::MeasurableFigures())
        all += (all.empty() ? "" : ", ") + std::string(study::FigureName(each).python);
      throw py::value_error("targets: unknown quantity \"" + name + "\" (use one of " + all + ")");
    }
    if (sd && !(*sd > 0.0))
      throw py::value_error("targets: " + name + ": the uncertainty must be a positive number");
    request.targets.push_back({q->figure, value, sd});
    alsoAs.push_back(q->oldName ? study::FigureName(q->figure).pythonAlias : nullptr);
    if (q->oldName) oldNames.append(study::OldNameNote(name, q->figure));
  }
  const study::CaseInputs in = BuildCase(study::Mode::Section, values);
  // An area_scale beside the area makes the case a sweep's too, checked as
  // one before the fit, so that a bad one is told and not passed over.
  if (areaScale) {
    study::CaseInputs swept = in;
    swept.areaScale = *areaScale;
    const std::vector<study::CaseError> errors = study::CheckCase(swept, study::Mode::Sweep);
    if (!errors.empty()) throw py::value_error(PythonSpelling(study::JoinErrors(errors)));
  }
  study::ConventionQuery use{study::ConventionUse::Calibration, study::Criterion::Flood, {}};
  for (const study::Target& t : request.targets) use.targets.push_back(t.quantity);
  py::list conventions = ConventionWarningList(in, model, use);
  study::CalibrationResult r;
  std::optional<study::Reading> reading;
  try {
    py::gil_scoped_release unlocked;
    r = study::Calibrate(in, request, model);
    if (areaScale) {
      // The calibrated case's sweep, read as the tool's calibrate reads it.
      study::CaseInputs fitted = r.fitted;
      fitted.areaScale = *areaScale;
      study::ReadingOptions options;
      options.spelling = study::ModelSpelling::Python;
      reading = study::CalibratedReading(fitted, model, options);
    }
  } catch (const study::CalibrationError& e) {
    throw py::value_error(PythonSpelling(e.what()));
  }
  py::dict fitted, achieved, residual, target;
  for (std::size_t i = 0; i < request.fit.size(); ++i)
    fitted[py::str(Snake(study::FitInputName(request.fit[i])))] = r.values[i];
  for (std::size_t k = 0; k < request.targets.size(); ++k) {
    const py::str name(study::FigureName(request.targets[k].quantity).python);
    achieved[name] = r.achieved[k];
    residual[name] = r.residuals[k];
    if (alsoAs[k] != nullptr) {
      achieved[py::str(alsoAs[k])] = r.achieved[k];
      residual[py::str(alsoAs[k])] = r.residuals[k];
    }
  }
  py::dict d;
  d["fitted"] = fitted;
  d["achieved"] = achieved;
  d["residual"] = residual;
  d["iterations"] = r.iterations;
  d["evaluations"] = r.evaluations;
  d["method"] = r.method;
  if (r.standardErrors) {
    py::dict se;
    for (std::size_t i = 0; i < request.fit.size(); ++i)
      se[py::str(Snake(study::FitInputName(request.fit[i])))] = (*r.standardErrors)[i];
    d["standard_errors"] = se;
  } else {
    d["standard_errors"] = py::none();
  }
  py::list notes;
  for (const std::string& n : r.notes) notes.append(PythonSpelling(n));
  d["notes"] = notes;
  py::list misfits;
  for (const std::string& m : r.misfits) misfits.append(PythonSpelling(m));
  d["misfits"] = misfits;
  // The reading's warnings follow the section's, each said to be the
  // calibrated case's sweep's, as the tool's calibrate says them.
  if (reading) {
    py::list readingNotes;
    if (!reading->river.empty()) readingNotes.append(study::SnakeCaseKeys(reading->river));
    for (const std::string& n : reading->notes) readingNotes.append(study::SnakeCaseKeys(n));
    py::dict read;
    read["verdict"] = study::SnakeCaseKeys(reading->verdict);
    read["resolved"] = reading->resolved;
    read["checked_area_scale"] = std::isnan(reading->checkedScale)
                                     ? py::object(py::none())
                                     : py::object(py::float_(reading->checkedScale));
    read["notes"] = readingNotes;
    d["reading"] = read;
    for (const std::string& w : reading->warnings)
      conventions.append("the calibrated case's sweep: " + study::SnakeCaseKeys(w));
  } else {
    d["reading"] = py::none();
  }
  d["warnings"] = conventions;
  d["old_names"] = oldNames;
  d["inputs"] = CaseDict(r.fitted, study::Mode::Section);
  return d;
}

py::dict Quantities(const py::dict& values, const std::string& modelName) {
  const study::Model& model = ModelOf(modelName);
  const study::CaseInputs in = BuildCase(study::Mode::Section, values);
  study::SectionQuantities q;
  {
    py::gil_scoped_release unlocked;
    q = model.Quantities(in);
  }
  py::dict d;
  // Each under its one name and, for one release, the name it had before.
  for (study::Figure each : study::MeasurableFigures()) {
    if (!q.Offers(each)) continue;
    const study::FigureNames& name = study::FigureName(each);
    d[py::str(name.python)] = q.Get(each);
    if (name.pythonAlias != nullptr) d[py::str(name.pythonAlias)] = q.Get(each);
  }
  d["warnings"] = ConventionWarningList(
      in, model, {study::ConventionUse::Quantities, study::Criterion::Flood, {}});
  return d;
}

// --- uncertainty

struct Request {
  study::CaseInputs inputs;
  std::vector<study::UncertainInput> uncertain;
  study::UncertaintyOptions options;
  // Not owned. It is null only until ReadRequest fills it, and later code dereferences it without
  // a check.
  const study::Model* model = nullptr;
};

Request ReadRequest(const py::dict& values, const std::vector<std::pair<std::string, std::string>>& dists,
                    const py::dict& options) {
  Request r;
  r.model = &ModelOf(options.contains("model") ? options["model"].cast<std::string>() : "linear");
  for (const auto& [name, text] : dists) {
    std::string problem;
    const std::optional<std::vector<study::UncertainInput>> u =
        study::ParseUncertainInputs(name + "=" + text, problem);
    if (!u) throw py::value_error("distributions: " + name + ": " + PythonSpelling(problem));
    r.uncertain.insert(r.uncertain.end(), u->begin(), u->end());
  }
  study::UncertaintyOptions& o = r.options;
  o.spelling = study::ModelSpelling::Python;
  o.samples = options["samples"].cast<std::uint64_t>();
  o.seed = options["seed"].cast<std::uint64_t>();
  const std::string sampling = options["sampling"].cast<std::string>();
  if (sampling != "lhs" && sampling != "mc")
    throw py::value_error("sampling: \"" + sampling + "\" (use \"lhs\" or \"mc\")");
  o.sampling = sampling == "mc" ? study::Sampling::MonteCarlo : study::Sampling::LatinHypercube;
  o.sobol = options["sobol"].cast<bool>();
  o.bootstrap = options["bootstrap"].cast<unsigned>();
  o.confidence = options["confidence"].cast<double>();
  if (options.contains("criterion")) {
    const std::string name = options["criterion"].cast<std::string>();
    const std::optional<study::Criterion> c = study::CriterionFromName(name);
    if (!c)
      throw py::value_error("criterion: unknown criterion \"" + study::ForMessage(name) +
                            "\" (use " + study::CriterionChoices() + ")");
    o.criterion = *c;
  }
  r.inputs = BuildCase(study::Mode::Sweep, values);
  return r;
}

py::dict BlockDict(const study::SampleBlock& b) {
  py::dict d;
  d["start"] = b.start;
  d["count"] = b.count;
  d["inputs"] = b.inputs;
  d["factors"] = b.factors;
  py::array_t<double> values = Doubles(b.values);
  values.resize({static_cast<py::ssize_t>(b.count), static_cast<py::ssize_t>(b.inputs)});
  d["values"] = values;
  d["valid"] = Flags(b.valid);
  d["resolved"] = Flags(b.resolved);
  d["stable"] = Flags(b.stable);
  d["last_stable"] = Flags(b.lastStable);
  d["converged"] = Flags(b.converged);
  d["area"] = Doubles(b.area);
  d["velocity"] = Doubles(b.velocity);
  d["f_a"] = Doubles(b.fA);
  d["f_b"] = Doubles(b.fB);
  d["f_ab"] = Doubles(b.fAB);
  return d;
}

study::SampleBlock BlockOf(const py::dict& d) {
  study::SampleBlock b;
  b.start = d["start"].cast<std::uint64_t>();
  b.count = d["count"].cast<std::size_t>();
  b.inputs = d["inputs"].cast<std::size_t>();
  b.factors = d["factors"].cast<std::size_t>();
  b.values = ToDoubles(d["values"]);
  b.valid = ToFlags(d["valid"]);
  b.resolved = ToFlags(d["resolved"]);
  b.stable = ToFlags(d["stable"]);
  b.lastStable = ToFlags(d["last_stable"]);
  b.converged = ToFlags(d["converged"]);
  b.area = ToDoubles(d["area"]);
  b.velocity = ToDoubles(d["velocity"]);
  b.fA = ToDoubles(d["f_a"]);
  b.fB = ToDoubles(d["f_b"]);
  b.fAB = ToDoubles(d["f_ab"]);
  return b;
}

py::dict UncertaintyBlock(const py::dict& values,
                          const std::vector<std::pair<std::string, std::string>>& dists,
                          const py::dict& options, std::uint64_t start, std::size_t count,
                          unsigned threads) {
  // The request is parsed afresh on every call and nothing is kept between calls. Blocks meant for
  // one study must therefore be computed with the same values, distributions and options that the
  // UncertaintyStudy object was given.
  Request r = ReadRequest(values, dists, options);
  // The thread count is an argument of its own, not an entry of the options dict, so it is set
  // after parsing.
  r.options.threads = threads;
  study::SampleBlock block;
  {
    py::gil_scoped_release unlocked;
    block = study::ComputeSamples(r.inputs, r.uncertain, r.options, start, count, *r.model);
  }
  return BlockDict(block);
}

class UncertaintyStudy {
 public:
  UncertaintyStudy(const py::dict& values,
                   const std::vector<std::pair<std::string, std::string>>& dists,
                   const py::dict& options)
      : request_(ReadRequest(values, dists, options)) {
    // The same cap as the tool's, lifted by no_limit=True as --no-limit
    // lifts it there.
    const bool noLimit = options.contains("no_limit") && options["no_limit"].cast<bool>();
    const double perSample =
        request_.options.sobol ? static_cast<double>(request_.uncertain.size() + 2) : 1.0;
    if (!noLimit)
      if (const std::optional<std::string> what = study::StudySweepsProblem(
              static_cast<double>(request_.options.samples), perSample, "no_limit=True"))
        throw py::value_error("samples: " + *what);
    try {
      sum_.emplace(request_.inputs, request_.uncertain, request_.options, *request_.model);
    } catch (const study::UncertaintyError& e) {
      throw py::value_error(PythonSpelling(e.what()));
    }
  }

  void Add(const py::dict& block) {
    // The arrays are copied into C++ vectors while the GIL is still held. After the release only
    // this copy is used, never the Python dict.
    const study::SampleBlock b = BlockOf(block);
    py::gil_scoped_release unlocked;
    sum_->Add(b);
  }

  py::dict Result() const {
    const study::UncertaintyResult r = sum_->Result();
    auto quantiles = [](const study::QuantileSet& q) {
      py::dict d;
      const char* keys[] = {"q05", "q25", "q50", "q75", "q95"};
      for (std::size_t k = 0; k < q.values.size(); ++k) d[keys[k]] = q.values[k];
      return d;
    };
    py::dict d;
    d["samples"] = r.samples;
    d["refused"] = r.refused;
    d["unresolved"] = r.unresolved;
    d["stable_samples"] = r.stableSamples;
    d["probability_stable"] = r.probabilityStable;
    d["probability_last_crossing_stable"] = r.probabilityLastCrossingStable;
    d["unconverged"] = r.unconverged;
    d["stable_area"] = quantiles(r.stableArea);
    d["stable_velocity"] = quantiles(r.stableVelocity);
    // The case's own reading, as the tool's uncertainty prints it.
    d["deterministic_resolved"] = r.deterministicResolved;
    d["deterministic_reading"] = PythonSpelling(r.deterministicVerdict);
    d["deterministic_checked_area_scale"] = r.deterministicCheckedScale;
    d["deterministic_stable"] = r.deterministicStable;
    d["deterministic_area"] = r.deterministicArea;
    d["deterministic_velocity"] = r.deterministicVelocity;
    // What the case's reading says beside its verdict: the river's areas
    // and notes, then its warnings, each as the reader gives them.
    py::list notes, warned;
    if (!r.deterministicRiver.empty()) notes.append(PythonSpelling(r.deterministicRiver));
    for (const std::string& n : r.deterministicNotes) notes.append(PythonSpelling(n));
    for (const std::string& w : r.deterministicWarnings) warned.append(PythonSpelling(w));
    d["deterministic_notes"] = notes;
    d["deterministic_warnings"] = warned;
    py::list sobol;
    for (const study::SobolIndex& s : r.sobol)
      sobol.append(py::make_tuple(s.first, s.total, s.firstInterval[0], s.firstInterval[1],
                                  s.totalInterval[0], s.totalInterval[1]));
    d["sobol"] = sobol;
    d["sobol_rows"] = r.sobolRows;
    py::list factors;
    for (const std::string& f : r.sobolNames) factors.append(py::str(study::SnakeCaseKeys(f)));
    d["sobol_names"] = factors;
    py::list names;
    for (const study::UncertainInput& u : request_.uncertain)
      names.append(py::str(u.key ? study::KeyName(*u.key, study::KeyStyle::Snake) : "friction_scale"));
    d["names"] = names;
    return d;
  }

 private:
  Request request_;
  // Optional only to let the constructor build it late. A constructor that finishes has filled it,
  // which is why Add and Result dereference it unchecked.
  std::optional<study::UncertaintyAccumulator> sum_;
};

}  // namespace

void BindStudies(py::module_& m) {
  m.def("calibrate", &Calibrate, py::arg("values"), py::arg("fit"), py::arg("targets"),
        py::arg("model") = "linear", py::arg("area_scale") = py::none(),
        "Inputs of a section case fitted to measured quantities, and with an "
        "area_scale the reading of the calibrated case's sweep; ValueError for a "
        "request that cannot be met.");
  m.def("quantities", &Quantities, py::arg("values"), py::arg("model") = "linear",
        "The measurable quantities of a section that the model gives.");
  m.def("uncertainty_block", &UncertaintyBlock, py::arg("values"), py::arg("distributions"),
        py::arg("options"), py::arg("start"), py::arg("count"), py::arg("threads") = 0,
        "The samples start .. start+count-1 of an uncertainty study, without the GIL.");
  py::class_<UncertaintyStudy>(m, "UncertaintyStudy")
      .def(py::init<const py::dict&, const std::vector<std::pair<std::string, std::string>>&,
                    const py::dict&>(),
           py::arg("values"), py::arg("distributions"), py::arg("options"))
      .def("add", &UncertaintyStudy::Add, py::arg("block"),
           "The next block of samples, in index order.")
      .def("result", &UncertaintyStudy::Result, "The summary once every sample is in.");
  py::register_exception<study::UncertaintyError>(m, "UncertaintyError", PyExc_ValueError);
}
