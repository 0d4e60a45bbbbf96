// zefcalc._zefcalc - the compiled core of the zefcalc Python package.
//
// Bindings over the study layer (study/): Python values become its
// InputValue, its checks, runs, table loop and thread pool do the work, and
// the results become dicts of floats and float64 arrays, which the
// pure-Python layer turns into its result classes. Messages are the study
// layer's, with the keys in snake_case as Python spells them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "study/case_parse.h"
#include "study/case_table.h"
#include "study/finite_answer.h"
#include "study/keys.h"
#include "study/run.h"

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

// A Python value as the study's input value: int (and numpy integers) as an
// integer, float (and anything else with __float__) as a real, str as a
// string; everything else, bool included, is refused by its type name.
InputValue ToInputValue(py::handle obj) {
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

// The case's inputs as a dict of snake_case names, the keys its mode
// requires only (prism_coef / prism_exp only for a custom relation).
py::dict InputsDict(const study::CaseInputs& in, study::Mode mode) {
  py::dict d;
  for (study::Key key : study::AllKeys()) {
    if (!study::KeyRequired(key, mode, in.relationSet)) continue;
    const char* name = study::KeyName(key, study::KeyStyle::Snake);
    if (key == study::Key::UnitSystem)
      d[name] = in.unitSystem;
    else if (key == study::Key::RelationSet)
      d[name] = in.relationSet;
    else
      d[name] = study::GetValue(in, key);
  }
  return d;
}

// The checked case of a dict of inputs; ValueError naming every problem.
study::CaseInputs Build(study::Mode mode, const py::dict& values) {
  study::CaseBuilder builder(mode);
  for (auto item : values)
    builder.Set(py::str(item.first).cast<std::string>(), ToInputValue(item.second));
  const std::optional<study::CaseInputs> inputs = builder.Finish();
  if (!inputs) throw py::value_error(study::SnakeCaseKeys(study::JoinErrors(builder.Errors())));
  return *inputs;
}

// A case whose results are not finite is bad input, as in every front end.
void RaiseIfNotFinite(const std::string& why) {
  if (!why.empty()) throw py::value_error(study::SnakeCaseKeys(why));
}

py::dict Section(const py::dict& values) {
  const study::CaseInputs in = Build(study::Mode::Section, values);
  study::SectionResult r;
  {
    py::gil_scoped_release unlocked;
    r = study::RunSection(in);
  }
  RaiseIfNotFinite(study::SectionNotFinite(in, r));
  py::dict d;
  d["inputs"] = InputsDict(in, study::Mode::Section);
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

py::dict Sweep(const py::dict& values) {
  const study::CaseInputs in = Build(study::Mode::Sweep, values);
  study::SweepResult r;
  {
    py::gil_scoped_release unlocked;
    r = study::RunSweep(in);
  }
  RaiseIfNotFinite(study::SweepNotFinite(in, r));
  const auto k = static_cast<std::size_t>(r.steps);
  py::dict d;
  d["inputs"] = InputsDict(in, study::Mode::Sweep);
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
    eq.append(py::make_tuple(e.area, e.velocity, study::KindName(e.kind),
                             e.lower));
  }
  d["equilibria"] = eq;
  return d;
}

// A column's values: a float64 or integer array fast, anything else value
// by value. None and NaN are missing values.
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
    if (item.is_none() ||
        (PyFloat_Check(item.ptr()) && std::isnan(PyFloat_AsDouble(item.ptr()))))
      out.emplace_back(std::nullopt);
    else
      out.emplace_back(ToInputValue(item));
  }
  return out;
}

std::string ColumnName(py::handle name) { return py::str(name).cast<std::string>(); }

// The table's problems as a whole, as ValueError in Python's spelling.
[[noreturn]] void RaiseTableError(const study::TableError& e) {
  throw py::value_error(study::SnakeCaseKeys(e.what()));
}

void CheckColumns(const py::list& names) {
  std::vector<std::string> n;
  for (py::handle name : names) n.push_back(ColumnName(name));
  try {
    study::CheckTableColumns(n);
  } catch (const study::TableError& e) {
    RaiseTableError(e);
  }
}

py::dict Study(const py::dict& columns, std::size_t rows, unsigned threads) {
  std::vector<study::TableColumn> cols;
  cols.reserve(columns.size());
  for (auto item : columns) {
    study::TableColumn c;
    c.name = ColumnName(item.first);
    if (c.name != study::LabelColumn) c.values = ToValues(item.second);
    cols.push_back(std::move(c));
  }
  study::RowOptions options;
  options.threads = threads;
  options.snakeCaseMessages = true;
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
        ": " + what);
  py::dict d;
  d["length"] = study::LengthUnit(*units);
  d["area"] = study::AreaUnit(*units);
  d["velocity"] = study::VelocityUnit(*units);
  return d;
}

py::tuple Strings(const std::array<const char*, 5>& names) {
  py::tuple t(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) t[i] = py::str(names[i]);
  return t;
}

}  // namespace

PYBIND11_MODULE(_zefcalc, m) {
  m.doc() = "Compiled core of the zefcalc package; use the zefcalc package itself.";
  m.attr("SERIES_LENGTH") = ZEFCALC_SERIES_LENGTH;
  m.attr("MAX_SWEEP_STEPS") = ZEFCALC_MAX_SWEEP_STEPS;
  m.attr("NO_CROSSING") = ZEFCALC_NO_CROSSING;
  m.attr("STATUS_OK") = study::StatusOk;
  m.attr("STATUS_NO_CROSSING") = study::StatusNoCrossing;
  m.attr("LABEL_COLUMN") = study::LabelColumn;
  m.attr("STUDY_OUTPUTS") = Strings(study::OutputColumns(study::KeyStyle::Snake));
  m.def("section", &Section, py::arg("values"),
        "ZefCalib on a dict of inputs; ValueError naming the input at fault.");
  m.def("sweep", &Sweep, py::arg("values"),
        "ZefCalc on a dict of inputs; ValueError naming the input at fault.");
  m.def("check_columns", &CheckColumns, py::arg("names"),
        "The checks of a study's columns as a whole; ValueError naming the "
        "column at fault.");
  m.def("study", &Study, py::arg("columns"), py::arg("rows"),
        py::arg("threads") = 0,
        "Sweeps of every row of the columns on `threads` threads (0: all "
        "cores), without the GIL; ValueError for the columns as a whole.");
  m.def("keys", &Keys, "The input keys and their units.");
  m.def("units", &Units, py::arg("unit_system"),
        "Unit symbols of lengths, areas and velocities in a unit system.");
}
