// Whether a model has a finite answer for a case that passed its checks.
//
// The checks (CheckCase) look at each input on its own. Some cases pass
// them all and still leave the model without an answer: a channel with no
// friction and no losses (manningN, lossEntry and lossExit all 0) makes the
// linearised friction of the library's model zero and its response 0/0, so
// every velocity is NaN; an areaScale near the largest double makes the
// trial areas overflow. Such results are not an answer ("no crossing" from
// NaN curves is no finding), so every front end treats the case as bad
// input, with the message made here: the section and sweep commands exit
// with 2, a row of a table gets "error: " and the message, Python raises
// ValueError.
//
// The decision is made on the results, not on the inputs, so that it holds
// for any model behind the model interface: a case is refused when any
// figure that a front end reports is NaN or infinite. The message then
// names the inputs that explain it where they are known, or else the first
// figure that is not finite and where it is.
//
// Keys are named in camelCase (SnakeCaseKeys for Python). Plain C++17, no
// state.
#ifndef ZEFCALC_STUDY_FINITE_ANSWER_H
#define ZEFCALC_STUDY_FINITE_ANSWER_H

#include <string>

#include "study/case/case_inputs.h"
#include "study/models/results.h"

namespace zef::study {

// SectionNotFinite - "" when every figure of the section is finite (the
// hydraulic radius, the amplitude ratio, the equilibrium velocity, the area
// and the four series); otherwise why not, e.g. "manningN, lossEntry and
// lossExit are all 0: ...".
std::string SectionNotFinite(const CaseInputs& inputs, const SectionResult& result);

// SweepNotFinite - likewise for a sweep: the three curves over the steps
// made, the hydraulic radius and the velocity series, the crossing and the
// tides at it when there is one, and the equilibria found.
std::string SweepNotFinite(const CaseInputs& inputs, const SweepResult& result);

}  // namespace zef::study

#endif
