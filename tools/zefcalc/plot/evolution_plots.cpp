#include "tools/zefcalc/plot/evolution_plots.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "study/case/keys.h"
#include "tools/zefcalc/plot/equilibrium_style.h"
#include "tools/zefcalc/plot/plot_page.h"

namespace zef::cli {

using namespace plotting;

namespace {

// The equilibria of the law as run: without trends horizontal lines across
// the plot, under trends the governing stable one and the unstable one
// below it drawn through the tracked years, and the year the stable one is
// lost as a vertical (equilibrium_style.h's looks).
void EquilibriumLines(const study::EvolutionPlan& plan, double x0, double x1, double ymax,
                      const std::string& area, std::vector<std::string>& labels,
                      std::vector<PLINT>& colours, std::vector<PLINT>& styles) {
  if (plan.track.years.size() > 1) {
    for (const bool stable : {true, false}) {
      std::vector<PLFLT> xs, ys;
      bool any = false;
      auto flush = [&] {
        DrawEquilibriumCurve(xs, ys, stable);
        xs.clear();
        ys.clear();
      };
      for (const study::LawEquilibria& y : plan.track.years) {
        const study::LawEquilibrium* e =
            stable ? study::GoverningStable(y) : study::ClosureThreshold(y);
        if (!e || e->area > ymax) {
          // Both curves end where the two met.
          if (!e && plan.track.lossRefined && !xs.empty() && y.year >= *plan.track.stableLost &&
              plan.track.lostArea <= ymax) {
            xs.push_back(*plan.track.stableLost);
            ys.push_back(plan.track.lostArea);
          }
          flush();
          continue;
        }
        xs.push_back(y.year);
        ys.push_back(e->area);
        any = true;
      }
      flush();
      if (!any) continue;
      const EquilibriumLook look = EquilibriumLookOf(stable);
      labels.push_back(std::string(stable ? "stable" : "unstable") +
                       " equilibrium of the year");
      colours.push_back(look.colour);
      styles.push_back(look.style);
    }
    if (plan.track.stableLost) {
      DrawStableLost(*plan.track.stableLost, ymax);
      labels.push_back("stable equilibrium lost, year " + Round(*plan.track.stableLost, 4));
      colours.push_back(StableLostLook().colour);
      styles.push_back(StableLostLook().style);
    }
    return;
  }
  for (const study::LawEquilibrium& e : plan.equilibria) {
    if (!(e.area > 0.0) || e.area > ymax) continue;
    const bool stable = e.kind == study::EquilibriumKind::Stable;
    const EquilibriumLook look = EquilibriumLookOf(stable);
    DrawEquilibriumCurve({x0, x1}, {e.area, e.area}, stable);
    labels.push_back(std::string(stable ? "stable" : "unstable") + " equilibrium " +
                     Round(e.area, 4) + " " + area + " (" +
                     (stable ? "e-folding " : "growth ") + Round(e.timeScale, 3) + " years)");
    colours.push_back(look.colour);
    styles.push_back(look.style);
  }
}

double AreaTop(const study::EvolutionPlan& plan, double top) {
  // The equilibria as far as twice what the areas reach.
  const double reach = 2.0 * std::max(top, plan.startArea);
  for (const study::LawEquilibria& y : plan.track.years)
    for (const study::LawEquilibrium& e : y.equilibria)
      if (std::isfinite(e.area) && e.area <= reach) top = std::max(top, e.area);
  // The top part holds the legend.
  return top > 0.0 ? top * 1.7 : 1.0;
}

void Axes(double x0, double x1, double y0, double y1, const std::string& xlabel,
          const std::string& ylabel, const std::string& title) {
  // The viewport has to exist before plwind can map world coordinates onto it. The grey grid goes
  // down before the black frame and ticks, which then stay on top of it.
  plvpor(0.10, 0.97, 0.1, 0.92);
  plwind(x0, x1, y0, y1);
  plcol0(Grey);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(Black);
  plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
  pllab(xlabel.c_str(), ylabel.c_str(), title.c_str());
}

std::string Title(const study::EvolutionCase& c, const study::EvolutionPlan& plan) {
  const std::string unit = study::LengthUnit(c.inputs.unitSystem);
  return "M = " + Round(c.settings.littoralDrift, 4) + " " +
         Units(study::VolumeUnit(c.inputs.unitSystem)) + "/year, L = " +
         Round(c.inputs.channelLength, 4) +
         (c.settings.channelLengthTrend != 0.0
              ? " to " + Round(plan.law.LengthAt(c.settings.years), 4)
              : std::string()) +
         " " + unit + ", p = " + Round(c.settings.transportExponent, 3) + " (" +
         study::ModelName(plan.sweep) + " model)";
}

// The legend, lines by default; an entry of kind PL_LEGEND_COLOR_BOX is
// shown as a filled box of its colour (a band).
void LegendOf(const std::vector<std::string>& labels, const std::vector<PLINT>& colours,
              const std::vector<PLINT>& styles, std::vector<PLINT> kinds = {}) {
  if (kinds.empty()) kinds.assign(labels.size(), PL_LEGEND_LINE);
  const PLINT n = static_cast<PLINT>(labels.size());
  std::vector<const char*> text;
  for (const std::string& l : labels) text.push_back(l.c_str());
  std::vector<PLINT> textColours(labels.size(), Black), patterns(labels.size(), 0);
  std::vector<PLINT> lineColours = colours, lineStyles = styles, numbers(labels.size(), 1);
  std::vector<PLFLT> widths(labels.size(), 2.0), scales(labels.size(), 1.2),
      boxScales(labels.size(), 0.8), boxWidths(labels.size(), 1.0);
  std::vector<const char*> symbols(labels.size(), "");
  PLFLT w = 0.0, h = 0.0;
  pllegend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, 0.02, 0.02, 0.08, White,
           Black, 1, 0, 0, n, kinds.data(), 1.0, 1.0, 2.0, 0.0, textColours.data(), text.data(),
           colours.data(), patterns.data(), boxScales.data(), boxWidths.data(),
           lineColours.data(), lineStyles.data(), widths.data(), colours.data(), scales.data(),
           numbers.data(), symbols.data());
}

// The plan's events, as dotted grey verticals, and their legend entry.
void EventMarkers(const study::EvolutionPlan& plan, double ymax,
                  std::vector<std::string>& labels, std::vector<PLINT>& colours,
                  std::vector<PLINT>& styles) {
  if (plan.events.empty()) return;
  plcol0(Grey);
  pllsty(3);
  plwidth(1.5);
  for (const study::EvolutionEvent& e : plan.events) {
    const PLFLT xs[2] = {e.year, e.year}, ys[2] = {0.0, ymax};
    plline(2, xs, ys);
  }
  pllsty(1);
  plwidth(1.0);
  labels.push_back("event (deposit or set area)");
  colours.push_back(Grey);
  styles.push_back(3);
}

}  // namespace

std::string SiblingPlotPath(const std::string& path, const std::string& kind) {
  // A dot counts as the start of an extension only after the last slash. For "out.d/area" and kind
  // "fan" the dot belongs to the directory, so the result is "out.d/area-fan" and not a split
  // directory name.
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + "-" + kind;
  return path.substr(0, dot) + "-" + kind + path.substr(dot);
}

void PlotAreaHistory(const std::string& path, const study::EvolutionCase& c,
                     const study::EvolutionPlan& plan, const study::History& history) {
  std::vector<PLFLT> t, a;
  double top = 0.0;
  for (const study::HistoryPoint& p : history.points) {
    t.push_back(p.time);
    a.push_back(p.area);
    top = std::max(top, p.area);
  }
  const double ymax = AreaTop(plan, top);
  const std::string area = Units(study::AreaUnit(c.inputs.unitSystem));
  Page page;
  Begin(path, page);
  Axes(0.0, plan.years, 0.0, ymax, "Time [years]", "Inlet area [" + area + "]",
       "Area history: " + Title(c, plan));
  std::vector<std::string> labels;
  std::vector<PLINT> colours, styles;
  EquilibriumLines(plan, 0.0, plan.years, ymax, area, labels, colours, styles);
  EventMarkers(plan, ymax, labels, colours, styles);
  plcol0(Blue);
  plwidth(3.0);
  plline(static_cast<PLINT>(t.size()), t.data(), a.data());
  plwidth(1.0);
  // Where the area stays with no equilibrium drawn there, the line says
  // why (the history's note tells the rest).
  std::string line = "area";
  if (!history.heldAtJump.empty())
    line += " (held at " + Round(history.heldAtJump.front().area, 4) + " " + area +
            " from year " + Round(history.heldAtJump.front().year, 4) + ": a jump of the peak)";
  if (history.closureYear) line += " (closed in year " + Round(*history.closureYear, 4) + ")";
  labels.insert(labels.begin(), line);
  colours.insert(colours.begin(), Blue);
  styles.insert(styles.begin(), 1);
  LegendOf(labels, colours, styles);
  End(path, page);
}

void PlotAreaFan(const std::string& path, const study::EvolutionCase& c,
                 const study::EvolutionPlan& plan, const study::History& history,
                 const study::StormStudy& s) {
  // Drawn at the drawing times where the study kept them (the plan's
  // events as jumps), else at the reported years.
  const bool drawn = !s.drawTimes.empty();
  const std::vector<PLFLT>& t = drawn ? s.drawTimes : s.times;
  const auto& quantiles = drawn ? s.drawQuantiles : s.quantiles;
  double top = 0.0;
  for (double v : quantiles.back()) top = std::max(top, v);
  for (const study::HistoryPoint& p : history.points) top = std::max(top, p.area);
  const double ymax = AreaTop(plan, top);
  const std::string area = Units(study::AreaUnit(c.inputs.unitSystem));
  Page page;
  Begin(path, page);
  Axes(0.0, plan.years, 0.0, ymax, "Time [years]", "Inlet area [" + area + "]",
       "Area under random storms: " + std::to_string(s.histories) + " histories, " +
           Round(s.stormRate, 3) + " storms/year");
  // Bands q05-q95 and q25-q75 as polygons.
  auto band = [&](const std::vector<double>& lo, const std::vector<double>& hi, PLINT colour) {
    std::vector<PLFLT> x(t.begin(), t.end()), y(hi.begin(), hi.end());
    for (std::size_t k = t.size(); k-- > 0;) {
      x.push_back(t[k]);
      y.push_back(lo[k]);
    }
    plcol0(colour);
    plfill(static_cast<PLINT>(x.size()), x.data(), y.data());
  };
  // The inner band a blue between the tool's two, free in its colour map.
  constexpr PLINT MidBlue = 11;
  plscol0(MidBlue, 110, 160, 215);
  band(quantiles[0], quantiles[4], LightBlue);
  band(quantiles[1], quantiles[3], MidBlue);
  std::vector<std::string> labels = {"median area", "area without storms"};
  std::vector<PLINT> colours = {Black, Orange}, styles = {1, 2};
  plcol0(Black);
  plwidth(2.5);
  plline(static_cast<PLINT>(t.size()), t.data(), quantiles[2].data());
  std::vector<PLFLT> ht, ha;
  for (const study::HistoryPoint& p : history.points) {
    ht.push_back(p.time);
    ha.push_back(p.area);
  }
  plcol0(Orange);
  pllsty(2);
  plline(static_cast<PLINT>(ht.size()), ht.data(), ha.data());
  pllsty(1);
  plwidth(1.0);
  EquilibriumLines(plan, 0.0, plan.years, ymax, area, labels, colours, styles);
  EventMarkers(plan, ymax, labels, colours, styles);
  std::vector<PLINT> kinds(labels.size(), PL_LEGEND_LINE);
  labels.push_back("q25 - q75");
  colours.push_back(MidBlue);
  styles.push_back(1);
  labels.push_back("q05 - q95");
  colours.push_back(LightBlue);
  styles.push_back(1);
  kinds.push_back(PL_LEGEND_COLOR_BOX);
  kinds.push_back(PL_LEGEND_COLOR_BOX);
  LegendOf(labels, colours, styles, kinds);
  End(path, page);
}

void PlotClosureProbability(const std::string& path, const study::EvolutionCase& c,
                            const study::StormStudy& s) {
  static_cast<void>(c);
  Page page;
  Begin(path, page);
  Axes(0.0, s.times.back(), 0.0, 1.0, "Time [years]", "Probability closed",
       "Probability of closure: " + std::to_string(s.histories) + " histories, " +
           Round(s.stormRate, 3) + " storms/year");
  plcol0(Red);
  plwidth(3.0);
  plline(static_cast<PLINT>(s.times.size()), s.times.data(), s.probabilityClosed.data());
  plwidth(1.0);
  // The sampling error of N histories, +- 2 sqrt(p (1 - p) / N).
  std::vector<PLFLT> lo, hi;
  const double n = static_cast<double>(s.histories);
  for (double p : s.probabilityClosed) {
    // With p = 0.2 and 400 histories the error is 2 * sqrt(0.16 / 400) = 0.04, so the dashed lines
    // pass through 0.16 and 0.24. At p = 0 or 1 it is zero and the lines meet the curve. The
    // clamps below matter near the ends: p = 0.01 with 100 histories would otherwise reach about
    // -0.01.
    const double e = 2.0 * std::sqrt(p * (1.0 - p) / n);
    lo.push_back(std::max(0.0, p - e));
    hi.push_back(std::min(1.0, p + e));
  }
  plcol0(Red);
  pllsty(2);
  plline(static_cast<PLINT>(s.times.size()), s.times.data(), lo.data());
  plline(static_cast<PLINT>(s.times.size()), s.times.data(), hi.data());
  pllsty(1);
  LegendOf({"share of histories closed", "+- 2 standard errors"}, {Red, Red}, {1, 2});
  End(path, page);
}

}  // namespace zef::cli
