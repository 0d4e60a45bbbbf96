#include "study/reading.h"

#include <cmath>
#include <cstdio>

namespace zef::study {

std::vector<AreaRange> ReadEquilibria(const std::vector<Equilibrium>& equilibria,
                                      double firstArea, double lastArea,
                                      bool peakBelow) {
  std::vector<const Equilibrium*> eq;
  for (const Equilibrium& e : equilibria)
    if (std::isfinite(e.area)) eq.push_back(&e);
  std::vector<AreaRange> out;
  if (!std::isfinite(firstArea) || !std::isfinite(lastArea)) return out;
  if (eq.empty()) {
    out.push_back({firstArea, lastArea, true, true,
                   peakBelow ? Fate::Closes : Fate::Grows, 0.0});
    return out;
  }
  // The unstable equilibria cut the swept range into pieces; each piece
  // holds at most one stable equilibrium, which draws it in.
  double from = firstArea;
  bool fromIsEnd = true;
  std::size_t i = 0;
  while (true) {
    // The next unstable equilibrium at or after i, and the stable one before it.
    const Equilibrium* stable = nullptr;
    while (i < eq.size() && eq[i]->kind == EquilibriumKind::Stable) {
      if (stable == nullptr) stable = eq[i];
      ++i;
    }
    const bool atEnd = i == eq.size();
    const double to = atEnd ? lastArea : eq[i]->area;
    AreaRange r{from, to, fromIsEnd, atEnd, Fate::Settles, 0.0};
    if (stable != nullptr) {
      r.settlesAt = stable->area;
    } else {
      // Nothing stable in this piece: below the first unstable equilibrium
      // the inlet silts shut, above the last one it scours without end.
      r.fate = fromIsEnd ? Fate::Closes : Fate::Grows;
    }
    out.push_back(r);
    if (atEnd) break;
    from = eq[i]->area;
    fromIsEnd = false;
    ++i;
  }
  return out;
}

namespace {

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

}  // namespace

std::string ReadingSentence(const std::vector<AreaRange>& ranges,
                            const std::string& areaUnit) {
  std::string s;
  const std::string u = " " + areaUnit;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const AreaRange& r = ranges[k];
    s += k == 0 ? "an inlet " : "; one ";
    if (r.fromIsEnd && r.toIsEnd) {
      s += "of any swept area (" + Num(r.from) + " to " + Num(r.to) + u + ")";
    } else if (r.fromIsEnd) {
      s += "smaller than " + Num(r.to) + u + " (unstable)";
    } else if (r.toIsEnd) {
      s += "larger than " + Num(r.from) + u;
    } else {
      s += "between " + Num(r.from) + " and " + Num(r.to) + u;
    }
    switch (r.fate) {
      case Fate::Closes: s += " tends to close"; break;
      case Fate::Grows:
        s += " grows beyond the swept range (up to " + Num(r.to) + u + ")";
        break;
      case Fate::Settles:
        s += " settles at " + Num(r.settlesAt) + u + " (stable)";
        break;
    }
  }
  return s;
}

}  // namespace zef::study
