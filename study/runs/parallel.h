// The study's thread pool lives in study/support/parallel.h, below every
// folder that uses it; this name of it is kept for one release.
#ifndef ZEFCALC_STUDY_PARALLEL_H
#define ZEFCALC_STUDY_PARALLEL_H

#include "study/support/parallel.h"

#endif
