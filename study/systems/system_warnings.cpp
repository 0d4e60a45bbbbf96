/*
 * Warns of each inlet whose perimeter is too short for areas that its search range reaches, and
 * lists the equilibria found at such areas. An inlet that stays within its limit adds nothing.
 */
#include "study/systems/system_warnings.h"

#include <cmath>

#include "study/case/case_warnings.h"
#include "study/case/keys.h"
#include "study/case/number_format.h"

namespace zef::study {

std::vector<std::string> SystemPerimeterWarnings(const SystemModel& model,
                                                 const SystemEquilibria& equilibria) {
  std::vector<std::string> out;
  const SystemCase& c = model.Case();
  const std::string area = AreaUnit(c.unitSystem);
  for (std::size_t k = 0; k < model.InletCount(); ++k) {
    const SystemChannel& ch = c.channels[model.Inlets()[k]];
    const double perimeter = ch.channel.perimeter;
    const double largest = LargestArea(perimeter);
    // Keeping its shape fixes the ratio of area to squared perimeter, so the given area settles
    // the matter for every size.
    const bool similar = ch.shape == ChannelShape::Similar;
    // The area at which the perimeter first falls short: for a similar
    // inlet every area or none.
    const double beyond = similar ? (ch.channel.area > largest ? 0.0 : HUGE_VAL) : largest;
    // HUGE_VAL as the limit makes this skip a similar inlet that fits. For a perimeter of 100 the
    // largest area is about 1592, so a fixed inlet searched up to 2000 is reported.
    if (!(ScanMax(ch) > beyond)) continue;
    std::string what = ch.name + ": " + KeyName(Key::Perimeter) + ": " +
                       FormatForReading(perimeter) + " " + LengthUnit(c.unitSystem) +
                       " can hold at most " + FormatForReading(largest) + " " + area +
                       " (a half-circle's area, perimeter^2/(2 pi))";
    if (similar)
      what += "; the inlet is \"similar\", so at every area its perimeter holds less than the "
              "area, and its hydraulic radius is more than any channel of that area has";
    else
      what += "; its search range (" + FormatForReading(ScanMin(ch)) + " to " +
              FormatForReading(ScanMax(ch)) + " " + area +
              ") reaches larger areas, whose hydraulic radius is more than any channel of "
              "that area has";
    std::vector<std::string> above;
    // A closed inlet has area 0, which is not above even a limit of 0, so it is never listed.
    for (const SystemEquilibrium& e : equilibria.equilibria)
      if (e.areas[k] > beyond)
        above.push_back(FormatForReading(e.areas[k]) + " " + area + " (" +
                        SystemKindName(e.kind) + ")");
    if (!above.empty()) {
      what += above.size() == 1 ? "; so does the equilibrium at " : "; so do the equilibria at ";
      for (std::size_t i = 0; i < above.size(); ++i) {
        // Joins three entries as "a, b and c".
        if (i > 0) what += i + 1 == above.size() ? " and " : ", ";
        what += above[i];
      }
    }
    out.push_back(what);
  }
  return out;
}

}  // namespace zef::study
