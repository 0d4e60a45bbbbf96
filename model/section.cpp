/*
 * Provides the single Libm instantiation that section.h declares extern.
 */
#include "model/section.h"

namespace zef {

template TideResponse EvaluateSection<Libm>(const InletCase&, double,
                                            const double*, const SeriesArrays&);

}  // namespace zef
