// The library's model as the study reads it past its entry points: with
// study/case/model_numbers.h (the model's named numbers, which the case layer
// below this one prints), the only place where the study layer includes
// model/.
//
// The entry points (zefcalc.h) return the library's figures but not the
// record they come from, and three things of the study must be that
// record's to the bit: the ebb peaks and the continuous peak of a sweep
// step (the velocity series the library's curve was read from), the
// continuous figures of a section (quantities), and the library's own
// crossing interpolation, the trial areas, the stop rule and the relation
// table, so that the study's equilibria, the consistent linear model and
// the systems use the same numbers as the library. Everything else of the
// study reaches the library through zefcalc.h.
#ifndef ZEFCALC_STUDY_LIBRARY_H
#define ZEFCALC_STUDY_LIBRARY_H

#include "model/area_prism.h"
#include "model/constants.h"
#include "model/crossing_interpolation.h"
#include "model/inlet_case.h"
#include "model/libm.h"
#include "model/series.h"
#include "model/sweep_peak.h"
#include "model/sweep_rule.h"
#include "model/tide_response.h"
#include "model/time_axis.h"
#include "model/units.h"

#endif
