// What the parts of the compiled core share: a case from a dict of inputs
// (ValueError naming every problem, in snake_case) and a case as such a
// dict (module.cpp), and the bindings of the calibration and uncertainty
// studies (studies.cpp), of the relation sets, the relation fit and the
// case files (case_tools.cpp).
#ifndef ZEFCALC_PYTHON_SRC_BINDINGS_H
#define ZEFCALC_PYTHON_SRC_BINDINGS_H

#include <pybind11/pybind11.h>

#include <optional>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/case/case_parse.h"
#include "study/case/keys.h"

zef::study::CaseInputs BuildCase(zef::study::Mode mode, const pybind11::dict& values);
// A column of a table of cases, value by value as the study layer takes
// them (missing values as nullopt; text as a CSV cell).
std::vector<std::optional<zef::study::InputValue>> ColumnValues(pybind11::handle values);
pybind11::dict CaseDict(const zef::study::CaseInputs& inputs, zef::study::Mode mode);
void BindStudies(pybind11::module_& m);
void BindEvolution(pybind11::module_& m);  // evolution.cpp
void BindCaseTools(pybind11::module_& m);
void BindSections(pybind11::module_& m);  // sections.cpp

#endif
