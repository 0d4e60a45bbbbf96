// Whether a system's solve at the given areas is an answer.
//
// A system that passed the file's checks can still leave the network solve
// without an answer: a shooting that stalls far above its tolerance (a
// stiff network, a channel at the edge of what the checks allow), or
// figures that overflow on the way (NaN prisms, an infinite range). Such
// figures are not a result, so every front end reports them as a failed
// solve, with the message made here, instead of printing them: the tool
// exits with 1, Python raises RuntimeError, the page shows the error.
//
// The decision is made on the result: the periodic state found
// (SystemModel::Evaluation::found, to within a hundred times the
// tolerance) and every figure that the front ends report finite (per
// channel the peaks, the prism and, for an inlet, its equilibrium velocity
// and rate; per basin the amplitude ratio and the range).
//
// Keys and figures are named in camelCase (SnakeCaseKeys for Python).
// Plain C++17, no state.
#ifndef ZEFCALC_STUDY_SYSTEM_ANSWER_H
#define ZEFCALC_STUDY_SYSTEM_ANSWER_H

#include <exception>
#include <string>

#include "study/systems/system.h"

namespace zef::study {

// SolveFailure - "" when the evaluation at the given areas is an answer;
// otherwise what failed, e.g. "the network solve at the given areas found
// no periodic state: the shooting's last correction was 0.3 (tolerance
// 1e-10) after 400 main periods" or "... east inlet: tidalPrism is nan".
std::string SolveFailure(const SystemModel& model, const SystemModel::Evaluation& given);

// SolverExceptionFailure - what failed when a network solve threw (the
// linear algebra of its shooting, uBLAS's "singular" or "internal logic",
// on inputs inside the file's bounds but far from any inlet's): `what` is
// the work that failed ("the network solve at the given areas", "the
// equilibrium search"), e the exception.
std::string SolverExceptionFailure(const std::string& what, const std::exception& e);

}  // namespace zef::study

#endif
