// What a system of inlets may be given that is not wrong but not what it
// seems: an inlet whose perimeter cannot hold the areas it is searched
// over, as case_warnings.h says it for a sweep.
//
// A "fixed" inlet keeps its perimeter P at every area of its search range
// (ScanMin .. ScanMax), and no cross-section of perimeter P holds more than
// P^2 / (2 pi) (LargestArea); above it the model's hydraulic radius, and so
// its friction, are those of no real channel. A "similar" inlet's
// perimeter grows as sqrt(area), so the ratio P^2 / (2 pi A) is the same at
// every area: it is warned of when its given area is too large for its
// given perimeter. Each warning names the inlet, and the equilibria of the
// search at which the inlet is open at such an area.
#ifndef ZEFCALC_STUDY_SYSTEM_WARNINGS_H
#define ZEFCALC_STUDY_SYSTEM_WARNINGS_H

#include <string>
#include <vector>

#include "study/systems/system.h"
#include "study/systems/system_equilibria.h"

namespace zef::study {

// SystemPerimeterWarnings - one line per inlet, e.g. "west inlet: perimeter:
// 50 m can hold at most 397.9 m^2 (a half-circle's area, perimeter^2/(2
// pi)); its search range (3 to 30000 m^2) reaches larger areas, whose
// hydraulic radius is more than any channel of that area has; so does the
// equilibrium at 412 m^2 (stable)". Empty when every inlet's perimeter
// holds its range.
std::vector<std::string> SystemPerimeterWarnings(const SystemModel& model,
                                                 const SystemEquilibria& equilibria);

}  // namespace zef::study

#endif
