// The range checks of a case, applied before any model sees it.
//
// The library checks nothing: a zero perimeter or a negative roughness flows
// into its arithmetic as infinities and NaN. Every front end funnels its
// inputs through CaseBuilder, which ends with these checks, so that they all
// accept and refuse the same things and say so in the same words.
#ifndef ZEFCALC_STUDY_CASE_CHECK_H
#define ZEFCALC_STUDY_CASE_CHECK_H

#include <optional>
#include <string>
#include <vector>

#include "study/case/case_error.h"
#include "study/case/case_inputs.h"
#include "study/case/keys.h"

namespace zef::study {

// CheckCase - the value checks of a complete record, in key order:
//  - tideAmp, area (section) / areaScale (sweep), bayArea, channelLength,
//    period, perimeter: positive and finite;
//  - tideAmp2, lossEntry, lossExit, manningN: zero or positive, finite;
//  - unitSystem: 0 (English) or 1 (SI);
//  - a custom relation set: prismCoef and prismExp positive and finite;
//  - riverFlow: zero or positive, finite;
//  - constituents (instead of tideAmp, tideAmp2): amplitudes zero or
//    positive and at least one positive, periods positive, phases finite;
//    duration finite and holding the 48 hours of the series in whole
//    periods (the nonlinear model reports whole periods); each period at
//    least MinConstituentPeriodFraction of the main period, and the
//    duration at most MaxMainPeriods periods (run_cost.h);
//  - a sea-level record: spanning one period more than that (the nonlinear
//    model starts it from rest and reports the whole periods after the
//    first), and at most MaxMainPeriods periods.
// Returns every problem found (empty when the case may be run), the keys
// named in `style`.
std::vector<CaseError> CheckCase(const CaseInputs& inputs, Mode mode,
                                 KeyStyle style = KeyStyle::Camel);

// RangeProblem - what is wrong with v for a key of this range, in the words
// of every check: "must be a positive finite number, got -1", "must be a
// finite number not below 0, got nan", "must be a finite number of degrees,
// got inf"; nullopt when v lies in it (always for Unchecked).
std::optional<std::string> RangeProblem(KeyRange range, double v);

}  // namespace zef::study

#endif
