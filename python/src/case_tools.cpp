// Bindings of the case tools that are neither a model run nor a study: the
// built-in relation sets by name (study/case/relations.h), the fit of an
// area-prism relation to a survey of inlets (study/calibration/relation_fit.h)
// and the reading of a TOML case file (study/case/case_file.h).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "study/calibration/relation_fit.h"
#include "study/case/keys.h"
#include "study/case/case_file.h"
#include "study/case/relations.h"
#include "study/evolution/evolution_case.h"
#include "study/uncertainty/joint_normal.h"

namespace py = pybind11;

namespace {

namespace study = zef::study;

// (set, name, c SI, c English, m, origin) of each built-in set.
py::list RelationSets() {
  py::list out;
  for (const study::BuiltInRelation& r : study::BuiltInRelationSets())
    out.append(py::make_tuple(r.set, r.name, r.coefSI, r.coefEnglish, r.exponent, r.origin));
  return out;
}

py::dict FitRelation(const std::vector<double>& area, const std::vector<double>& prism,
                     double confidence) {
  if (area.size() != prism.size())
    throw py::value_error("area and prism: " + std::to_string(area.size()) + " and " +
                          std::to_string(prism.size()) + " values; give one of each per inlet");
  std::vector<study::InletPoint> inlets;
  for (std::size_t i = 0; i < area.size(); ++i) inlets.push_back({area[i], prism[i]});
  study::RelationFit f;
  try {
    f = study::FitRelation(inlets, confidence);
  } catch (const study::RelationFitError& e) {
    throw py::value_error(e.what());
  }
  py::dict d;
  d["points"] = f.points;
  d["confidence"] = f.confidence;
  d["prism_coef"] = f.prismCoef;
  d["prism_exp"] = f.prismExp;
  d["coef_interval"] = py::make_tuple(f.coefInterval[0], f.coefInterval[1]);
  d["exp_interval"] = py::make_tuple(f.expInterval[0], f.expInterval[1]);
  d["se_log_coef"] = f.seLogCoef;
  d["se_exp"] = f.seExp;
  d["r2"] = f.r2;
  d["residual_sd"] = f.residualSd;
  d["t"] = f.t;
  d["mean_log_prism"] = f.meanLogPrism;
  d["sxx"] = f.sxx;
  d["log_coef"] = f.logCoef;
  const std::array<double, 4> c = study::FitCovariance(f);
  d["covariance"] = py::make_tuple(py::make_tuple(c[0], c[1]), py::make_tuple(c[2], c[3]));
  return d;
}

// The relation's ln A at each prism and the half-width in ln A of its
// confidence band (or the prediction band of one more inlet), of a fit
// given by its figures (as FitRelation gave them).
py::tuple RelationBand(const py::dict& fit, const std::vector<double>& prisms, bool prediction) {
  study::RelationFit f;
  f.points = fit["points"].cast<std::size_t>();
  f.prismExp = fit["prism_exp"].cast<double>();
  f.logCoef = fit["log_coef"].cast<double>();
  f.t = fit["t"].cast<double>();
  f.residualSd = fit["residual_sd"].cast<double>();
  f.meanLogPrism = fit["mean_log_prism"].cast<double>();
  f.sxx = fit["sxx"].cast<double>();
  std::vector<double> line, half;
  for (double p : prisms) {
    line.push_back(f.LogArea(p));
    half.push_back(f.Band(p, prediction));
  }
  return py::make_tuple(line, half);
}

// The case a TOML file gives for a section or a sweep, as keyword arguments;
// and the file's warnings; ValueError with every message (file and line)
// otherwise.
py::tuple ReadCase(const std::string& path, const std::string& mode) {
  if (mode != "section" && mode != "sweep")
    throw py::value_error("mode: \"section\" or \"sweep\", not \"" + mode + "\"");
  const study::Mode m = mode == "section" ? study::Mode::Section : study::Mode::Sweep;
  std::vector<std::string> errors, warnings;
  const std::optional<study::CaseInputs> in = study::LoadCase(path, m, {}, errors, &warnings);
  if (!in) {
    std::string text;
    for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
    throw py::value_error(study::SnakeCaseKeys(text));
  }
  py::list said;
  for (const std::string& w : warnings) said.append(study::SnakeCaseKeys(w));
  return py::make_tuple(CaseDict(*in, m), said);
}

// The inlet of an evolving case file (the [evolution] table and the events
// checked with it, as `zefcalc evolve` reads them), as keyword arguments of
// a sweep; and the file's warnings. ValueError with every message (file and
// line) otherwise.
py::tuple ReadEvolution(const std::string& path) {
  std::vector<std::string> errors, warnings;
  const std::optional<study::EvolutionCase> c = study::LoadEvolution(path, {}, errors, &warnings);
  if (!c) {
    std::string text;
    for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
    throw py::value_error(study::SnakeCaseKeys(text));
  }
  py::list said;
  for (const std::string& w : warnings) said.append(study::SnakeCaseKeys(w));
  return py::make_tuple(CaseDict(c->inputs, study::Mode::Sweep), said);
}

}  // namespace

void BindCaseTools(py::module_& m) {
  m.def("relation_sets", &RelationSets, "The built-in area-prism relation sets.");
  m.def("fit_relation", &FitRelation, py::arg("area"), py::arg("prism"),
        py::arg("confidence") = 0.95, "A = c P^m fitted to inlets by least squares in log-log.");
  m.def("relation_band", &RelationBand, py::arg("fit"), py::arg("prisms"),
        py::arg("prediction") = true,
        "ln A of a fitted relation at prisms and the half-width of its band in ln A.");
  m.def("read_case", &ReadCase, py::arg("path"), py::arg("mode") = "sweep",
        "The inputs a TOML case file gives for a section or a sweep.");
  m.def("read_evolution", &ReadEvolution, py::arg("path"),
        "The inlet of an evolving case file, its [evolution] table checked.");
}
