#include "tools/zefcalc/plot/system_evolution_plots.h"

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

// The colour of inlet k, in the order of the file's channels.
PLINT InletColour(std::size_t k) {
  constexpr PLINT cycle[] = {Blue, Orange, Green, Purple, Teal, Red};
  return cycle[k % (sizeof cycle / sizeof cycle[0])];
}

const std::string& InletName(const study::SystemModel& model, std::size_t k) {
  return model.Case().channels[model.Inlets()[k]].name;
}

void Axes(double x1, double y1, const std::string& ylabel, const std::string& title,
          const std::string& subtitle) {
  plvpor(0.10, 0.97, 0.1, 0.89);
  plwind(0.0, x1, 0.0, y1);
  plcol0(Grey);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(Black);
  plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
  pllab("Time [years]", "", "");
  plmtex("l", 4.4, 0.5, 0.5, ylabel.c_str());
  plmtex("t", 2.4, 0.5, 0.5, title.c_str());
  plschr(0.0, 0.75);
  plmtex("t", 0.9, 0.5, 0.5, subtitle.c_str());
  plschr(0.0, 1.0);
}

std::string Subtitle(const study::SystemModel& model, const study::SystemEvolutionSettings& s) {
  return "L dA/dt = M ((uhat/ueq)#up#d - 1)" +
         std::string(study::DredgedPerYear(s) ? " + V" : "") + " for each inlet (nonlinear network, " +
         std::string(study::CriterionName(model.Criterion())) + " peak); over " +
         Round(s.years, 4) + " years" + (study::HasTrends(s) ? ", under trends" : "");
}

// The top of the area axis: what the areas reach below the legend's `rows`
// (each about 6.5 % of the plot's height at the legend's text size).
double AreaTop(double top, std::size_t rows) {
  if (!(top > 0.0)) return 1.0;
  // Past nine rows the legend covers the curves' top rather than squeeze them.
  return top / (0.95 - 0.065 * static_cast<double>(std::min<std::size_t>(rows, 9)));
}

struct LegendEntries {
  std::vector<std::string> labels;
  std::vector<PLINT> colours, styles, kinds;
  std::vector<const char*> symbols;
  void Line(const std::string& label, PLINT colour, PLINT style) {
    labels.push_back(label);
    colours.push_back(colour);
    styles.push_back(style);
    kinds.push_back(PL_LEGEND_LINE);
    symbols.push_back("");
  }
  void Mark(const std::string& label, PLINT colour, const char* symbol) {
    labels.push_back(label);
    colours.push_back(colour);
    styles.push_back(1);
    kinds.push_back(PL_LEGEND_SYMBOL);
    symbols.push_back(symbol);
  }
  void Box(const std::string& label, PLINT colour) {
    labels.push_back(label);
    colours.push_back(colour);
    styles.push_back(1);
    kinds.push_back(PL_LEGEND_COLOR_BOX);
    symbols.push_back("");
  }
  // Top right inside the plot, one column; lines, symbols and filled boxes
  // (the bands) alike.
  void Draw() const {
    if (labels.empty()) return;
    const PLINT n = static_cast<PLINT>(labels.size());
    std::vector<const char*> text;
    for (const std::string& l : labels) text.push_back(l.c_str());
    std::vector<PLINT> kindsCopy = kinds, coloursCopy = colours, stylesCopy = styles;
    std::vector<PLINT> textColours(labels.size(), Black), patterns(labels.size(), 0),
        numbers(labels.size(), 1);
    std::vector<PLFLT> widths(labels.size(), 2.5), scales(labels.size(), 1.3),
        boxScales(labels.size(), 0.8), boxWidths(labels.size(), 1.0);
    std::vector<const char*> symbolsCopy = symbols;
    PLFLT w = 0.0, h = 0.0;
    plschr(0.0, 0.85);
    pllegend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, 0.02, 0.02, 0.08, White,
             Black, 1, 0, 0, n, kindsCopy.data(), 1.0, 1.0, 2.0, 0.0,
             textColours.data(), text.data(), coloursCopy.data(), patterns.data(),
             boxScales.data(), boxWidths.data(), coloursCopy.data(), stylesCopy.data(),
             widths.data(), coloursCopy.data(), scales.data(), numbers.data(),
             symbolsCopy.data());
    plschr(0.0, 1.0);
  }
};

constexpr const char* ClosureSymbol = "▼";

// The file's events of inlet k (of every inlet for k = npos) as dotted
// verticals in their inlet's colour.
bool EventLines(const study::SystemEvolutionSettings& s, std::size_t k, double ymax) {
  bool any = false;
  plwidth(1.5);
  pllsty(3);
  for (const study::SystemEvent& e : s.events) {
    if (k != static_cast<std::size_t>(-1) && e.inlet != k) continue;
    plcol0(InletColour(e.inlet));
    const PLFLT xs[2] = {e.event.year, e.event.year}, ys[2] = {0.0, ymax};
    plline(2, xs, ys);
    any = true;
  }
  pllsty(1);
  plwidth(1.0);
  return any;
}

void ClosureMark(double year, PLINT colour) {
  plcol0(colour);
  plschr(0.0, 1.4);
  PLFLT x = year, y = 0.0;
  plstring(1, &x, &y, ClosureSymbol);
  plschr(0.0, 1.0);
}

// The line style of a dredged inlet's level D (its inlet's colour).
constexpr PLINT DredgedLevelStyle = 4;

bool DredgedTo(const study::SystemEvolutionSettings& s, std::size_t k) {
  return k < s.dredgeToArea.size() && s.dredgeToArea[k] > 0.0;
}

// Each open inlet's area along each path (equilibrium_style.h's looks),
// a root of one tracked year only as a dot; with several inlets, each
// curve named at its end in its inlet's colour.
void EquilibriumPaths(const study::SystemModel& model,
                      const std::vector<study::SystemEquilibriumPath>& paths, double years,
                      double ymax) {
  const std::size_t n = model.InletCount();
  for (const study::SystemEquilibriumPath& p : paths) {
    const bool stable = p.kind == study::SystemKind::Stable;
    for (std::size_t k = 0; k < n; ++k) {
      if (!(p.areas.front()[k] > 0.0)) continue;
      std::vector<PLFLT> xs(p.years.begin(), p.years.end()), ys;
      for (const std::vector<double>& a : p.areas) ys.push_back(a[k]);
      if (xs.size() == 1) {
        const EquilibriumLook look = EquilibriumLookOf(stable);
        plcol0(look.colour);
        plstring(1, xs.data(), ys.data(), "•");
      }
      DrawEquilibriumCurve(xs, ys, stable);
      if (n > 1 && ys.back() <= ymax) {
        // Just above its end, to its left where it ends at the horizon.
        const double just = xs.back() > 0.85 * years ? 1.0 : -0.15;
        plcol0(InletColour(k));
        plschr(0.0, 0.6);
        plptex(xs.back(), ys.back() + 0.012 * ymax, 1.0, 0.0, just, InletName(model, k).c_str());
        plschr(0.0, 1.0);
      }
    }
  }
}

}  // namespace

void PlotSystemAreas(const std::string& path, const study::SystemModel& model,
                     const study::SystemEvolutionSettings& s, const study::SystemHistory& h,
                     const study::SystemEquilibriumTrack& track) {
  const std::size_t n = model.InletCount();
  double top = 0.0;
  for (const std::vector<double>& a : h.areas)
    for (double v : a) top = std::max(top, v);
  std::size_t entries = n;
  for (std::size_t k = 0; k < n; ++k) {
    if (h.closureYear[k]) ++entries;
    if (DredgedTo(s, k)) {
      ++entries;
      top = std::max(top, s.dredgeToArea[k]);
    }
  }
  if (!s.events.empty()) ++entries;
  // Under trends the equilibria through time, as far as twice what the
  // areas reach (as the single inlet's plot).
  std::vector<study::SystemEquilibriumPath> paths;
  bool anyStable = false, anyOther = false;
  if (study::HasTrends(s)) {
    paths = study::SystemEquilibriumPaths(track);
    const double reach = 2.0 * top;
    double reached = top;
    for (const study::SystemEquilibriumPath& p : paths) {
      for (const std::vector<double>& a : p.areas)
        for (double v : a)
          if (std::isfinite(v) && v <= reach) reached = std::max(reached, v);
      (p.kind == study::SystemKind::Stable ? anyStable : anyOther) = true;
    }
    top = reached;
    entries += (anyStable ? 1U : 0U) + (anyOther ? 1U : 0U);
    for (const study::SystemEquilibriumTrack::Stable& st : track.stable)
      if (st.lostYear) ++entries;
  }
  const double ymax = AreaTop(top, entries);
  const std::string area = Units(study::AreaUnit(model.Case().unitSystem));
  Page page;
  Begin(path, page);
  Axes(s.years, ymax, "Inlet area [" + area + "]",
       n == 1 ? std::string("Area of the system's inlet")
              : "Areas of the system's " + std::to_string(n) + " inlets",
       Subtitle(model, s));
  LegendEntries legend;
  const bool events = EventLines(s, static_cast<std::size_t>(-1), ymax);
  EquilibriumPaths(model, paths, s.years, ymax);
  for (const study::SystemEquilibriumTrack::Stable& st : track.stable)
    if (st.lostYear && study::HasTrends(s)) DrawStableLost(*st.lostYear, ymax);
  plwidth(2.0);
  pllsty(DredgedLevelStyle);
  for (std::size_t k = 0; k < n; ++k) {
    if (!DredgedTo(s, k)) continue;
    plcol0(InletColour(k));
    const PLFLT xs[2] = {0.0, s.years}, ys[2] = {s.dredgeToArea[k], s.dredgeToArea[k]};
    plline(2, xs, ys);
  }
  pllsty(1);
  plwidth(3.0);
  for (std::size_t k = 0; k < n; ++k) {
    plcol0(InletColour(k));
    plline(static_cast<PLINT>(h.times.size()), h.times.data(), h.areas[k].data());
    legend.Line(InletName(model, k), InletColour(k), 1);
  }
  plwidth(1.0);
  for (std::size_t k = 0; k < n; ++k) {
    if (!h.closureYear[k]) continue;
    ClosureMark(*h.closureYear[k], InletColour(k));
    legend.Mark(InletName(model, k) + " closed in year " + Round(*h.closureYear[k], 4),
                InletColour(k), ClosureSymbol);
  }
  for (std::size_t k = 0; k < n; ++k)
    if (DredgedTo(s, k))
      legend.Line(InletName(model, k) + " dredged back to " + Round(s.dredgeToArea[k], 4) + " " +
                      area,
                  InletColour(k), DredgedLevelStyle);
  if (anyStable) {
    const EquilibriumLook look = EquilibriumLookOf(true);
    legend.Line("stable equilibrium of the year", look.colour, look.style);
  }
  if (anyOther) {
    const EquilibriumLook look = EquilibriumLookOf(false);
    legend.Line("unstable or saddle equilibrium of the year", look.colour, look.style);
  }
  if (study::HasTrends(s))
    for (const study::SystemEquilibriumTrack::Stable& st : track.stable)
      if (st.lostYear)
        legend.Line("stable equilibrium lost, year " + Round(*st.lostYear, 4),
                    StableLostLook().colour, StableLostLook().style);
  if (events) legend.Line("event of the file (its inlet's colour)", Black, 3);
  legend.Draw();
  End(path, page);
}

void PlotSystemFan(const std::string& path, const study::SystemModel& model,
                   const study::SystemEvolutionSettings& s, const study::SystemHistory& h,
                   const study::SystemStormStudy& mc, std::size_t k) {
  // At the drawing times where the study kept them (the file's events as
  // jumps), else at the reported years.
  const bool drawn = !mc.drawMedian.empty();
  const std::vector<double>& t = drawn ? mc.drawTimes : mc.times;
  const std::vector<double>& q05 = drawn ? mc.drawQ05[k] : mc.q05[k];
  const std::vector<double>& q50 = drawn ? mc.drawMedian[k] : mc.median[k];
  const std::vector<double>& q95 = drawn ? mc.drawQ95[k] : mc.q95[k];
  double top = 0.0;
  for (double v : q95) top = std::max(top, v);
  for (double v : h.areas[k]) top = std::max(top, v);
  const bool eventsOfK = std::any_of(s.events.begin(), s.events.end(),
                                     [&](const study::SystemEvent& e) { return e.inlet == k; });
  const std::size_t rows = 3 + (h.closureYear[k] ? 1U : 0U) + (eventsOfK ? 1U : 0U);
  const double ymax = AreaTop(top, rows);
  const std::string area = Units(study::AreaUnit(model.Case().unitSystem));
  Page page;
  Begin(path, page);
  Axes(s.years, ymax, "Area of " + InletName(model, k) + " [" + area + "]",
       "Area of " + InletName(model, k) + " under random storms: " +
           std::to_string(mc.histories) + " histories, " + Round(s.stormRate, 3) +
           " storms/year at each inlet",
       drawn ? std::string("the quantiles of the area by year, the file's events as jumps")
             : "the quantiles of the area at the " + std::to_string(t.size()) +
                   " reported years, from 0 to " + Round(s.years, 4));
  // The 5-95 % band as one polygon: the upper quantile forward, the lower back.
  std::vector<PLFLT> x(t.begin(), t.end()), y(q95.begin(), q95.end());
  for (std::size_t i = t.size(); i-- > 0;) {
    x.push_back(t[i]);
    y.push_back(q05[i]);
  }
  plcol0(LightBlue);
  plfill(static_cast<PLINT>(x.size()), x.data(), y.data());
  LegendEntries legend;
  legend.Line("median area", Black, 1);
  legend.Line("area without storms", Orange, 2);
  plcol0(Black);
  plwidth(2.5);
  plline(static_cast<PLINT>(t.size()), t.data(), q50.data());
  plcol0(Orange);
  pllsty(2);
  plline(static_cast<PLINT>(h.times.size()), h.times.data(), h.areas[k].data());
  pllsty(1);
  plwidth(1.0);
  if (h.closureYear[k]) {
    ClosureMark(*h.closureYear[k], Orange);
    legend.Mark("closed without storms in year " + Round(*h.closureYear[k], 4), Orange,
                ClosureSymbol);
  }
  if (EventLines(s, k, ymax)) legend.Line("event of the file", InletColour(k), 3);
  legend.Box("q05 - q95", LightBlue);
  legend.Draw();
  End(path, page);
}

void PlotSystemClosure(const std::string& path, const study::SystemModel& model,
                       const study::SystemEvolutionSettings& s,
                       const study::SystemStormStudy& mc) {
  const std::size_t n = model.InletCount();
  const std::vector<double>& t = mc.times;
  const double histories = static_cast<double>(mc.histories);
  // The legend's rows above the probabilities' top.
  const double ymax = AreaTop(1.0, n + 2);
  Page page;
  Begin(path, page);
  Axes(s.years, ymax, "Probability closed",
       "Probability of closure: " + std::to_string(mc.histories) + " histories, " +
           Round(s.stormRate, 3) + " storms/year at each inlet",
       Subtitle(model, s));
  LegendEntries legend;
  // The sampling error of N histories, +- 2 sqrt(p (1 - p) / N), thin dashed.
  auto curve = [&](const std::vector<double>& p, PLINT colour, PLINT style, double width) {
    plcol0(colour);
    plwidth(width);
    pllsty(style);
    plline(static_cast<PLINT>(t.size()), t.data(), p.data());
    std::vector<PLFLT> lo, hi;
    for (double v : p) {
      const double e = 2.0 * std::sqrt(v * (1.0 - v) / histories);
      lo.push_back(std::max(0.0, v - e));
      hi.push_back(std::min(1.0, v + e));
    }
    plwidth(1.0);
    pllsty(2);
    plline(static_cast<PLINT>(t.size()), t.data(), lo.data());
    plline(static_cast<PLINT>(t.size()), t.data(), hi.data());
    pllsty(1);
  };
  for (std::size_t k = 0; k < n; ++k) {
    curve(mc.probabilityClosed[k], InletColour(k), 1, 3.0);
    legend.Line(InletName(model, k) + " closed", InletColour(k), 1);
  }
  if (n > 1) {
    curve(mc.probabilityAllButOneClosed, Black, 1, 2.0);
    legend.Line(n == 2 ? std::string("one or both closed (all but one)") : "all but one closed", Black,
                1);
  }
  legend.Line("+- 2 standard errors (thin dashed)", Black, 2);
  // 1 is the top of the probabilities; above it, the legend.
  plcol0(Black);
  const PLFLT xs[2] = {0.0, s.years}, ys[2] = {1.0, 1.0};
  plline(2, xs, ys);
  legend.Draw();
  End(path, page);
}

}  // namespace zef::cli
