#include "tools/zefcalc/plot/flow_plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <plplot.h>

#include "study/case/keys.h"
#include "study/case/model_numbers.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/plot/plot.h"
#include "tools/zefcalc/plot/plot_page.h"

namespace zef::cli {

namespace {

// Both plspage and PerPixel use this size; if they disagreed, markers and arrows would be drawn at
// the wrong size or distorted.
constexpr PLINT PageWidth = 1200;
constexpr PLINT PageHeight = 860;
// The diagram's viewport on the page (normalised); the legend is right of it.
constexpr PLFLT Left = 0.095, Right = 0.625, Bottom = 0.095, Top = 0.87;
// The strip left of and below the field that holds the equilibria with one
// of the two inlets closed, as a share of each axis's span.
constexpr double ClosedStrip = 0.075;

// The values are slots in PLplot's colour map 0, where slot 0 is also the page background.
enum Colour : PLINT {
  White = 0,
  Black = 1,
  Blue = 2,
  Orange = 3,
  Green = 4,
  Red = 5,
  Purple = 6,
  ArrowGrey = 7,
  LineGrey = 8,
  PathGrey = 9,
  StripGrey = 10,
};

// Called before plinit so that the page already starts with the white background.
void Palette() {
  plscmap0n(16);
  plscol0(White, 255, 255, 255);
  plscol0(Black, 0, 0, 0);
  plscol0(Blue, 31, 119, 180);
  plscol0(Orange, 230, 115, 0);
  plscol0(Green, 44, 160, 44);
  plscol0(Red, 214, 39, 40);
  plscol0(Purple, 148, 103, 189);
  plscol0(ArrowGrey, 120, 120, 120);
  plscol0(LineGrey, 215, 215, 215);
  plscol0(PathGrey, 70, 70, 70);
  plscol0(StripGrey, 232, 232, 232);
}

// World units per pixel in the current viewport and window.
void PerPixel(double& wx, double& wy) {
  // The viewport comes back as shares of the page. The diagram is (0.625 - 0.095) * 1200 = 636
  // pixels wide, so a window of 2.15 decades gives about 0.0034 decades per pixel. The two axes
  // usually differ, which is why both factors are returned.
  PLFLT dx0, dx1, dy0, dy1, wx0, wx1, wy0, wy1;
  plgvpd(&dx0, &dx1, &dy0, &dy1);
  plgvpw(&wx0, &wx1, &wy0, &wy1);
  wx = (wx1 - wx0) / ((dx1 - dx0) * PageWidth);
  wy = (wy1 - wy0) / ((dy1 - dy0) * PageHeight);
}

// A marker of an equilibrium's kind centred on (x, y), `radius` pixels.
void Marker(PLFLT x, PLFLT y, study::SystemKind kind, double radius) {
  double wx, wy;
  PerPixel(wx, wy);
  std::vector<PLFLT> px, py;
  // A saddle becomes a diamond, the other kinds a circle of 40 steps. Both outlines repeat their
  // first point at the end so that plline closes them. Scaling x and y separately keeps the circle
  // round on the page.
  if (kind == study::SystemKind::Saddle) {
    const double cx[5] = {0, 1.25, 0, -1.25, 0}, cy[5] = {1.25, 0, -1.25, 0, 1.25};
    for (int k = 0; k < 5; ++k) {
      px.push_back(x + radius * wx * cx[k]);
      py.push_back(y + radius * wy * cy[k]);
    }
  } else {
    for (int i = 0; i <= 40; ++i) {
      const double t = 2.0 * study::Pi * i / 40;
      px.push_back(x + radius * wx * std::cos(t));
      py.push_back(y + radius * wy * std::sin(t));
    }
  }
  const PLINT n = static_cast<PLINT>(px.size());
  // Stable is green and a saddle orange, both edged in black, while unstable is white with a red
  // edge. The white fill still hides the curves that cross beneath the marker.
  const PLINT fill = kind == study::SystemKind::Stable ? Green
                     : kind == study::SystemKind::Saddle ? Orange
                                                         : White;
  plcol0(fill);
  plfill(n, px.data(), py.data());
  plwidth(2.5);
  plcol0(kind == study::SystemKind::Unstable ? Red : Black);
  plline(n, px.data(), py.data());
}

// An arrowhead at point k of a path, pointing along it.
void Arrowhead(const std::vector<PLFLT>& x, const std::vector<PLFLT>& y, std::size_t k) {
  // The direction comes from the step before k, so the first point has none.
  if (k == 0 || k >= x.size()) return;
  double wx, wy;
  PerPixel(wx, wy);
  // Measured in pixels, so the head follows the line as it appears on the page even if a decade is
  // longer on one axis than on the other.
  const double dx = (x[k] - x[k - 1]) / wx, dy = (y[k] - y[k - 1]) / wy;
  const double len = std::hypot(dx, dy);
  if (!(len > 0.0)) return;
  const double ux = dx / len, uy = dy / len, size = 9.0;
  // The tip sits on the path point; the two back corners lie 9 pixels behind it and 0.45 * 9 =
  // 4.05 pixels to either side. For a path running right they are at (-9, -4.05) and (-9, +4.05)
  // from the tip. The fill takes whatever colour the caller set for the path.
  PLFLT px[4] = {x[k], x[k] - (size * ux - 0.45 * size * uy) * wx,
                 x[k] - (size * ux + 0.45 * size * uy) * wx, x[k]};
  PLFLT py[4] = {y[k], y[k] - (size * uy + 0.45 * size * ux) * wy,
                 y[k] - (size * uy - 0.45 * size * ux) * wy, y[k]};
  plfill(4, px, py);
}

// Whether every inlet but the pair is at the field's area.
bool OthersMatch(const study::FlowField& f, const study::SystemEquilibrium& e) {
  for (std::size_t i = 0; i < e.areas.size(); ++i) {
    if (i == f.first || i == f.second) continue;
    // The tolerance is relative for areas above 1 and absolute below: 500 allows a difference of
    // 5e-7, and a closed inlet at 0 allows 1e-9. The negated form makes a NaN count as no match.
    if (!(std::fabs(e.areas[i] - f.areas[i]) <= 1e-9 * std::max(f.areas[i], 1.0))) return false;
  }
  return true;
}

}  // namespace

int PlotFlowDiagram(const std::string& path, const study::SystemModel& model,
                    const study::FlowField& field,
                    const std::vector<study::FlowPath>& paths,
                    const std::vector<study::SystemEquilibrium>& equilibria,
                    const std::string& note, const study::FlowPath* run,
                    const std::string& runLabel) {
  const char* device = plotting::DeviceFor(path);
  const std::size_t n = field.area1.size();
  if (n < 2) throw PlotError(path + ": the flow field has fewer than two points a side");

  const study::SystemCase& c = model.Case();
  const std::string name1 = c.channels[model.Inlets()[field.first]].name;
  const std::string name2 = c.channels[model.Inlets()[field.second]].name;
  const std::string area = plotting::Units(study::AreaUnit(c.unitSystem));

  std::vector<PLFLT> gx(n), gy(n);
  for (std::size_t i = 0; i < n; ++i) {
    gx[i] = std::log10(field.area1[i]);
    gy[i] = std::log10(field.area2[i]);
  }
  const double x0 = gx.front(), x1 = gx.back(), y0 = gy.front(), y1 = gy.back();
  const double sx = x1 - x0, sy = y1 - y0;
  const double wx0 = x0 - ClosedStrip * sx, wy0 = y0 - ClosedStrip * sy;

  plotting::Page page;
  plotting::OpenStream(device, page);
  plspage(0.0, 0.0, PageWidth, PageHeight, 0, 0);
  Palette();
  plinit();
  pladv(0);
  plschr(0.0, 1.0);
  plvpor(Left, Right, Bottom, Top);
  plwind(wx0, x1, wy0, y1);

  // The strips of the closed inlets, and the grid.
  plcol0(StripGrey);
  {
    PLFLT px[4] = {wx0, x0, x0, wx0}, py[4] = {wy0, wy0, y1, y1};
    plfill(4, px, py);
    PLFLT qx[4] = {wx0, x1, x1, wx0}, qy[4] = {wy0, wy0, y0, y0};
    plfill(4, qx, qy);
  }
  plcol0(LineGrey);
  plwidth(1.0);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(Black);
  plschr(0.0, 0.85);
  plbox("bcnstl", 0.0, 0, "bcnstvl", 0.0, 0);
  plschr(0.0, 0.7);
  plptex(wx0 + 0.62 * ClosedStrip * sx, y1 - 0.02 * sy, 0.0, 1.0, 1.0, (name1 + " closed").c_str());
  plptex(x1 - 0.01 * sx, wy0 + 0.3 * ClosedStrip * sy, 1.0, 0.0, 1.0, (name2 + " closed").c_str());
  plschr(0.0, 0.85);
  plmtex("b", 3.4, 0.5, 0.5, ("Area of " + name1 + " [" + area + "]").c_str());
  plmtex("l", 4.2, 0.5, 0.5, ("Area of " + name2 + " [" + area + "]").c_str());
  plschr(0.0, 1.0);
  plmtex("t", note.empty() ? 2.6 : 3.4, 0.5, 0.5, ("Flow diagram: " + name1 + " and " + name2).c_str());
  plschr(0.0, 0.7);
  plmtex("t", note.empty() ? 1.0 : 2.3, 0.5, 0.5,
         (std::string("Criterion: the ") + study::CriterionName(model.Criterion()) +
          " peak against the equilibrium velocity; a grid of " + std::to_string(n) + " x " +
          std::to_string(n) + " areas")
             .c_str());
  if (!note.empty()) plmtex("t", 0.8, 0.5, 0.5, plotting::Units(note.c_str()).c_str());
  plschr(0.0, 1.0);

  // The direction field: unit arrows on the page (the axes' decades may be
  // of different lengths), every `stride`-th point.
  double ppx, ppy;
  PerPixel(ppx, ppy);
  const std::size_t stride = n > 24 ? 2 : 1;
  const std::size_t m = (n + stride - 1) / stride;
  const double cellPx = std::min(sx / ppx, sy / ppy) / static_cast<double>(m);
  std::vector<std::vector<PLFLT>> u(m, std::vector<PLFLT>(m, 0.0)), v = u;
  std::vector<PLFLT> ax(m), ay(m);
  for (std::size_t i = 0; i < m; ++i) {
    ax[i] = gx[i * stride];
    ay[i] = gy[i * stride];
  }
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t k = (j * stride) * n + i * stride;
      const double r1 = field.rate1[k], r2 = field.rate2[k];
      // d log10 A / dt on the page, in pixels.
      const double px = r1 / std::log(10.0) / ppx, py = r2 / std::log(10.0) / ppy;
      const double len = std::hypot(px, py);
      if (!(len > 0.0) || !std::isfinite(len)) continue;
      const double want = 0.8 * cellPx;
      u[i][j] = px / len * want * ppx;
      v[i][j] = py / len * want * ppy;
    }
  std::vector<const PLFLT*> up(m), vp(m);
  for (std::size_t i = 0; i < m; ++i) {
    up[i] = u[i].data();
    vp[i] = v[i].data();
  }
  PLcGrid arrows{ax.data(), ay.data(), nullptr, static_cast<PLINT>(m), static_cast<PLINT>(m), 0};
  plcol0(ArrowGrey);
  plwidth(1.2);
  PLFLT headX[6] = {-0.5, 0.5, 0.2, 0.5, 0.2, 0.5};
  PLFLT headY[6] = {0.0, 0.0, 0.13, 0.0, -0.13, 0.0};
  plsvect(headX, headY, 6, 0);
  plvect(up.data(), vp.data(), static_cast<PLINT>(m), static_cast<PLINT>(m), 1.0, pltr1, &arrows);

  // The equilibrium curves of either inlet, where its rate is 0.
  std::vector<std::vector<PLFLT>> f1(n, std::vector<PLFLT>(n)), f2 = f1;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      f1[i][j] = field.rate1[j * n + i];
      f2[i][j] = field.rate2[j * n + i];
    }
  std::vector<const PLFLT*> p1(n), p2(n);
  for (std::size_t i = 0; i < n; ++i) {
    p1[i] = f1[i].data();
    p2[i] = f2[i].data();
  }
  PLcGrid grid{gx.data(), gy.data(), nullptr, static_cast<PLINT>(n), static_cast<PLINT>(n), 0};
  const PLFLT zero[1] = {0.0};
  const PLINT nn = static_cast<PLINT>(n);
  plwidth(3.0);
  plcol0(Blue);
  plcont(p1.data(), nn, nn, 1, nn, 1, nn, zero, 1, pltr1, &grid);
  plcol0(Purple);
  plcont(p2.data(), nn, nn, 1, nn, 1, nn, zero, 1, pltr1, &grid);

  // Paths: separatrices dashed, trajectories with an arrowhead.
  bool anySeparatrix = false, anyTrajectory = false;
  for (const study::FlowPath& p : paths) {
    std::vector<PLFLT> px(p.area1.size()), py(p.area2.size());
    for (std::size_t k = 0; k < px.size(); ++k) {
      px[k] = std::log10(p.area1[k]);
      py[k] = std::log10(p.area2[k]);
    }
    const bool sep = p.kind == study::FlowPath::Kind::Separatrix;
    anySeparatrix = anySeparatrix || sep;
    anyTrajectory = anyTrajectory || !sep;
    plcol0(sep ? Black : PathGrey);
    plwidth(sep ? 2.2 : 1.6);
    pllsty(sep ? 2 : 1);
    plline(static_cast<PLINT>(px.size()), px.data(), py.data());
    pllsty(1);
    if (!sep && px.size() > 8) Arrowhead(px, py, px.size() / 2);
  }

  // The run's history over all of it, a closed inlet in its strip.
  if (run != nullptr && !run->area1.empty()) {
    std::vector<PLFLT> px(run->area1.size()), py(run->area2.size());
    for (std::size_t k = 0; k < px.size(); ++k) {
      px[k] = run->area1[k] > 0.0 ? std::log10(run->area1[k]) : wx0 + 0.5 * ClosedStrip * sx;
      py[k] = run->area2[k] > 0.0 ? std::log10(run->area2[k]) : wy0 + 0.5 * ClosedStrip * sy;
    }
    plcol0(Red);
    plwidth(3.5);
    plline(static_cast<PLINT>(px.size()), px.data(), py.data());
    plschr(0.0, 1.3);
    plstring(1, &px.front(), &py.front(), "■");
    plstring(1, &px.back(), &py.back(), "▲");
    plschr(0.0, 1.0);
    plwidth(1.0);
  }

  // The equilibria of the plane, those with one of the pair closed in the
  // strips.
  bool kinds[3] = {false, false, false};
  for (std::size_t q = 0; q < equilibria.size(); ++q) {
    const study::SystemEquilibrium& e = equilibria[q];
    if (!OthersMatch(field, e)) continue;
    const double a = e.areas[field.first], b = e.areas[field.second];
    const PLFLT ex = a > 0.0 ? std::log10(a) : wx0 + 0.5 * ClosedStrip * sx;
    const PLFLT ey = b > 0.0 ? std::log10(b) : wy0 + 0.5 * ClosedStrip * sy;
    if (ex > x1 || ey > y1 || (a > 0.0 && ex < x0) || (b > 0.0 && ey < y0)) continue;
    Marker(ex, ey, e.kind, 8.0);
    kinds[static_cast<int>(e.kind)] = true;
    // Its number in the list of equilibria, up and right of it.
    double wx, wy;
    PerPixel(wx, wy);
    plcol0(Black);
    plschr(0.0, 0.65);
    plptex(ex + 10.0 * wx, ey + 13.0 * wy, 1.0, 0.0, 0.0, std::to_string(q + 1).c_str());
    plschr(0.0, 1.0);
  }

  // The legend, right of the diagram.
  std::vector<std::string> labels = {name1 + " in equilibrium",
                                     name2 + " in equilibrium",
                                     "direction of the evolution"};
  std::vector<PLINT> colours = {Blue, Purple, ArrowGrey}, styles = {1, 1, 1};
  std::vector<PLINT> legendKinds = {PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE};
  std::vector<PLFLT> widths = {3.0, 3.0, 1.0};
  std::vector<const char*> symbols = {"", "", ""};
  if (anyTrajectory) {
    labels.push_back("trajectories");
    colours.push_back(PathGrey);
    styles.push_back(1);
    legendKinds.push_back(PL_LEGEND_LINE);
    widths.push_back(1.6);
    symbols.push_back("");
  }
  if (anySeparatrix) {
    labels.push_back("separatrices");
    colours.push_back(Black);
    styles.push_back(2);
    legendKinds.push_back(PL_LEGEND_LINE);
    widths.push_back(2.2);
    symbols.push_back("");
  }
  if (run != nullptr && !run->area1.empty()) {
    const std::string runLabels[3] = {runLabel, "start of the history", "end of the history"};
    const char* runSymbols[3] = {"", "■", "▲"};
    for (int k = 0; k < 3; ++k) {
      const std::string& label = runLabels[k];
      const char* symbol = runSymbols[k];
      labels.push_back(label);
      colours.push_back(Red);
      styles.push_back(1);
      legendKinds.push_back(*symbol ? PL_LEGEND_SYMBOL : PL_LEGEND_LINE);
      widths.push_back(3.5);
      symbols.push_back(symbol);
    }
  }
  const char* kindText[3] = {"stable equilibrium", "unstable equilibrium", "saddle"};
  const PLINT kindColour[3] = {Green, Red, Orange};
  const char* kindSymbol[3] = {"●", "○", "◆"};
  for (int k = 0; k < 3; ++k) {
    if (!kinds[k]) continue;
    labels.push_back(kindText[k]);
    colours.push_back(kindColour[k]);
    styles.push_back(1);
    legendKinds.push_back(PL_LEGEND_SYMBOL);
    widths.push_back(1.0);
    symbols.push_back(kindSymbol[k]);
  }
  const PLINT count = static_cast<PLINT>(labels.size());
  std::vector<const char*> text;
  for (const std::string& s : labels) text.push_back(s.c_str());
  std::vector<PLINT> textColours(labels.size(), Black);
  std::vector<PLFLT> scales(labels.size(), 1.5);
  std::vector<PLINT> numbers(labels.size(), 1);
  PLFLT lw = 0.0, lh = 0.0;
  plvpor(Right + 0.02, 0.99, Bottom, Top);
  plwind(0.0, 1.0, 0.0, 1.0);
  plschr(0.0, 0.8);
  pllegend(&lw, &lh, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_TOP | PL_POSITION_LEFT | PL_POSITION_INSIDE, 0.0, 0.0, 0.07,
           White, Black, 1, 0, 0, count, legendKinds.data(), 1.0, 0.8, 2.0, 0.0,
           textColours.data(), text.data(), nullptr, nullptr, nullptr, nullptr,
           colours.data(), styles.data(), widths.data(), colours.data(), scales.data(),
           numbers.data(), symbols.data());
  plschr(0.0, 0.7);
  if (field.areas.size() > 2) {
    plmtex("b", -7.2, 0.0, 0.0, "Crossings without a marker: the pair in");
    plmtex("b", -5.8, 0.0, 0.0, "equilibrium with the others held there.");
  }
  plmtex("b", -4.4, 0.0, 0.0, "Numbers: the equilibria as listed.");
  plmtex("b", -3.0, 0.0, 0.0, "L dA/dt = M ((uhat/ueq)^p - 1) per inlet:");
  plmtex("b", -1.6, 0.0, 0.0, "each inlet scours above its equilibrium");
  plmtex("b", -0.2, 0.0, 0.0, "velocity. Shaded: the inlet closed (area 0).");
  plend();
  const std::string& bytes = page.Bytes();
  return WithOutput(path, [&](std::ostream& out) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
  });
}

}  // namespace zef::cli
