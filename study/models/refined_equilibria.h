// The equilibria of a sweep found on the model itself.
//
// FindEquilibria interpolates each crossing linearly between the two trial
// areas that bracket it, so its area carries the error of a chord over one
// sweep step (about 0.1 areaScale): it changes with areaScale. Between the
// same two trial areas RefineEquilibria finds the root of
//
//   g(A) = peak(A) - equilVel(A),
//
// the model's continuous criterion peak and the area-prism relation's
// velocity at area A (Model::PeakAt, the functions the sweep samples, as
// Model::PeakBetween evaluates them within the bracket), by
// Alefeld, Potra and Shi's algorithm 748 (Boost.Math toms748_solve),
// until the bracket is narrower than 2^-34 (about 6e-11) of its ends: the
// area to about 1e-10 relative, whatever the step. The refined velocity is
// equilVel at the refined area. For the library's model peak(A) is the
// largest of the step's 97 samples, continuous in A but with corners where
// the largest sample changes, which TOMS 748 brackets safely (its steps
// fall back to bisection).
//
// Where g does not change sign over the bracket after all (a model whose
// fresh section differs from the sweep's step beyond the crossing, or a
// NaN), the equilibrium keeps only its interpolated values (refined false).
//
// Where g changes sign by a jump, not through zero (jump_rule.h: |g| above
// 1e-6 of the velocity at both ends of the closed bracket; the library's
// peak curve jumps where 4 beta or beta passes 1, its principal arctangent
// turning a lag by 180 degrees), the curves do not meet, but the sign of g
// still changes there as at a crossing: an inlet below it scours and one
// above silts (or the reverse), so it is held at the jump (or driven off
// it). The equilibrium is then the jump's area, to the same 2^-34, with
// `jump` set and the equilibrium velocity there as its velocity; its kind
// is the sign change's, as for a root. The evolution holds an area at such
// a jump by the same rule (history.h).
//
// Reference: G. E. Alefeld, F. A. Potra and Y. Shi, Algorithm 748: enclosing
// zeros of continuous functions, ACM TOMS 21 (1995) 327-344.
#ifndef ZEFCALC_STUDY_REFINED_EQUILIBRIA_H
#define ZEFCALC_STUDY_REFINED_EQUILIBRIA_H

#include <vector>

#include "study/case/case_inputs.h"
#include "study/models/criterion.h"
#include "study/models/equilibria.h"
#include "study/models/model.h"

namespace zef::study {

// The relative width to which the refined area is found.
inline constexpr int RefinedAreaBits = 34;

// RefineEquilibria - fills refined, refinedArea and refinedVelocity of each
// equilibrium of `sweep` (what model.Sweep gave for these inputs; the
// equilibria were found between its trial areas), evaluating the model
// through PeakBetween, which may start from the sweep's own answers at the
// two trial areas of the bracket.
void RefineEquilibria(const CaseInputs& inputs, const Model& model, Criterion criterion,
                      const SweepResult& sweep, std::vector<Equilibrium>& equilibria);

}  // namespace zef::study

#endif
