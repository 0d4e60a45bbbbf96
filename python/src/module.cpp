// zefcalc._zefcalc - the compiled core of the zefcalc Python package.
//
// Thin bindings over core.h: Python values become the tools' InputValue,
// results become dicts of floats and float64 arrays, which the pure-Python
// layer (zefcalc/__init__.py) turns into its result classes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core.h"

namespace py = pybind11;

namespace {

using zef::study::InputValue;

std::string TypeName(py::handle obj) {
  return py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>();
}

bool IsBool(py::handle obj) {
  if (PyBool_Check(obj.ptr())) return true;
  const std::string name = TypeName(obj);
  return name == "bool_";  // numpy's boolean scalar
}

// A Python value as the tools' input value: int (and numpy integers) as an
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

std::vector<zefpy::NamedValue> ToNamedValues(const py::dict& values) {
  std::vector<zefpy::NamedValue> out;
  out.reserve(values.size());
  for (auto item : values) {
    out.emplace_back(py::str(item.first).cast<std::string>(),
                     ToInputValue(item.second));
  }
  return out;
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

// The case's inputs as a dict of snake_case names, the keys of its mode only
// (and prism_coef / prism_exp only for a custom relation).
py::dict InputsDict(const zefpy::CaseInputs& in, zefpy::Mode mode) {
  py::dict d;
  for (zefpy::Key key : zef::study::AllKeys()) {
    if (!zef::study::KeyApplies(key, mode)) continue;
    if (!zef::study::KeyRequired(key, mode, in.relationSet)) continue;
    const char* name = zef::study::KeyName(key, zef::study::KeyStyle::Snake);
    if (key == zefpy::Key::UnitSystem) {
      d[name] = in.unitSystem;
    } else if (key == zefpy::Key::RelationSet) {
      d[name] = in.relationSet;
    } else {
      d[name] = zef::study::GetValue(in, key);
    }
  }
  return d;
}

zefpy::CaseInputs Build(zefpy::Mode mode, const py::dict& values) {
  const zefpy::BuiltCase built = zefpy::BuildCase(mode, ToNamedValues(values));
  if (!built.inputs) throw py::value_error(built.error);
  return *built.inputs;
}

py::dict Section(const py::dict& values) {
  const zefpy::CaseInputs in = Build(zefpy::Mode::Section, values);
  zef::study::SectionResult r;
  {
    py::gil_scoped_release unlocked;
    r = zef::study::RunSection(in);
  }
  py::dict d;
  d["inputs"] = InputsDict(in, zefpy::Mode::Section);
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
  const zefpy::CaseInputs in = Build(zefpy::Mode::Sweep, values);
  zef::study::SweepResult r;
  {
    py::gil_scoped_release unlocked;
    r = zef::study::RunSweep(in);
  }
  const auto k = static_cast<std::size_t>(r.steps);
  py::dict d;
  d["inputs"] = InputsDict(in, zefpy::Mode::Sweep);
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
  for (const zef::study::Equilibrium& e : r.equilibria) {
    eq.append(py::make_tuple(e.area, e.velocity, zef::study::KindName(e.kind),
                             e.lower));
  }
  d["equilibria"] = eq;
  return d;
}

// One study column: a float64 or integer array fast, anything else value by
// value. None and NaN are missing values.
zefpy::StudyColumn ToColumn(const std::string& name, py::handle values) {
  zefpy::StudyColumn c;
  c.name = name;
  py::array arr = py::array::ensure(values);
  if (arr && arr.ndim() == 1 && arr.dtype().kind() == 'f') {
    auto a = py::array_t<double, py::array::forcecast>::ensure(arr);
    auto v = a.unchecked<1>();
    c.values.reserve(static_cast<std::size_t>(v.shape(0)));
    for (py::ssize_t i = 0; i < v.shape(0); ++i) {
      if (std::isnan(v(i))) {
        c.values.emplace_back(std::nullopt);
      } else {
        c.values.emplace_back(InputValue::FromReal(v(i)));
      }
    }
    return c;
  }
  if (arr && arr.ndim() == 1 &&
      (arr.dtype().kind() == 'i' || arr.dtype().kind() == 'u')) {
    auto a = py::array_t<std::int64_t, py::array::forcecast>::ensure(arr);
    auto v = a.unchecked<1>();
    c.values.reserve(static_cast<std::size_t>(v.shape(0)));
    for (py::ssize_t i = 0; i < v.shape(0); ++i) {
      c.values.emplace_back(InputValue::FromInteger(v(i)));
    }
    return c;
  }
  PyErr_Clear();  // ensure() leaves an error behind when it fails
  for (py::handle item : py::iter(values)) {
    if (item.is_none() ||
        (PyFloat_Check(item.ptr()) && std::isnan(PyFloat_AsDouble(item.ptr())))) {
      c.values.emplace_back(std::nullopt);
    } else {
      c.values.emplace_back(ToInputValue(item));
    }
  }
  return c;
}

py::dict Study(const py::dict& columns, std::size_t rows, unsigned threads) {
  std::vector<zefpy::StudyColumn> cols;
  cols.reserve(columns.size());
  for (auto item : columns) {
    cols.push_back(ToColumn(py::str(item.first).cast<std::string>(), item.second));
  }
  zefpy::StudyResults r;
  {
    py::gil_scoped_release unlocked;
    zefpy::RunStudy(cols, rows, threads, &r);
  }
  py::dict d;
  py::array_t<std::int32_t> steps(static_cast<py::ssize_t>(rows));
  if (rows > 0) {
    std::memcpy(steps.mutable_data(), r.steps.data(), rows * sizeof(std::int32_t));
  }
  d["steps"] = steps;
  d["cross_area"] = Array(r.crossArea.data(), rows);
  d["cross_vel"] = Array(r.crossVel.data(), rows);
  d["amp_ratio"] = Array(r.ampRatio.data(), rows);
  d["status"] = r.status;
  return d;
}

// The input keys: (snake_case, camelCase, section key, sweep key, unit SI,
// unit English), in the tools' order.
py::list Keys() {
  py::list out;
  for (zefpy::Key key : zef::study::AllKeys()) {
    out.append(py::make_tuple(
        zef::study::KeyName(key, zef::study::KeyStyle::Snake),
        zef::study::KeyName(key, zef::study::KeyStyle::Camel),
        zef::study::KeyApplies(key, zefpy::Mode::Section),
        zef::study::KeyApplies(key, zefpy::Mode::Sweep),
        zef::study::KeyUnit(key, 1), zef::study::KeyUnit(key, 0)));
  }
  return out;
}

py::dict Units(std::int32_t unitSystem) {
  py::dict d;
  d["length"] = zef::study::LengthUnit(unitSystem);
  d["area"] = zef::study::AreaUnit(unitSystem);
  d["velocity"] = zef::study::VelocityUnit(unitSystem);
  return d;
}

}  // namespace

PYBIND11_MODULE(_zefcalc, m) {
  m.doc() = "Compiled core of the zefcalc package; use the zefcalc package itself.";
  m.attr("SERIES_LENGTH") = ZEFCALC_SERIES_LENGTH;
  m.attr("MAX_SWEEP_STEPS") = ZEFCALC_MAX_SWEEP_STEPS;
  m.attr("NO_CROSSING") = ZEFCALC_NO_CROSSING;
  m.attr("STATUS_OK") = zefpy::StatusOk;
  m.attr("STATUS_NO_CROSSING") = zefpy::StatusNoCrossing;
  m.def("section", &Section, py::arg("values"),
        "ZefCalib on a dict of inputs; ValueError naming the input at fault.");
  m.def("sweep", &Sweep, py::arg("values"),
        "ZefCalc on a dict of inputs; ValueError naming the input at fault.");
  m.def("study", &Study, py::arg("columns"), py::arg("rows"),
        py::arg("threads") = 0,
        "Sweeps of every row of the columns on `threads` threads (0: all "
        "cores), without the GIL.");
  m.def("keys", &Keys, "The input keys and their units.");
  m.def("units", &Units, py::arg("unit_system"),
        "Unit symbols of lengths, areas and velocities in a unit system.");
  m.def("snake_keys", [](const std::string& text) { return zefpy::SnakeKeys(text); },
        py::arg("text"), "The text with camelCase input names in snake_case.");
}
