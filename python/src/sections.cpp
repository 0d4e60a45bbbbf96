// The binding of many sections at once (zefcalc.sections): columns of
// section inputs, one case a row, each row built and checked as section()
// builds it (study/case/case_parse.h), run by its model on the study's
// thread pool (study/support/parallel.h) without the GIL, and its figures
// returned as float64 columns in Python's names. A row whose inputs are
// refused gets the reason in its status and NaN figures; the others
// complete. The figures of a row do not depend on the thread count or on
// how the rows are split into calls.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "study/case/case_parse.h"
#include "study/case/case_warnings.h"
#include "study/models/finite_answer.h"
#include "study/models/model_registry.h"
#include "study/models/results.h"
#include "study/runs/case_table.h"
#include "study/case/case_error.h"
#include "study/case/keys.h"
#include "study/support/parallel.h"
#include "study/runs/run.h"

namespace py = pybind11;

namespace {

namespace study = zef::study;

struct Row {
  std::string status = study::StatusOk;
  double hydRadius = std::nan("");
  double ampRatio = std::nan("");
  double equilVel = std::nan("");
  std::array<std::optional<double>, study::FigureCount> figures{};
  std::vector<study::CaseWarning> warnings;
};

py::array_t<double> Column(const std::vector<Row>& rows, double Row::*member) {
  py::array_t<double> a(static_cast<py::ssize_t>(rows.size()));
  double* out = a.mutable_data();
  for (std::size_t i = 0; i < rows.size(); ++i) out[i] = rows[i].*member;
  return a;
}

py::dict Sections(const py::dict& columns, std::size_t rows, unsigned threads,
                  const std::string& modelName) {
  std::string problem;
  const study::Model* model = study::ModelByName(modelName, problem);
  if (model == nullptr) throw py::value_error("model: " + problem);
  std::vector<std::string> names;
  std::vector<std::vector<std::optional<study::InputValue>>> cells;
  for (auto item : columns) {
    names.push_back(py::str(item.first).cast<std::string>());
    cells.push_back(ColumnValues(item.second));
    if (cells.back().size() != rows)
      throw py::value_error(names.back() + ": " + std::to_string(cells.back().size()) +
                            " values for " + std::to_string(rows) + " rows");
  }
  std::vector<Row> out(rows);
  {
    py::gil_scoped_release unlocked;
    study::ParallelFor(rows, threads, [&](std::size_t r) {
      Row& row = out[r];
      try {
        study::CaseBuilder b(study::Mode::Section);
        for (std::size_t c = 0; c < names.size(); ++c)
          if (cells[c][r]) b.Set(names[c], *cells[c][r]);
        const std::optional<study::CaseInputs> in = b.Finish();
        if (!in) {
          row.status = "error: " + study::SnakeCaseKeys(study::JoinErrors(b.Errors()));
          return;
        }
        if (const std::string refused = study::Refusals(*in, *model); !refused.empty()) {
          row.status = "error: " + study::SnakeCaseKeys(refused);
          return;
        }
        const study::SectionResult s = study::RunSection(*in, *model);
        if (const std::string why = study::SectionNotFinite(*in, s); !why.empty()) {
          row.status = "error: " + study::SnakeCaseKeys(why);
          return;
        }
        row.hydRadius = s.hydRadius;
        row.ampRatio = s.ampRatio;
        row.equilVel = s.equilVel;
        for (study::Figure f : study::ReportedFigures())
          row.figures[static_cast<std::size_t>(f)] = s.figures.Get(f);
        if (s.figures.converged && !*s.figures.converged) row.status = study::StatusNotConverged;
        row.warnings = b.Warnings();
      } catch (const std::exception& e) {
        row.status = std::string("error: ") + e.what();
      }
    });
  }
  py::dict d;
  d["hyd_radius"] = Column(out, &Row::hydRadius);
  d["amp_ratio"] = Column(out, &Row::ampRatio);
  d["equil_vel"] = Column(out, &Row::equilVel);
  // Each figure some row has, under its one name and the name it had
  // before (as section() gives them); NaN in the rows without it.
  for (study::Figure f : study::ReportedFigures()) {
    const auto k = static_cast<std::size_t>(f);
    bool any = false;
    for (const Row& row : out) any = any || row.figures[k].has_value();
    if (!any) continue;
    py::array_t<double> a(static_cast<py::ssize_t>(rows));
    double* v = a.mutable_data();
    for (std::size_t i = 0; i < rows; ++i) v[i] = out[i].figures[k].value_or(std::nan(""));
    const study::FigureNames& name = study::FigureName(f);
    d[name.python] = a;
    if (name.pythonAlias != nullptr) d[name.pythonAlias] = a;
  }
  py::list status;
  for (const Row& row : out) status.append(row.status);
  d["status"] = status;
  // (the first row's text, rows, first row) of each kind of warning.
  std::array<std::uint64_t, study::WarningKindCount> count{}, first{};
  std::array<std::string, study::WarningKindCount> text{};
  for (std::size_t i = 0; i < rows; ++i) {
    std::array<bool, study::WarningKindCount> seen{};
    for (const study::CaseWarning& w : out[i].warnings) {
      const auto k = static_cast<std::size_t>(w.kind);
      if (seen[k]) continue;
      seen[k] = true;
      if (count[k]++ == 0) {
        first[k] = i;
        text[k] = study::SnakeCaseKeys(w.Text());
      }
    }
  }
  py::list warnings;
  for (std::size_t k = 0; k < count.size(); ++k)
    if (count[k] > 0) warnings.append(py::make_tuple(text[k], count[k], first[k]));
  d["warnings"] = warnings;
  return d;
}

}  // namespace

void BindSections(py::module_& m) {
  m.def("sections", &Sections, py::arg("columns"), py::arg("rows"), py::arg("threads") = 0,
        py::arg("model") = "linear",
        "Sections of every row of the columns on `threads` threads (0: all cores), "
        "without the GIL; a refused row gets its reason in its status.");
}
