#include "tools/zefcalc/plot/equilibrium_style.h"

#include "tools/zefcalc/plot/plot_page.h"

namespace zef::cli {

namespace {

constexpr PLFLT EquilibriumWidth = 2.0;

void Pen(const EquilibriumLook& look) {
  plcol0(look.colour);
  pllsty(look.style);
  plwidth(EquilibriumWidth);
}

void PenBack() {
  pllsty(1);
  plwidth(1.0);
}

}  // namespace

EquilibriumLook EquilibriumLookOf(bool stable) {
  return stable ? EquilibriumLook{plotting::Green, 1} : EquilibriumLook{plotting::Red, 2};
}

EquilibriumLook StableLostLook() { return {plotting::Red, 1}; }

void DrawEquilibriumCurve(const std::vector<PLFLT>& xs, const std::vector<PLFLT>& ys, bool stable) {
  if (xs.size() < 2 || ys.size() != xs.size()) return;
  Pen(EquilibriumLookOf(stable));
  plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
  PenBack();
}

void DrawStableLost(double year, double ymax) {
  Pen(StableLostLook());
  const PLFLT xs[2] = {year, year}, ys[2] = {0.0, ymax};
  plline(2, xs, ys);
  PenBack();
}

}  // namespace zef::cli
