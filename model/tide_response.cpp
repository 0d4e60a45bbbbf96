/*
 * Holds the one Libm instantiation that the header declares extern.
 */
#include "model/tide_response.h"

namespace zef {

template TideResponse ComputeResponse<Libm>(const InletCase&, double, double);

}  // namespace zef
