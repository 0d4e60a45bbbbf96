// HarmonicModel - the consistent linear model (harmonic_response.h): the
// library's linearisation with the bay's second constituent lagging by its
// own phase, quadrant-correct lags, the unit system's friction constant
// everywhere and an amplitude ratio that keeps its digits; "harmonic" in
// the registry. Its peaks, prism and lag are those of its continuous
// curves (tidal_curve.h, to rounding); its sweep takes the library's trial
// areas and stop rule on its continuous flood peak. It takes the harmonic
// tide only and no river flow. One object for the whole program.
#ifndef ZEFCALC_STUDY_HARMONIC_MODEL_H
#define ZEFCALC_STUDY_HARMONIC_MODEL_H

#include "study/models/model.h"

namespace zef::study {

const Model& HarmonicModel();

}  // namespace zef::study

#endif
