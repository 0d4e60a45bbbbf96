// zefcalc._zefcalc - the compiled core of the zefcalc Python package.
//
// Bindings over the study layer (study/): Python values become its
// InputValue, its checks, runs, table loop and thread pool do the work, and
// the results become dicts of floats and float64 arrays, which the
// pure-Python layer turns into its result classes. Messages are the study
// layer's, with the keys in snake_case as Python spells them.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "study/case/case_parse.h"
#include "study/runs/case_table.h"
#include "study/case/case_warnings.h"
#include "study/models/convention_warnings.h"
#include "study/models/finite_answer.h"
#include "study/case/keys.h"
#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/models/quantities.h"
#include "study/runs/reading.h"
#include "study/runs/run.h"
#include "bindings.h"
#include "study/systems/system_answer.h"
#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"
#include "study/systems/system_field.h"
#include "study/systems/system_file.h"

namespace py = pybind11;

namespace {

namespace study = zef::study;
using study::InputValue;

std::string TypeName(py::handle obj) {
  return py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>();
}

bool IsBool(py::handle obj) {
  if (PyBool_Check(obj.ptr())) return true;
  const std::string name = TypeName(obj);
  return name == "bool_";  // numpy's boolean scalar
}

// pandas' missing value, pd.NA, known by its type (pandas need not be
// loaded for anything else).
bool IsPandasNA(py::handle obj) {
  if (TypeName(obj) != "NAType") return false;
  const py::object module = py::type::handle_of(obj).attr("__module__");
  return py::str(module).cast<std::string>().rfind("pandas", 0) == 0;
}

// A Python value as the study's input value: int (and numpy integers) as an
// integer, float (and anything else with __float__) as a real, str as a
// string; a 0-d NumPy array as the scalar it holds; pd.NA as NaN, the
// missing value of a float; everything else, bool included, is refused by
// its type name.
InputValue ToInputValue(py::handle handle) {
  py::object obj = py::reinterpret_borrow<py::object>(handle);
  if (py::isinstance<py::array>(obj) && py::array(obj).ndim() == 0) obj = obj.attr("item")();
  if (IsPandasNA(obj)) return InputValue::FromReal(std::nan(""));
  PyObject* p = obj.ptr();
  if (IsBool(obj)) return InputValue::FromOther(TypeName(obj));
  if (PyUnicode_Check(p)) return InputValue::FromString(obj.cast<std::string>());
  if (PyFloat_Check(p)) return InputValue::FromReal(PyFloat_AsDouble(p));
  if (PyLong_Check(p) || PyIndex_Check(p)) {
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(p));
    if (!index) throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow == 0) {
      if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
      return InputValue::FromInteger(static_cast<std::int64_t>(v));
    }
    // Beyond 64 bits: as the nearest double (a relation set that large is
    // refused as out of range; an area that large is simply large).
    const double d = PyLong_AsDouble(index.ptr());
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();  // beyond the doubles too
      return InputValue::FromReal(overflow < 0 ? -HUGE_VAL : HUGE_VAL);
    }
    return InputValue::FromReal(d);
  }
  if (PyObject_HasAttrString(p, "__float__") != 0 &&
      !PyBytes_Check(p) && !PyComplex_Check(p)) {
    const double d = PyFloat_AsDouble(p);
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return InputValue::FromReal(d);
  }
  return InputValue::FromOther(TypeName(obj));
}

py::array_t<double> Array(const double* data, std::size_t n) {
  py::array_t<double> a(static_cast<py::ssize_t>(n));
  if (n > 0) std::memcpy(a.mutable_data(), data, n * sizeof(double));
  return a;
}

template <std::size_t N>
py::array_t<double> Array(const std::array<double, N>& data) {
  return Array(data.data(), N);
}

// The case's inputs as a dict of snake_case names, the keys it lists
// (study::KeyListed: prism_coef / prism_exp only for a custom relation, the
// nonlinear model's inputs where the case uses them; constituents as a list
// of dicts).
py::dict InputsDict(const study::CaseInputs& in, study::Mode mode) {
  py::dict d;
  for (study::Key key : study::AllKeys()) {
    if (!study::KeyListed(in, key, mode)) continue;
    const char* name = study::KeyName(key, study::KeyStyle::Snake);
    switch (study::KindOf(key)) {
      case study::KeyKind::UnitSystem: d[name] = in.unitSystem; break;
      case study::KeyKind::Integer: d[name] = in.relationSet; break;
      case study::KeyKind::Path: d[name] = in.seaLevelFile; break;
      case study::KeyKind::Tables: {
        py::list list;
        for (const study::Constituent& c : in.constituents) {
          py::dict t;
          t["amplitude"] = c.amplitude;
          t["period"] = c.period;
          t["phase"] = c.phaseDeg;
          list.append(t);
        }
        d[name] = list;
        break;
      }
      case study::KeyKind::Real: d[name] = study::GetValue(in, key); break;
    }
  }
  return d;
}

bool IsText(py::handle h) { return PyUnicode_Check(h.ptr()) || PyBytes_Check(h.ptr()); }

bool IsMapping(py::handle h) {
  // (PyMapping_Check is true of every sequence too.)
  return py::isinstance(h, py::module_::import("collections.abc").attr("Mapping"));
}

// Whether a value is a list of constituents at all: a sequence that is
// neither text nor a mapping.
bool IsConstituentList(py::handle value) {
  return !IsText(value) && !IsMapping(value) && PySequence_Check(value.ptr()) != 0;
}

// The constituents of a Python sequence whose items are mappings of
// amplitude, period and phase, or sequences (amplitude, period[, phase]).
std::vector<study::ConstituentInput> ToConstituents(py::handle value) {
  auto isMapping = IsMapping;
  auto isText = IsText;
  std::vector<study::ConstituentInput> out;
  for (py::handle item : py::iter(value)) {
    study::ConstituentInput t;
    if (isMapping(item)) {
      const py::dict fields(py::reinterpret_borrow<py::object>(item));
      for (auto field : fields)
        t.fields.emplace_back(py::str(field.first).cast<std::string>(), ToInputValue(field.second));
    } else if (!isText(item) && PySequence_Check(item.ptr()) != 0) {
      const py::sequence seq = py::reinterpret_borrow<py::sequence>(item);
      if (seq.size() < 2 || seq.size() > 3) {
        t.notATable = "a sequence of " + std::to_string(seq.size()) +
                      " values (give amplitude, period and optionally phase)";
      } else {
        for (std::size_t i = 0; i < seq.size(); ++i)
          t.fields.emplace_back(study::ConstituentFields[i], ToInputValue(seq[i]));
      }
    } else {
      t.notATable = "a value of type " + TypeName(item);
    }
    out.push_back(std::move(t));
  }
  return out;
}

// A message of the case checks in Python's terms: a Python str is quoted as
// itself ("metric"), not as a case file's string ("the string \"metric\"").
std::string InPythonTerms(std::string text) {
  const std::string said = "the string \"";
  for (std::size_t at = 0; (at = text.find(said, at)) != std::string::npos;)
    text.erase(at, said.size() - 1);
  return study::SnakeCaseKeys(text);
}

// The checked case of a dict of inputs; ValueError naming every problem. A
// relative sea_level_file is read from the working directory. The case's
// warnings go to `warnings`, in Python's spelling.
study::CaseInputs Build(study::Mode mode, const py::dict& values, py::list& warnings) {
  study::CaseBuilder builder(mode);
  for (auto item : values) {
    const std::string name = py::str(item.first).cast<std::string>();
    if (study::KeyFromName(name) == study::Key::Constituent && IsConstituentList(item.second))
      builder.SetConstituents(name, ToConstituents(item.second));
    else
      builder.Set(name, ToInputValue(item.second));
  }
  const std::optional<study::CaseInputs> inputs = builder.Finish();
  if (!inputs) throw py::value_error(InPythonTerms(study::JoinErrors(builder.Errors())));
  for (const study::CaseWarning& w : builder.Warnings())
    warnings.append(study::SnakeCaseKeys(w.Text()));
  return *inputs;
}

// The model of a model argument, by the registry's names.
const study::Model& ModelNamed(const std::string& name) {
  std::string problem;
  const study::Model* m = study::ModelByName(name, problem);
  if (m == nullptr) throw py::value_error("model: " + problem);
  return *m;
}

study::Criterion CriterionNamed(const std::string& name) {
  const std::optional<study::Criterion> c = study::CriterionFromName(name);
  if (!c)
    throw py::value_error("criterion: unknown criterion \"" + study::ForMessage(name) +
                          "\" (use " + study::CriterionChoices() + ")");
  return *c;
}

// What the model does not take of the case, as ValueError, with the first
// registered model that takes what it refuses.
void RaiseIfRefused(const study::CaseInputs& in, const study::Model& model) {
  const std::vector<study::CaseError> refused = model.Refusals(in);
  if (refused.empty()) return;
  std::string hint;
  if (const std::optional<study::Key> key = study::KeyFromName(refused.front().key))
    for (const study::Model* m : study::AllModels())
      if (m->Takes(*key)) {
        hint = std::string(" (pass model=\"") + m->Name() + "\")";
        break;
      }
  throw py::value_error(study::SnakeCaseKeys(study::JoinErrors(refused)) + hint);
}

// The snake_case names of the figures a model reports (Model::Figures).
py::list FigureNames(const study::Model& model) {
  py::list out;
  for (study::Figure f : model.Figures()) out.append(study::FigureName(f).python);
  return out;
}

// Every figure of a section and its names, in the order of the enum: the
// one table Python's result attributes, QUANTITIES and old names read.
py::list Figures() {
  py::list out;
  for (study::Figure f : study::AllFigures()) {
    const study::FigureNames& n = study::FigureName(f);
    py::dict d;
    d["name"] = n.python;
    d["json"] = n.json;
    d["old_name"] = n.pythonAlias != nullptr ? py::object(py::str(n.pythonAlias)) : py::none();
    d["old_json"] = n.jsonAlias != nullptr ? py::object(py::str(n.jsonAlias)) : py::none();
    d["meaning"] = study::FigureMeaning(f);
    d["units"] = py::make_tuple(study::FigureUnit(f, study::EnglishUnits),
                                study::FigureUnit(f, study::SIUnits));
    d["reported"] = static_cast<std::size_t>(f) < study::ReportedFigureCount;
    d["measurable"] = study::IsMeasurable(f);
    out.append(d);
  }
  return out;
}

// The old name's note, as the tool says it (Python warns of it).
std::string OldFigureName(const std::string& name) {
  const std::optional<study::NamedFigure> f = study::FigureFromName(name);
  if (!f || !f->oldName) throw py::value_error(name + ": not an old name of a figure");
  return study::OldNameNote(name, f->figure);
}

// The registered models and what each says of itself, in the registry's
// order: the one list Python's MODELS, its messages and docstrings read.
py::list Models() {
  py::list out;
  for (const study::Model* m : study::AllModels()) {
    py::dict d;
    d["name"] = m->Name();
    d["description"] = m->Description();
    d["linearised"] = m->Linearised();
    d["cost"] = study::CostName(m->Cost());
    py::list refused;
    for (study::Key k : m->RefusedKeys()) refused.append(study::KeyName(k, study::KeyStyle::Snake));
    d["refused_keys"] = refused;
    d["figures"] = FigureNames(*m);
    d["default"] = m == &study::DefaultModel();
    out.append(d);
  }
  return out;
}

// The further figures of a section that its model gives, in snake_case,
// each under its one name and, for one release, the name it had before
// (peak_flood_vel, peak_ebb_vel) with the same value; `converged` where
// the model iterates.
void FigureEntries(py::dict& d, const study::SectionFigures& f) {
  for (study::Figure figure : study::ReportedFigures()) {
    const std::optional<double> v = f.Get(figure);
    if (!v) continue;
    const study::FigureNames& name = study::FigureName(figure);
    d[name.python] = *v;
    if (name.pythonAlias != nullptr) d[name.pythonAlias] = *v;
  }
  if (f.converged) d["converged"] = *f.converged;
}

// A section's result as a dict in snake_case: its inputs, model, figures
// and series.
py::dict SectionDict(const study::CaseInputs& in, const study::SectionResult& r) {
  py::dict d;
  d["inputs"] = InputsDict(in, study::Mode::Section);
  d["model"] = study::ModelName(r);
  std::string problem;
  if (const study::Model* m = study::ModelByName(study::ModelName(r), problem))
    d["figures"] = FigureNames(*m);
  FigureEntries(d, r.figures);
  d["hyd_radius"] = r.hydRadius;
  d["amp_ratio"] = r.ampRatio;
  d["equil_vel"] = r.equilVel;
  d["area"] = r.areaOut;
  d["time_axis"] = Array(r.timeAxis);
  d["sea_tide"] = Array(r.seaTide);
  d["bay_tide"] = Array(r.bayTide);
  d["velocity"] = Array(r.velocity);
  return d;
}

// A case whose results are not finite is bad input, as in every front end.
void RaiseIfNotFinite(const std::string& why) {
  if (!why.empty()) throw py::value_error(study::SnakeCaseKeys(why));
}

py::dict Section(const py::dict& values, const std::string& modelName) {
  const study::Model& model = ModelNamed(modelName);
  py::list warnings;
  const study::CaseInputs in = Build(study::Mode::Section, values, warnings);
  RaiseIfRefused(in, model);
  study::SectionResult r;
  {
    py::gil_scoped_release unlocked;
    r = study::RunSection(in, model);
  }
  RaiseIfNotFinite(study::SectionNotFinite(in, r));
  for (const std::string& w : study::ConventionWarnings(
           in, model, {study::ConventionUse::Section, study::Criterion::Flood, {}},
           study::ModelSpelling::Python))
    warnings.append(study::SnakeCaseKeys(w));
  py::dict d = SectionDict(in, r);
  d["warnings"] = warnings;
  return d;
}

py::dict Sweep(const py::dict& values, const std::string& modelName,
               const std::string& criterionName) {
  const study::Model& model = ModelNamed(modelName);
  const study::Criterion criterion = CriterionNamed(criterionName);
  py::list warnings;
  const study::CaseInputs in = Build(study::Mode::Sweep, values, warnings);
  RaiseIfRefused(in, model);
  study::SweepResult r;
  {
    py::gil_scoped_release unlocked;
    r = study::RunSweep(in, model, criterion);
  }
  RaiseIfNotFinite(study::SweepNotFinite(in, r));
  const auto k = static_cast<std::size_t>(r.steps);
  py::dict d;
  d["inputs"] = InputsDict(in, study::Mode::Sweep);
  d["model"] = study::ModelName(r);
  d["figures"] = FigureNames(model);
  d["criterion"] = study::CriterionName(r.criterion);
  if (r.hasEbbVel) d["peak_ebb_vel"] = Array(r.ebbVel.data(), k);
  if (r.crossing) {
    if (r.crossing->figures.converged) d["converged"] = study::Converged(r);
    if (r.crossingFound) {
      // The inlet at the crossing in full, as a section of that area.
      study::CaseInputs atInputs = in;
      atInputs.area = r.crossArea;
      d["crossing"] = SectionDict(atInputs, *r.crossing);
    }
  }
  d["steps"] = r.steps;
  d["sweep_area"] = Array(r.sweepArea.data(), k);
  d["peak_vel"] = Array(r.peakVel.data(), k);
  d["equil_vel"] = Array(r.equilVel.data(), k);
  d["crossed"] = r.crossingFound;
  d["cross_area"] = r.crossArea;
  d["cross_vel"] = r.crossVel;
  d["amp_ratio"] = r.ampRatio;
  d["hyd_radius"] = r.hydRadius;
  d["time_axis"] = Array(r.timeAxis);
  d["velocity"] = Array(r.velocity);
  d["sea_tide"] = Array(r.seaTide);
  d["bay_tide"] = Array(r.bayTide);
  py::list eq;
  for (const study::Equilibrium& e : r.equilibria) {
    // The refined root where the sweep found it (the reading's), else None.
    const py::object refinedArea = e.refined ? py::object(py::float_(e.refinedArea)) : py::none();
    const py::object refinedVelocity =
        e.refined ? py::object(py::float_(e.refinedVelocity)) : py::none();
    eq.append(py::make_tuple(e.area, e.velocity, study::KindName(e.kind), e.lower, refinedArea,
                             refinedVelocity, e.jump));
  }
  d["equilibria"] = eq;
  // The reading of the sweep, as the tool prints it.
  study::ReadingOptions readingOptions;
  readingOptions.spelling = study::ModelSpelling::Python;
  study::Reading reading;
  {
    py::gil_scoped_release unlocked;
    reading = study::ReadResult(in, r, model, readingOptions);
  }
  d["reading"] = study::SnakeCaseKeys(reading.verdict);
  py::list notes;
  if (!reading.river.empty()) notes.append(study::SnakeCaseKeys(reading.river));
  for (const std::string& n : reading.notes) notes.append(study::SnakeCaseKeys(n));
  d["notes"] = notes;
  for (const std::string& w : reading.warnings) warnings.append(study::SnakeCaseKeys(w));
  d["warnings"] = warnings;
  return d;
}

// A column's values: a float64 or integer array fast, anything else value
// by value. None, NaN and pd.NA are missing values.
std::vector<std::optional<InputValue>> ToValues(py::handle values) {
  std::vector<std::optional<InputValue>> out;
  py::array arr = py::array::ensure(values);
  if (arr && arr.ndim() == 1 && arr.dtype().kind() == 'f') {
    auto a = py::array_t<double, py::array::forcecast>::ensure(arr);
    auto v = a.unchecked<1>();
    out.reserve(static_cast<std::size_t>(v.shape(0)));
    for (py::ssize_t i = 0; i < v.shape(0); ++i) {
      if (std::isnan(v(i)))
        out.emplace_back(std::nullopt);
      else
        out.emplace_back(InputValue::FromReal(v(i)));
    }
    return out;
  }
  if (arr && arr.ndim() == 1 &&
      (arr.dtype().kind() == 'i' || arr.dtype().kind() == 'u')) {
    auto a = py::array_t<std::int64_t, py::array::forcecast>::ensure(arr);
    auto v = a.unchecked<1>();
    out.reserve(static_cast<std::size_t>(v.shape(0)));
    for (py::ssize_t i = 0; i < v.shape(0); ++i)
      out.emplace_back(InputValue::FromInteger(v(i)));
    return out;
  }
  PyErr_Clear();  // ensure() leaves an error behind when it fails
  for (py::handle item : py::iter(values)) {
    if (item.is_none()) {
      out.emplace_back(std::nullopt);
      continue;
    }
    // Text in a column of mixed types is read as a CSV file's cell is (the
    // batch's rule): "0" is a number there, and an empty cell not given.
    if (PyUnicode_Check(item.ptr())) {
      std::string text = item.cast<std::string>();
      if (text.find_first_not_of(" \t") == std::string::npos)
        out.emplace_back(std::nullopt);
      else
        out.emplace_back(InputValue::FromText(std::move(text)));
      continue;
    }
    // NaN of any float type, and pd.NA, are missing values.
    InputValue v = ToInputValue(item);
    if (v.kind == InputValue::Kind::Real && std::isnan(v.real))
      out.emplace_back(std::nullopt);
    else
      out.emplace_back(std::move(v));
  }
  return out;
}

std::string ColumnName(py::handle name) { return py::str(name).cast<std::string>(); }

// The table's problems as a whole, as ValueError in Python's spelling.
[[noreturn]] void RaiseTableError(const study::TableError& e) {
  throw py::value_error(study::SnakeCaseKeys(e.what()));
}

// The role of each column ("input", "pass" or "result"), once the columns
// are accepted as a whole.
py::list CheckColumns(const py::list& names) {
  std::vector<std::string> n;
  for (py::handle name : names) n.push_back(ColumnName(name));
  study::TableLayout layout;
  try {
    layout = study::CheckTableColumns(n);
  } catch (const study::TableError& e) {
    RaiseTableError(e);
  }
  py::list roles;
  for (study::ColumnRole role : layout.role)
    roles.append(role == study::ColumnRole::Input      ? "input"
                 : role == study::ColumnRole::Model  ? "model"
                 : role == study::ColumnRole::Result ? "result"
                                                      : "pass");
  return roles;
}

py::dict Study(const py::dict& columns, std::size_t rows, unsigned threads,
               const std::optional<std::string>& modelName,
               const std::string& criterionName) {
  std::vector<study::TableColumn> cols;
  cols.reserve(columns.size());
  for (auto item : columns) {
    study::TableColumn c;
    c.name = ColumnName(item.first);
    c.values = ToValues(item.second);
    cols.push_back(std::move(c));
  }
  study::RowOptions options;
  options.threads = threads;
  options.snakeCaseMessages = true;
  if (modelName) options.model = &ModelNamed(*modelName);
  options.criterion = CriterionNamed(criterionName);
  study::TableResults r;
  try {
    py::gil_scoped_release unlocked;
    r = study::RunTable(cols, rows, options);
  } catch (const study::TableError& e) {
    RaiseTableError(e);
  }
  py::dict d;
  py::array_t<std::int32_t> steps(static_cast<py::ssize_t>(rows));
  if (rows > 0)
    std::memcpy(steps.mutable_data(), r.steps.data(), rows * sizeof(std::int32_t));
  d["steps"] = steps;
  d["cross_area"] = Array(r.crossArea.data(), rows);
  d["cross_vel"] = Array(r.crossVel.data(), rows);
  d["amp_ratio"] = Array(r.ampRatio.data(), rows);
  d["status"] = r.status;
  // The reading of each row's sweep, as the tool's batch writes it.
  std::vector<std::string> kind, reading;
  std::vector<double> stable, unstable;
  for (const study::RowReading& x : r.reading) {
    kind.emplace_back(x.crossKind);
    reading.push_back(study::SnakeCaseKeys(x.verdict));
    stable.push_back(x.stableArea);
    unstable.push_back(x.unstableArea);
  }
  d["cross_kind"] = kind;
  d["stable_area"] = Array(stable.data(), rows);
  d["unstable_area"] = Array(unstable.data(), rows);
  d["reading"] = reading;
  // (text, rows, first row) of each kind of warning the rows had.
  py::list warnings;
  for (int k = 0; k < study::WarningKindCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (r.warnings.rows[i] == 0) continue;
    warnings.append(py::make_tuple(
        study::SnakeCaseKeys(study::RowWarningText(static_cast<study::WarningKind>(k))),
        r.warnings.rows[i], r.warnings.first[i]));
  }
  d["warnings"] = warnings;
  return d;
}

// The input keys: (snake_case, camelCase, section key, sweep key, required
// for a built-in relation, unit SI, unit English), in the study's order.
py::list Keys() {
  py::list out;
  for (study::Key key : study::AllKeys()) {
    out.append(py::make_tuple(
        study::KeyName(key, study::KeyStyle::Snake),
        study::KeyName(key, study::KeyStyle::Camel),
        study::KeyApplies(key, study::Mode::Section),
        study::KeyApplies(key, study::Mode::Sweep),
        study::KeyRequired(key, study::Mode::Sweep, study::FirstBuiltInRelation),
        study::KeyUnit(key, study::SIUnits), study::KeyUnit(key, study::EnglishUnits)));
  }
  return out;
}

// The unit symbols of a unit system given as the inputs take it (0, 1,
// "SI", "English"); ValueError otherwise, in the words of the case checks.
py::dict Units(py::handle unitSystem) {
  std::string what;
  const std::optional<std::int32_t> units =
      study::ReadUnitSystem(ToInputValue(unitSystem), what);
  if (!units)
    throw py::value_error(
        std::string(study::KeyName(study::Key::UnitSystem, study::KeyStyle::Snake)) +
        ": " + InPythonTerms(what));
  py::dict d;
  d["length"] = study::LengthUnit(*units);
  d["area"] = study::AreaUnit(*units);
  d["velocity"] = study::VelocityUnit(*units);
  return d;
}

py::tuple Strings(const std::array<const char*, study::OutputColumnCount>& names) {
  py::tuple t(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) t[i] = py::str(names[i]);
  return t;
}

// --- Systems of inlets: the tables of a dict as the case file holds them.

study::SystemTable SystemTableOf(py::handle table, const std::string& kind,
                                 std::vector<study::SystemTable>* inner,
                                 std::vector<std::string>& problems) {
  study::SystemTable t;
  t.kind = kind;
  if (!PyDict_Check(table.ptr())) {
    problems.push_back(kind + ": must be a dict, got " + TypeName(table));
    return t;
  }
  for (auto item : py::reinterpret_borrow<py::dict>(table)) {
    const std::string key = py::str(item.first).cast<std::string>();
    if (inner != nullptr && key == "constituent") {
      if (!PyList_Check(item.second.ptr()) && !PyTuple_Check(item.second.ptr())) {
        problems.push_back(kind + ": constituent: must be a list of dicts");
        continue;
      }
      for (py::handle e : item.second) inner->push_back(SystemTableOf(e, kind + ".constituent", nullptr, problems));
      continue;
    }
    const py::handle v = item.second;
    t.fields.push_back({key, PyUnicode_Check(v.ptr()) ? InputValue::FromString(v.cast<std::string>())
                                                      : ToInputValue(v),
                        ""});
  }
  return t;
}

study::SystemCase SystemCaseOf(py::handle source) {
  std::vector<std::string> errors;
  std::optional<study::SystemCase> c;
  if (PyUnicode_Check(source.ptr()) || py::isinstance(source, py::module_::import("os").attr("PathLike"))) {
    const std::string path = py::str(py::module_::import("os").attr("fspath")(source)).cast<std::string>();
    py::gil_scoped_release unlocked;
    c = study::LoadSystem(path, errors);
  } else if (PyDict_Check(source.ptr())) {
    study::SystemInput in;
    for (auto item : py::reinterpret_borrow<py::dict>(source)) {
      const std::string key = py::str(item.first).cast<std::string>();
      if (key == "sea") {
        in.sea = SystemTableOf(item.second, "sea", &in.constituents, in.problems);
      } else if (key == "basin" || key == "channel") {
        if (!PyList_Check(item.second.ptr()) && !PyTuple_Check(item.second.ptr())) {
          in.problems.push_back(key + ": must be a list of dicts, one a " + key);
          continue;
        }
        for (py::handle e : item.second)
          (key == "basin" ? in.basins : in.channels).push_back(SystemTableOf(e, key, nullptr, in.problems));
      } else {
        in.problems.push_back(study::ForMessage(key) +
                              ": unknown table (a system has \"sea\", \"basin\" and \"channel\")");
      }
    }
    c = study::BuildSystem(in, errors);
  } else {
    throw py::type_error("system: a dict of the tables or the path of a system file, not " +
                         TypeName(source));
  }
  if (!c) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "; ") + e;
    throw py::value_error(study::SnakeCaseKeys(all));
  }
  return *c;
}

py::list Complexes(const std::vector<std::complex<double>>& v) {
  py::list l;
  for (const std::complex<double>& z : v) l.append(py::cast(z));
  return l;
}

py::array_t<double> Square(const std::vector<double>& v, std::size_t n) {
  py::array_t<double> a({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
  if (n > 0) std::memcpy(a.mutable_data(), v.data(), n * n * sizeof(double));
  return a;
}

py::dict System(py::handle source, const std::string& criterion, const py::object& pair,
                std::size_t grid, std::size_t points, unsigned threads, bool field,
                bool noLimit) {
  const std::optional<study::PeakCriterion> crit = study::CriterionFromName(criterion);
  if (!crit) throw py::value_error("criterion: must be \"flood\", \"ebb\" or \"max\", got \"" +
                                   study::ForMessage(criterion) + "\"");
  const study::SystemModel model(SystemCaseOf(source), *crit);
  const study::SystemCase& c = model.Case();
  std::size_t first = 0, second = 1;
  if (!pair.is_none()) {
    const auto names = pair.cast<std::vector<std::string>>();
    if (names.size() != 2) throw py::value_error("pair: two inlet names");
    const auto find = [&](const std::string& name) {
      for (std::size_t k = 0; k < model.InletCount(); ++k)
        if (c.channels[model.Inlets()[k]].name == name) return k;
      throw py::value_error("pair: no inlet is called \"" + study::ForMessage(name) + "\"");
    };
    first = find(names[0]);
    second = find(names[1]);
    if (first == second) throw py::value_error("pair: two different inlets are needed");
  }
  if (grid < 2) throw py::value_error("grid: at least 2 points a side");
  {
    study::EquilibriumSearchOptions o;
    o.points = points;
    o.noLimit = noLimit;
    if (const std::string refused = study::SearchCostRefusal(model, o, "points =", "no_limit=True"); !refused.empty())
      throw py::value_error(refused);
  }
  study::SystemModel::Evaluation given;
  study::SystemEquilibria eq;
  study::FlowField f;
  std::vector<study::FlowPath> paths;
  const bool withField = field && model.InletCount() >= 2;
  std::string failed;
  {
    py::gil_scoped_release unlocked;
    given = model.Evaluate(model.GivenAreas());
    failed = study::SolveFailure(model, given);
  }
  if (!failed.empty()) throw std::runtime_error(study::SnakeCaseKeys(failed));
  {
    py::gil_scoped_release unlocked;
    study::EquilibriumSearchOptions o;
    o.threads = threads;
    o.points = points;
    o.noLimit = noLimit;
    eq = study::FindSystemEquilibria(model, o);
    if (withField) {
      study::FlowFieldOptions fo;
      fo.first = first;
      fo.second = second;
      fo.points = grid;
      fo.threads = threads;
      fo.areas = study::PlaneAreas(model, eq.equilibria, first, second, nullptr);
      f = study::ComputeFlowField(model, fo);
      paths = study::FlowPaths(f, eq.equilibria);
    }
  }
  py::list inlets;
  for (std::size_t i : model.Inlets()) inlets.append(c.channels[i].name);
  py::dict channels;
  std::size_t inlet = 0;
  for (std::size_t i = 0; i < c.channels.size(); ++i) {
    const study::SystemChannel& sc = c.channels[i];
    const zef::nl::ChannelResult& r = given.result.channels[static_cast<std::size_t>(given.channelOf[i])];
    py::dict d;
    d["kind"] = sc.IsInlet() ? "inlet" : "connection";
    d["area"] = sc.channel.area;
    // Under their one name, and for one release the names they had before.
    for (const auto& [figure, v] : {std::pair{study::Figure::FloodPeakVel, r.peakFloodVel},
                                    std::pair{study::Figure::EbbPeakVel, r.peakEbbVel}}) {
      d[study::FigureName(figure).python] = v;
      d[study::FigureName(figure).pythonAlias] = v;
    }
    d["tidal_prism"] = r.tidalPrism;
    d["equil_vel"] = sc.IsInlet() ? r.equilVel : std::nan("");
    // As the tool's JSON (system_json.h): the drift where one is given,
    // uhat / ueq - 1, and the law's dA/dt.
    const bool drift = sc.IsInlet() && model.DriftGiven();
    d["littoral_drift"] = drift ? model.Drift(inlet) : std::nan("");
    d["excess"] = sc.IsInlet() ? given.rate[inlet] : std::nan("");
    d["rate"] = sc.IsInlet() ? given.areaRate[inlet] : std::nan("");
    if (sc.IsInlet()) ++inlet;
    channels[py::str(sc.name)] = d;
  }
  py::dict basins;
  for (std::size_t k = 0; k < c.basins.size(); ++k) {
    const zef::nl::BasinResult& b = given.result.basins[static_cast<std::size_t>(given.basinOf[k])];
    py::dict d;
    d["amp_ratio"] = b.ampRatio;
    d["range"] = b.range;
    basins[py::str(c.basins[k].name)] = d;
  }
  py::list equilibria;
  for (const study::SystemEquilibrium& e : eq.equilibria) {
    py::dict d;
    d["areas"] = Array(e.areas.data(), e.areas.size());
    d["kind"] = study::SystemKindName(e.kind);
    d["eigenvalues"] = Complexes(e.eigenvalues);
    d["residual"] = e.residual;
    d["jacobian"] = Square(e.jacobian, model.InletCount());
    equilibria.append(d);
  }
  py::dict out;
  out["unit_system"] = c.unitSystem;
  out["drift_given"] = model.DriftGiven();
  out["criterion"] = study::CriterionName(model.Criterion());
  out["inlets"] = inlets;
  out["channels"] = channels;
  out["basins"] = basins;
  out["equilibria"] = equilibria;
  out["evaluations"] = eq.evaluations;
  out["unconverged"] = eq.unconverged;
  out["candidates_lost"] = eq.candidatesLost;
  out["converged"] = given.found;
  if (withField) {
    py::dict fd;
    fd["first"] = f.first;
    fd["second"] = f.second;
    fd["area1"] = Array(f.area1.data(), f.area1.size());
    fd["area2"] = Array(f.area2.data(), f.area2.size());
    fd["rate1"] = Square(f.rate1, f.area1.size());
    fd["rate2"] = Square(f.rate2, f.area1.size());
    fd["areas"] = Array(f.areas.data(), f.areas.size());
    py::list pl;
    for (const study::FlowPath& p : paths)
      pl.append(py::make_tuple(p.kind == study::FlowPath::Kind::Separatrix ? "separatrix" : "trajectory",
                               Array(p.area1.data(), p.area1.size()),
                               Array(p.area2.data(), p.area2.size())));
    fd["paths"] = pl;
    out["field"] = fd;
  }
  return out;
}

}  // namespace

// For the bindings of the calibration and uncertainty studies (studies.cpp).
// The case's warnings are not repeated there: those studies report the
// figures they fit and sample, and the same case through section() or
// sweep() gives them.
study::CaseInputs BuildCase(study::Mode mode, const py::dict& values) {
  py::list warnings;
  return Build(mode, values, warnings);
}
py::dict CaseDict(const study::CaseInputs& inputs, study::Mode mode) {
  return InputsDict(inputs, mode);
}
std::vector<std::optional<InputValue>> ColumnValues(py::handle values) { return ToValues(values); }

PYBIND11_MODULE(_zefcalc, m) {
  m.doc() = "Compiled core of the zefcalc package; use the zefcalc package itself.";
  m.attr("SERIES_LENGTH") = ZEFCALC_SERIES_LENGTH;
  m.attr("MAX_SWEEP_STEPS") = ZEFCALC_MAX_SWEEP_STEPS;
  m.attr("NO_CROSSING") = ZEFCALC_NO_CROSSING;
  m.attr("STATUS_OK") = study::StatusOk;
  m.attr("STATUS_NO_CROSSING") = study::StatusNoCrossing;
  m.attr("STUDY_OUTPUTS") = Strings(study::OutputColumns(study::KeyStyle::Snake));
  m.attr("STATUS_NOT_CONVERGED") = study::StatusNotConverged;
  m.attr("MODEL_COLUMN") = study::ModelColumn;
  m.def("section", &Section, py::arg("values"), py::arg("model") = "linear",
        "A section of the model (ZefCalib for the linear one) on a dict of inputs; "
        "ValueError naming the input at fault.");
  m.def("sweep", &Sweep, py::arg("values"), py::arg("model") = "linear",
        py::arg("criterion") = "flood",
        "A sweep of the model (ZefCalc for the linear one by the flood peak) on a dict "
        "of inputs; ValueError naming the input at fault.");
  m.def("check_columns", &CheckColumns, py::arg("names"),
        "The checks of a study's columns as a whole, and each column's role "
        "(input, pass, result); ValueError naming the column at fault.");
  m.def("study", &Study, py::arg("columns"), py::arg("rows"),
        py::arg("threads") = 0, py::arg("model") = py::none(),
        py::arg("criterion") = "flood",
        "Sweeps of every row of the columns on `threads` threads (0: all "
        "cores), without the GIL; ValueError for the columns as a whole.");
  m.def("system", &System, py::arg("source"), py::arg("criterion") = "flood",
        py::arg("pair") = py::none(), py::arg("grid") = 40, py::arg("points") = 0,
        py::arg("threads") = 0, py::arg("field") = true, py::arg("no_limit") = false,
        "A system of inlets (a dict of its tables or a system file's path): "
        "the figures at the given areas, every equilibrium and the flow field "
        "of two inlets, without the GIL; ValueError naming the table and key.");
  m.def("keys", &Keys, "The input keys and their units.");
  m.def("models", &Models,
        "The registered models, each with its name, description, whether it is "
        "linearised, its cost class, the keys it refuses and the figures it reports.");
  m.def("figures", &Figures,
        "Every figure of a section: its names (snake_case, JSON, the old ones), meaning, "
        "units (English, SI), whether models report it and whether it is measurable.");
  m.def("old_figure_name", &OldFigureName, py::arg("name"),
        "The note for a figure named by its old name.");
  m.def("units", &Units, py::arg("unit_system"),
        "Unit symbols of lengths, areas and velocities in a unit system.");
  BindStudies(m);
  BindEvolution(m);
  BindCaseTools(m);
  BindSections(m);
}
