// The physical bounds of the channel's and the tide's inputs for the
// nonlinear solvers (the single inlet's and the network's), and the checks
// that refuse what lies beyond them.
//
// Inputs far beyond any tidal inlet pass the range checks (positive,
// finite) and leave the nonlinear solvers' linear algebra singular: a tide
// of 1e200 m, a channel of 1e-300 m or a perimeter of 1e200 m makes the
// shooting's Jacobian overflow or vanish, and uBLAS's LU fails with
// "singular" or "internal logic". The bounds below are each far outside
// what nature has, so they refuse no inlet, and well inside what the
// solvers handle (each was solved at its bound). Lengths in metres; in
// English units they are converted with the international foot.
//
// The linear library's model takes its inputs as they are: these bounds
// belong to the nonlinear model and to systems (which it solves).
//
// Plain C++17; no state.
#ifndef ZEFCALC_STUDY_PHYSICAL_BOUNDS_H
#define ZEFCALC_STUDY_PHYSICAL_BOUNDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"
#include "study/case/keys.h"

namespace zef::study {

// The largest amplitude of a sea-tide constituent (tideAmp, tideAmp2, a
// [[constituent]]'s amplitude): 100 m. The largest tides on Earth, in the
// Bay of Fundy, have a range of about 16 m (an amplitude of 8 m); 100 m is
// more than ten times it.
constexpr double MaxTideAmplitudeMetres = 100.0;

// The shortest channel: 1 m. A channel's inertia (its length over g) and
// its friction (length times n^2 over R^(4/3)) are what the solve balances
// against the basin's storage; a channel shorter than a metre is a weir, not
// a channel, and below about 1e-6 m the balance's matrix is singular.
constexpr double MinChannelLengthMetres = 1.0;

// The longest channel, and the largest wetted perimeter: the Earth's
// equatorial circumference, 40 075 km. No channel or cross-section is
// longer than the Earth is round.
constexpr double MaxChannelMetres = 4.0075e7;

// The largest entrance or exit loss coefficient: 10. A sharp-edged entrance
// loses 0.5 of the velocity head, an abrupt exit 1; ten lets bends and
// structures be lumped in with them.
constexpr double MaxLossCoefficient = 10.0;

// PhysicalBoundProblem - why `v` of `key` (tideAmp, tideAmp2,
// channelLength, perimeter, lossEntry, lossExit) lies beyond its bound in
// `unitSystem`, or nullopt (also for every other key and for values the
// range checks refuse).
std::optional<std::string> PhysicalBoundProblem(Key key, double v, std::int32_t unitSystem);

// AmplitudeBoundProblem - the same for a [[constituent]]'s amplitude.
std::optional<std::string> AmplitudeBoundProblem(double v, std::int32_t unitSystem);

// PhysicalBoundErrors - every bound that the case passes, named as
// CheckCase names its keys (the constituents "constituent #k").
std::vector<CaseError> PhysicalBoundErrors(const CaseInputs& inputs,
                                           KeyStyle style = KeyStyle::Camel);

}  // namespace zef::study

#endif
