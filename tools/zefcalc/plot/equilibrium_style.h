// How the evolution plots draw the equilibria of the law as run, one rule
// for the single inlet's plots (evolution_plots.h) and a system's
// (system_evolution_plots.h):
//   a stable equilibrium green and solid, an unstable one red and dashed
//   (a system's saddle, unstable along one direction at least, as an
//   unstable one), 2 wide;
//   the year a stable equilibrium is lost a red solid vertical over the
//   plot's height.
// PLplot keeps global state: call these from one thread only.
#ifndef ZEFCALC_TOOLS_ZEFCALC_EQUILIBRIUM_STYLE_H
#define ZEFCALC_TOOLS_ZEFCALC_EQUILIBRIUM_STYLE_H

#include <vector>

#include <plplot.h>

namespace zef::cli {

struct EquilibriumLook {
  PLINT colour;
  PLINT style;  // PLplot's line style, pllsty
};

// EquilibriumLookOf - the colour and line style of a stable equilibrium,
// or of one that is not.
EquilibriumLook EquilibriumLookOf(bool stable);

// The look of the vertical at the year a stable equilibrium is lost.
EquilibriumLook StableLostLook();

// DrawEquilibriumCurve - the polyline (xs, ys) in the look of `stable`
// (nothing for fewer than two points); the pen restored after.
void DrawEquilibriumCurve(const std::vector<PLFLT>& xs, const std::vector<PLFLT>& ys, bool stable);

// DrawStableLost - the vertical at `year` from 0 to `ymax`; the pen
// restored after.
void DrawStableLost(double year, double ymax);

}  // namespace zef::cli

#endif
