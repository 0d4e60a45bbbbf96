/*
 * Compiles the Libm sweep once, for the header's extern template to link to.
 */
#include "model/sweep.h"

namespace zef {

template SweepResult Sweep<Libm>(const InletCase&, double, const double*,
                                 PeakMode, const SweepArrays&,
                                 const SeriesArrays&);

}  // namespace zef
