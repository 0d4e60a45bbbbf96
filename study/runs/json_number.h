// The JSON form of a number lives in study/support/json_number.h, below
// every folder that writes JSON; this name of it is kept for one release.
#ifndef ZEFCALC_STUDY_JSON_NUMBER_H
#define ZEFCALC_STUDY_JSON_NUMBER_H

#include "study/support/json_number.h"

#endif
