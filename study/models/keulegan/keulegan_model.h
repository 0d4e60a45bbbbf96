// KeuleganModel - Keulegan's inlet without inertia (keulegan_inlet.h)
// behind the study's model interface, "keulegan" in the registry: the head
// across the channel balancing its entrance, exit and friction losses, the
// bay's continuity with the river, in its periodic state. It reports the
// figures of the other models (the flood and ebb peaks, the main
// constituent's amplitude ratio, the range ratio, the lag of high water,
// the prism) and Keulegan's coefficient K. It takes every sea tide of the case
// record (tideAmp and tideAmp2, constituent tables, a sea-level record) and
// a river flow. Its sweep takes the library's
// trial areas and stop rule on its flood peak; the study evaluates its
// crossing as a section. One object for the whole
// program.
#ifndef ZEFCALC_STUDY_MODELS_KEULEGAN_KEULEGAN_MODEL_H
#define ZEFCALC_STUDY_MODELS_KEULEGAN_KEULEGAN_MODEL_H

#include "study/models/model.h"

namespace zef::study {

const Model& KeuleganModel();

}  // namespace zef::study

#endif
