// The CSV form of a section and of a sweep, the same for every front end
// (the zefcalc tool's --format csv, a browser page's export).
//
//   section  timeAxis,seaTide,bayTide,velocity: the 97 samples of the two
//            days, one row each;
//   sweep    step,sweepArea,peakVel,equilVel: one row a sweep step made,
//            the step counted from 1.
//   sweeps   the sweeps of one case by one or more models (SweepsCsv): a
//            column per model for each curve, "peakVel.linear",
//            "peakVel.nonlinear" (no suffix for one model), and
//            peakEbbVel for each model that has the ebb curve; one row a
//            step that any model made, empty fields where one did not.
//
// A header row, then the rows; every row ends in CRLF (RFC 4180). Numbers
// in the shortest form that reads back to the same double; a value that is
// not finite as nan, inf or -inf.
#ifndef ZEFCALC_STUDY_RESULT_CSV_H
#define ZEFCALC_STUDY_RESULT_CSV_H

#include <string>
#include <vector>

#include "study/models/results.h"

namespace zef::study {

std::string SectionCsv(const SectionResult& result);

std::string SweepCsv(const SweepResult& result);

std::string SweepsCsv(const std::vector<SweepResult>& results);

}  // namespace zef::study

#endif
