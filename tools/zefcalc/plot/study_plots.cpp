/*
 * Draws the three study figures with PLplot: the area-prism fit, the histogram of stable areas and
 * the Sobol bars. Each plot opens its page with Begin, sets the viewport and a window sized from
 * the data, paints from back to front, adds the legend and closes with End. The data range must be
 * known before plwind, since later shapes are given in its coordinates. PLplot keeps the current
 * colour, line style, width and symbol size between calls, so code that changes style, width or
 * symbol size sets it back, while colour is set anew before drawing.
 */
#include "tools/zefcalc/plot/study_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "study/case/keys.h"
#include "tools/zefcalc/plot/plot.h"
#include "tools/zefcalc/plot/plot_page.h"

namespace zef::cli {

using namespace plotting;

namespace {

// plfill closes the polygon itself and takes four corners, but plline does not, so the fifth point
// repeats the first to complete the outline. The edge colour stays current afterwards.
void Rectangle(PLFLT x0, PLFLT x1, PLFLT y0, PLFLT y1, PLINT fill, PLINT edge) {
  PLFLT x[5] = {x0, x1, x1, x0, x0}, y[5] = {y0, y0, y1, y1, y0};
  plcol0(fill);
  plfill(4, x, y);
  plcol0(edge);
  plline(5, x, y);
}

// Style and width go back to 1 at the end, or the next line drawn would inherit them; the colour
// is left changed.
void VerticalLine(PLFLT x, PLFLT y0, PLFLT y1, PLINT colour, PLINT style, PLFLT width) {
  PLFLT xs[2] = {x, x}, ys[2] = {y0, y1};
  plcol0(colour);
  pllsty(style);
  plwidth(width);
  plline(2, xs, ys);
  pllsty(1);
  plwidth(1.0);
}

}  // namespace

std::string SuffixedPlotPath(const std::string& path, const std::string& suffix) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory, not to an extension: "out.d/u" with
  // "-sobol" gives "out.d/u-sobol".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + suffix;
  return path.substr(0, dot) + suffix + path.substr(dot);
}

void PlotRelationFit(const std::string& path, const study::RelationFit& fit,
                     const std::vector<study::InletPoint>& inlets, std::int32_t unitSystem,
                     const std::string& origin) {
  // The points are plotted as base-10 logarithms, so each prism and area must be above zero.
  std::vector<PLFLT> px, py;
  for (const study::InletPoint& p : inlets) {
    px.push_back(std::log10(p.prism));
    py.push_back(std::log10(p.area));
  }
  // The iterators are dereferenced below, so there must be at least one inlet.
  const auto [xmin, xmax] = std::minmax_element(px.begin(), px.end());
  const auto [ymin, ymax] = std::minmax_element(py.begin(), py.end());
  // The span counts as at least half a decade, so a single inlet still gets a window with width:
  // at log prism 8 it runs from 7.96 to 8.04.
  const double xpad = 0.08 * std::max(*xmax - *xmin, 0.5);
  const double x0 = *xmin - xpad, x1 = *xmax + xpad;
  // The line and its bands over the plotted prisms.
  const int n = 200;
  std::vector<PLFLT> lx(n), line(n), lo(n), hi(n), plo(n), phi(n);
  double ylo = *ymin, yhi = *ymax;
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts the first sample on x0 and the last on x1.
    lx[static_cast<std::size_t>(i)] = x0 + (x1 - x0) * i / (n - 1);
    const double prism = std::pow(10.0, lx[static_cast<std::size_t>(i)]);
    const double ln = fit.LogArea(prism), c = fit.Band(prism, false), p = fit.Band(prism, true);
    // The fit works in natural logarithms and the axes in base 10, so the line and both
    // half-widths are scaled by 1 / ln 10: 4.605 becomes 2.
    const double k = 1.0 / std::log(10.0);
    const std::size_t s = static_cast<std::size_t>(i);
    line[s] = ln * k;
    lo[s] = (ln - c) * k;
    hi[s] = (ln + c) * k;
    plo[s] = (ln - p) * k;
    phi[s] = (ln + p) * k;
    // The y range starts from the inlets and grows to hold the prediction band.
    ylo = std::min(ylo, plo[s]);
    yhi = std::max(yhi, phi[s]);
  }
  // With ylo 2 and yhi 4 the pad is 0.16 and the window runs from 1 to 4.16.
  const double ypad = 0.08 * std::max(yhi - ylo, 0.5);
  const std::string area = Units(study::AreaUnit(unitSystem));
  const std::string prism = Units(unitSystem == study::EnglishUnits ? "ft^3" : "m^3");

  Page page;
  Begin(path, page);
  plvpor(0.10, 0.97, 0.1, 0.92);
  // Room below the data for the legend.
  plwind(x0, x1, ylo - 0.5 * (yhi - ylo), yhi + ypad);
  // The confidence band, shaded, under everything else.
  std::vector<PLFLT> bx(lx), by(hi);
  // The polygon follows the upper edge left to right and the lower edge back; without the reversal
  // its outline would cross itself.
  bx.insert(bx.end(), lx.rbegin(), lx.rend());
  by.insert(by.end(), lo.rbegin(), lo.rend());
  plcol0(LightOrange);
  plfill(static_cast<PLINT>(bx.size()), bx.data(), by.data());
  plcol0(Grey);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(Black);
  // The "l" option labels the axes as logarithmic, which fits a window already given in log10
  // units.
  plbox("bcnstl", 0.0, 0, "bcnstvl", 0.0, 0);
  pllab(("Tidal prism P [" + prism + "]").c_str(), ("Inlet area A [" + area + "]").c_str(),
        ("Area-prism relation of " + std::to_string(fit.points) + " inlets (" + origin + ")")
            .c_str());
  plcol0(Orange);
  pllsty(2);
  plwidth(1.5);
  plline(n, lx.data(), plo.data());
  plline(n, lx.data(), phi.data());
  pllsty(1);
  plwidth(2.5);
  plline(n, lx.data(), line.data());
  plwidth(1.0);
  plcol0(Blue);
  plssym(0.0, 1.6);
  plpoin(static_cast<PLINT>(px.size()), px.data(), py.data(), 17);
  plssym(0.0, 1.0);

  // The confidence is a fraction, so 0.95 is shown as 95.
  const std::string pct = Round(100.0 * fit.confidence, 3) + " %";
  // The inlets run from the bottom left to the top right: the legend goes
  // into the empty bottom right.
  Legend(PL_POSITION_BOTTOM | PL_POSITION_RIGHT | PL_POSITION_INSIDE,
         {"inlets",
          "A = c P#um#d with c = " + Round(fit.prismCoef, 4) + ", m = " + Round(fit.prismExp, 4) +
              " (R#u2#d " + Round(fit.r2, 3) + ")",
          pct + " confidence band of the line:",
          "   c " + Round(fit.coefInterval[0], 3) + " to " + Round(fit.coefInterval[1], 3) +
              ", m " + Round(fit.expInterval[0], 3) + " to " + Round(fit.expInterval[1], 3),
          pct + " prediction band of one more inlet"},
         {Blue, Orange, LightOrange, Black, Orange}, {1, 1, 1, 1, 2},
         {PL_LEGEND_SYMBOL, PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_NONE, PL_LEGEND_LINE},
         {"#(229)", "", "", "", ""});
  End(path, page);
}

void PlotStableAreaHistogram(const std::string& path, const study::CaseInputs& inputs,
                             const study::UncertaintyResult& r) {
  const std::vector<study::QuantileSketch::Bin> fine = r.areas.Bins();
  const std::string area = Units(study::AreaUnit(inputs.unitSystem));
  Page page;
  Begin(path, page);
  plvpor(0.10, 0.97, 0.1, 0.92);
  const std::string title = "Stable area of " + std::to_string(r.samples) +
                            " samples: P(stable) = " + Round(r.probabilityStable, 4);
  // Without bins there is no range to take from front() and back(), so the page gets only the
  // title and a note, and is ended here before the early return.
  if (fine.empty()) {
    plwind(0.0, 1.0, 0.0, 1.0);
    plcol0(Black);
    plbox("bc", 0.0, 0, "bc", 0.0, 0);
    pllab("", "", title.c_str());
    plptex(0.5, 0.5, 1.0, 0.0, 0.5, "no sample has a stable equilibrium");
    End(path, page);
    return;
  }
  double lo = fine.front().low, hi = fine.back().high;
  // The case's own area may lie outside the sampled ones; the range is widened so that its line
  // stays in the window.
  if (r.deterministicStable) {
    lo = std::min(lo, r.deterministicArea);
    hi = std::max(hi, r.deterministicArea);
  }
  // Bars need a width above zero because it is a divisor below: a lone area of 100 is spread to 99
  // to 101.01.
  if (!(hi > lo)) {  // every stable area the same: a bar of its own width
    lo *= 0.99;
    hi = hi / 0.99;
  }
  const int bars = 40;
  const double width = (hi - lo) / bars;
  std::vector<double> share(bars, 0.0);
  for (const study::QuantileSketch::Bin& b : fine) {
    // The fine bins are 1e-5 wide: each one falls in one bar.
    const double centre = 0.5 * (b.low + b.high);
    // With lo 100 and width 1, a centre of 102.5 falls in bar 2. The clamp keeps a centre that
    // rounds onto the upper end in the last bar instead of past the vector.
    const int k = std::clamp(static_cast<int>((centre - lo) / width), 0, bars - 1);
    share[static_cast<std::size_t>(k)] += static_cast<double>(b.count);
  }
  double top = 0.0;
  for (double& s : share) {
    // Shares are of all samples, not just the stable ones: 250 of 1000 gives 0.25, and the bars
    // add up to less than 1 when some samples have no stable area.
    s /= static_cast<double>(r.samples);
    top = std::max(top, s);
  }
  // The marker lines end at 1.15 times the tallest bar, which leaves the space above them for the
  // legend.
  plwind(lo - width, hi + width, 0.0, 1.45 * top);
  plcol0(Grey);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  for (int k = 0; k < bars; ++k)
    if (share[static_cast<std::size_t>(k)] > 0.0)
      Rectangle(lo + k * width, lo + (k + 1) * width, 0.0, share[static_cast<std::size_t>(k)],
                LightBlue, Blue);
  plcol0(Black);
  plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
  pllab(("Stable area [" + area + "]").c_str(), "Share of all samples per bar", title.c_str());
  // Relies on the order of the quantiles: index 0 is 5 %, 2 the median and 4 is 95 %.
  const double q05 = r.stableArea.values[0], q50 = r.stableArea.values[2],
               q95 = r.stableArea.values[4];
  VerticalLine(q05, 0.0, 1.15 * top, Grey, 2, 2.0);
  VerticalLine(q95, 0.0, 1.15 * top, Grey, 2, 2.0);
  VerticalLine(q50, 0.0, 1.15 * top, Green, 2, 2.5);
  std::vector<std::string> labels = {
      "stable samples (" + std::to_string(r.stableSamples) + ")",
      "median " + Round(q50, 5) + " " + area,
      "5 % and 95 %: " + Round(q05, 5) + " to " + Round(q95, 5) + " " + area};
  // These lists run parallel to the labels, so an entry added to one must be added to all five.
  std::vector<PLINT> colours = {Blue, Green, Grey}, styles = {1, 2, 2},
                     kinds = {PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE};
  std::vector<const char*> symbols = {"", "", ""};
  if (r.deterministicStable) {
    VerticalLine(r.deterministicArea, 0.0, 1.15 * top, Red, 1, 2.5);
    labels.push_back("the case itself (every input at its value): " +
                     Round(r.deterministicArea, 5) + " " + area);
    colours.push_back(Red);
    styles.push_back(1);
    kinds.push_back(PL_LEGEND_LINE);
    symbols.push_back("");
  }
  // The legend on the side away from the bulk of the samples.
  const PLINT side = q50 > 0.5 * (lo + hi) ? PL_POSITION_LEFT : PL_POSITION_RIGHT;
  Legend(PL_POSITION_TOP | side | PL_POSITION_INSIDE, labels, colours, styles, kinds, symbols);
  End(path, page);
}

void PlotSobolIndices(const std::string& path, const std::vector<std::string>& names,
                      const study::UncertaintyResult& r, double confidence) {
  // Taking the shorter length keeps both names[i] and r.sobol[i] in range.
  const std::size_t n = std::min(names.size(), r.sobol.size());
  double ymin = 0.0, ymax = 1.0;
  for (std::size_t i = 0; i < n; ++i)
    for (double v : {r.sobol[i].firstInterval[0], r.sobol[i].firstInterval[1],
                     r.sobol[i].totalInterval[0], r.sobol[i].totalInterval[1]})
      if (std::isfinite(v)) {
        // Interval ends can fall below 0 or above 1, so they widen the default range; those that
        // are not finite are left out.
        ymin = std::min(ymin, v);
        ymax = std::max(ymax, v);
      }
  Page page;
  Begin(path, page);
  plvpor(0.10, 0.97, 0.12, 0.92);
  // A range of 0 to 1 gives a top of 1.35.
  const double top = ymax + 0.35 * (ymax - ymin);  // room for the legend
  plwind(0.0, static_cast<double>(n), ymin - 0.02, top);
  plcol0(Grey);
  plbox("", 0.0, 0, "g", 0.0, 0);
  // Draws an interval with a cap at each end, or nothing when either end is not finite.
  auto whisker = [](double x, const std::array<double, 2>& iv) {
    if (!std::isfinite(iv[0]) || !std::isfinite(iv[1])) return;
    PLFLT xs[2] = {x, x}, ys[2] = {iv[0], iv[1]};
    plcol0(Black);
    plwidth(2.0);
    plline(2, xs, ys);
    for (double y : iv) {
      PLFLT hx[2] = {x - 0.04, x + 0.04}, hy[2] = {y, y};
      plline(2, hx, hy);
    }
    plwidth(1.0);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    const study::SobolIndex& s = r.sobol[i];
    // Each input owns one unit of x, and the whiskers at 0.315 and 0.685 sit at the centres of its
    // two bars. A negative index hangs below zero.
    if (std::isfinite(s.first)) Rectangle(x + 0.15, x + 0.48, 0.0, s.first, Blue, Black);
    if (std::isfinite(s.total)) Rectangle(x + 0.52, x + 0.85, 0.0, s.total, Orange, Black);
    whisker(x + 0.315, s.firstInterval);
    whisker(x + 0.685, s.totalInterval);
    plcol0(Black);
    // plmtex takes the position as a fraction of the viewport, not in window units: the second of
    // four names is centred at 1.5 / 4 = 0.375.
    plmtex("b", 1.6, (x + 0.5) / static_cast<double>(n), 0.5, names[i].c_str());
  }
  plcol0(Black);
  {
    // The window starts below zero, so the baseline is drawn separately, after the bars.
    PLFLT xs[2] = {0.0, static_cast<double>(n)}, ys[2] = {0.0, 0.0};
    plline(2, xs, ys);
  }
  // The x axis gets no numbers, since the names stand in their place.
  plbox("bc", 0.0, 0, "bcnstv", 0.0, 0);
  pllab("", "Sobol index of the stable area",
        ("Sensitivity of the stable area (" + std::to_string(r.sobolRows) + " rows)").c_str());
  Legend(PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE,
         {"first order (the input alone)", "total (with its interactions)",
          Round(100.0 * confidence, 3) + " % bootstrap interval"},
         {Blue, Orange, Black}, {1, 1, 1},
         {PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE}, {"", "", ""});
  End(path, page);
}

}  // namespace zef::cli
