#include "tools/zefcalc/plot/plot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include <plplot.h>

#include "study/case/keys.h"
#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/models/equilibria.h"
#include "study/models/model_registry.h"
#include "tools/zefcalc/output/output_file.h"
#include "tools/zefcalc/plot/plot_page.h"

namespace zef::cli {

using namespace plotting;

namespace {

// World units per pixel of the current viewport and window.
void WorldPerPixel(double& wx, double& wy) {
  PLFLT dx0, dx1, dy0, dy1, wx0, wx1, wy0, wy1;
  plgvpd(&dx0, &dx1, &dy0, &dy1);
  plgvpw(&wx0, &wx1, &wy0, &wy1);
  wx = (wx1 - wx0) / ((dx1 - dx0) * PageWidthPx);
  wy = (wy1 - wy0) / ((dy1 - dy0) * PageHeightPx);
}

enum class Shape { Dot, Circle, Square };

// A direction or corner in units of a marker's size.
struct Offset {
  double x, y;
};

// A marker centred exactly on (x, y) in world coordinates, `radius` pixels
// in size: a filled dot, or an outlined circle or square.
void Marker(PLFLT x, PLFLT y, Shape shape, double radius, PLINT colour) {
  double wx, wy;
  WorldPerPixel(wx, wy);
  std::vector<PLFLT> px, py;
  if (shape == Shape::Square) {
    const std::array<Offset, 5> corners = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}};
    for (const Offset& p : corners) {
      px.push_back(x + 0.85 * radius * wx * p.x);
      py.push_back(y + 0.85 * radius * wy * p.y);
    }
  } else {
    const int n = 36;
    for (int i = 0; i <= n; ++i) {
      const double t = 2.0 * study::Pi * i / n;
      px.push_back(x + radius * wx * std::cos(t));
      py.push_back(y + radius * wy * std::sin(t));
    }
  }
  plcol0(colour);
  if (shape == Shape::Dot)
    plfill(static_cast<PLINT>(px.size()), px.data(), py.data());
  else
    plline(static_cast<PLINT>(px.size()), px.data(), py.data());
}

// A rectangle in pixels of the page, for keeping labels apart.
struct Box {
  double x0, y0, x1, y1;
  bool Overlaps(const Box& o) const {
    return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
};

// The pixel position of a world point.
void ToPixels(PLFLT x, PLFLT y, double& px, double& py) {
  double wx, wy;
  WorldPerPixel(wx, wy);
  PLFLT wx0, wx1, wy0, wy1, dx0, dx1, dy0, dy1;
  plgvpw(&wx0, &wx1, &wy0, &wy1);
  plgvpd(&dx0, &dx1, &dy0, &dy1);
  px = dx0 * PageWidthPx + (x - wx0) / wx;
  py = dy0 * PageHeightPx + (y - wy0) / wy;
}

Box BoxAround(PLFLT x, PLFLT y, double halfWidth, double halfHeight) {
  double px, py;
  ToPixels(x, y, px, py);
  return {px - halfWidth, py - halfHeight, px + halfWidth, py + halfHeight};
}

// Writes `tag` near the marker at (x, y): the first of a ring of places
// around it, going outwards, whose box meets nothing in `taken`.
void PlaceTag(PLFLT x, PLFLT y, const std::string& tag, double markerPx,
              std::vector<Box>& taken) {
  double wx, wy;
  WorldPerPixel(wx, wy);
  // Character height at plschr scale 1.0 on this page, and digit width.
  const double h = 22.0, w = 13.0 * static_cast<double>(tag.size());
  const std::array<Offset, 8> dirs = {
      {{0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}}};
  double cx = 0.0, cy = markerPx + h;
  bool found = false;
  for (int ring = 1; ring <= 6 && !found; ++ring) {
    for (const Offset& d : dirs) {
      const double ox = d.x * (markerPx + w) * ring, oy = d.y * (markerPx + h) * ring * 0.8;
      const Box b = BoxAround(x + ox * wx, y + oy * wy, w / 2 + 2, h / 2 + 2);
      bool free = true;
      for (const Box& t : taken) free = free && !b.Overlaps(t);
      if (free) {
        cx = ox;
        cy = oy;
        found = true;
        break;
      }
    }
  }
  taken.push_back(BoxAround(x + cx * wx, y + cy * wy, w / 2 + 2, h / 2 + 2));
  // plptex puts the reference point half a character above the baseline.
  plptex(x + cx * wx, y + cy * wy, 1.0, 0.0, 0.5, tag.c_str());
}

}  // namespace

bool IsPlotPath(const std::string& path) {
  const std::string lower = Lower(path);
  return EndsWith(lower, ".png") || EndsWith(lower, ".svg");
}

std::string TidePlotPath(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + "-tide";
  return path.substr(0, dot) + "-tide" + path.substr(dot);
}

namespace {

// How one model's results are drawn: its colour, and the words that tell
// it apart when there are several (the third one's style from the fourth
// on).
struct ModelStyle {
  PLINT curve;    // the peak-velocity curve and its markers
  PLINT bay;      // the bay tide
  PLINT velocity; // the inlet velocity
  PLINT bayStyle;
  PLINT velocityStyle;
};

ModelStyle StyleOf(std::size_t index) {
  if (index == 0) return {Blue, Green, Red, 1, 2};
  if (index == 1) return {Purple, Teal, Purple, 3, 4};
  return {Teal, LightOrange, Black, 5, 6};  // orange is the equilibrium velocity's
}

// "flood", or the criterion's curve name for the legend.
std::string PeakLabel(study::Criterion criterion) {
  switch (criterion) {
    case study::Criterion::Flood: return "peak inlet velocity";
    case study::Criterion::Ebb: return "peak ebb velocity";
    case study::Criterion::Max: return "larger of flood and ebb peaks";
  }
  return "peak inlet velocity";
}

}  // namespace

void PlotStability(const std::string& path, const study::CaseInputs& inputs,
                   const study::SweepResult& result) {
  PlotStability(path, inputs, std::vector<study::SweepResult>{result});
}

void PlotStability(const std::string& path, const study::CaseInputs& inputs,
                   const std::vector<study::SweepResult>& results) {
  const study::CaseInputs& c = inputs;
  const bool several = results.size() > 1;
  // Per model: the criterion's curve and, for another criterion, the
  // flood peak beside it; the abscissae of its steps.
  struct Curves {
    std::vector<PLFLT> x, peak, flood;
  };
  std::vector<Curves> curves(results.size());
  std::vector<PLFLT> ex, equil;  // the equilibrium velocity, of the longest sweep
  double ymax = 0.0, emax = 0.0;
  for (std::size_t m = 0; m < results.size(); ++m) {
    const study::SweepResult& r = results[m];
    const study::SweepArray v = study::CriterionVelocity(r);
    const std::size_t k = static_cast<std::size_t>(r.steps);
    const bool longest = ex.size() < k;
    if (longest) {
      ex.clear();
      equil.clear();
    }
    for (std::size_t i = 0; i < k; ++i) {
      if (!(r.sweepArea[i] > 0.0) || !std::isfinite(r.sweepArea[i])) continue;
      const PLFLT x = std::log10(r.sweepArea[i]);
      curves[m].x.push_back(x);
      curves[m].peak.push_back(v[i]);
      curves[m].flood.push_back(r.peakVel[i]);
      if (std::isfinite(v[i])) ymax = std::max(ymax, v[i]);
      if (r.criterion != study::Criterion::Flood && std::isfinite(r.peakVel[i]))
        ymax = std::max(ymax, r.peakVel[i]);
      if (longest) {
        ex.push_back(x);
        equil.push_back(r.equilVel[i]);
        if (std::isfinite(r.equilVel[i])) emax = std::max(emax, r.equilVel[i]);
      }
    }
  }
  if (ex.size() < 2) throw PlotError(path + ": too few sweep steps to plot");
  // Keep the equilibrium curve in view without letting a steep start of it
  // flatten the peak-velocity curve.
  ymax = std::max(ymax, std::min(emax, 2.0 * ymax));
  for (const study::SweepResult& r : results)
    for (const study::Equilibrium& e : r.equilibria)
      if (std::isfinite(study::BestVelocity(e))) ymax = std::max(ymax, study::BestVelocity(e));
  if (!(ymax > 0.0)) ymax = 1.0;
  // The top part holds the legend, which is longer with two models.
  ymax *= several ? 1.85 : 1.6;

  const std::string area = Units(study::AreaUnit(c.unitSystem));
  const std::string vel = Units(study::VelocityUnit(c.unitSystem));
  std::string title = "Stability diagram: ";
  if (results.size() > 2) {
    // Three names and their steps would not fit on the line as two do.
    std::string names, steps;
    for (std::size_t m = 0; m < results.size(); ++m) {
      const char* sep = m == 0 ? "" : m + 1 == results.size() ? " and " : ", ";
      names += sep + std::string(study::ModelName(results[m]));
      steps += (m == 0 ? "" : ", ") + std::to_string(results[m].steps);
    }
    title += names + " models (" + steps + " steps)";
  } else if (several) {
    for (std::size_t m = 0; m < results.size(); ++m)
      title += std::string(m == 0 ? "" : m + 1 == results.size() ? " and " : ", ") +
               study::ModelName(results[m]) + " model (" + std::to_string(results[m].steps) +
               " steps)";
  } else {
    if (const std::string of = study::OfModel(results[0].model, "of the "); !of.empty())
      title = "Stability diagram " + of + ": ";
    title += std::to_string(results[0].steps) + " sweep steps";
  }
  if (results[0].criterion != study::Criterion::Flood)
    title += std::string(", by the ") + study::CriterionLabel(results[0].criterion);

  Page page;
  Begin(path, page);
  plvpor(0.10, 0.97, 0.1, 0.92);
  // A little room at both ends, so that the end steps are seen whole.
  const PLFLT pad = 0.02 * (ex.back() - ex.front());
  plwind(ex.front() - pad, ex.back() + pad, 0.0, ymax);
  plcol0(Grey);
  plwidth(1.0);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(Black);
  plbox("bcnstl", 0.0, 0, "bcnstv", 0.0, 0);
  pllab(("Inlet cross-sectional area [" + area + "]").c_str(),
        ("Velocity [" + vel + "]").c_str(), title.c_str());

  // The curves join computed steps only where they are close on the log
  // axis: the first interval (0.001 to 0.101 of the area scale) spans two
  // decades, and a segment across it would look like data the sweep never
  // computed. Every computed step is marked with a dot.
  const PLFLT gap = 0.5;  // decades; the later steps are at most 0.3 apart
  auto curve = [&](const std::vector<PLFLT>& x, const std::vector<PLFLT>& y, PLINT colour,
                   PLINT style, double width, bool dots) {
    plcol0(colour);
    pllsty(style);
    plwidth(width);
    std::size_t start = 0;
    for (std::size_t i = 1; i <= x.size(); ++i) {
      if (i == x.size() || x[i] - x[i - 1] > gap) {
        if (i - start >= 2)
          plline(static_cast<PLINT>(i - start), &x[start], &y[start]);
        start = i;
      }
    }
    pllsty(1);
    plwidth(1.0);
    if (!dots) return;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::isfinite(y[i])) Marker(x[i], y[i], Shape::Dot, 1.8, colour);
  };
  std::vector<std::string> labels;
  std::vector<PLINT> colours, styles, kinds;
  std::vector<const char*> symbols;
  auto legendLine = [&](const std::string& label, PLINT colour, PLINT style) {
    labels.push_back(label);
    colours.push_back(colour);
    styles.push_back(style);
    kinds.push_back(PL_LEGEND_LINE);
    symbols.push_back("");
  };
  for (std::size_t m = 0; m < results.size(); ++m) {
    const study::SweepResult& r = results[m];
    const ModelStyle st = StyleOf(m);
    const std::string who = several ? std::string(", ") + study::ModelName(r) : std::string();
    if (r.criterion != study::Criterion::Flood) {
      curve(curves[m].x, curves[m].flood, st.curve, 3, 1.5, false);
      legendLine("peak flood velocity" + who + " (for comparison)", st.curve, 3);
    }
    curve(curves[m].x, curves[m].peak, st.curve, 1, 2.5, true);
    legendLine(PeakLabel(r.criterion) + who + " (dots: sweep steps)", st.curve, 1);
  }
  curve(ex, equil, Orange, 2, 2.5, false);
  legendLine("equilibrium velocity", Orange, 2);

  // Each equilibrium: its marker centred on the point itself, drawn as a
  // polygon (PLplot's font symbols sit a few pixels off their point), and
  // a number beside it that the legend explains. The numbers are placed
  // where they overlap no marker and no other number. With one model the
  // colour tells the kind (green stable, red unstable); with two it tells
  // the model (the colour of its curve), and the shape tells the kind
  // (circle stable, square unstable) in both cases. Each is drawn and
  // labelled where the table and the reading put it (BestArea: refined
  // where the sweep refined it).
  std::vector<Box> taken;
  const double markerPx = 9.0;
  auto drawable = [](const study::Equilibrium& e) {
    const double a = study::BestArea(e);
    return a > 0.0 && std::isfinite(a) && std::isfinite(study::BestVelocity(e));
  };
  for (const study::SweepResult& r : results)
    for (const study::Equilibrium& e : r.equilibria)
      if (drawable(e))
        taken.push_back(BoxAround(std::log10(study::BestArea(e)), study::BestVelocity(e),
                                  markerPx, markerPx));
  int number = 0;
  for (std::size_t m = 0; m < results.size(); ++m) {
    const study::SweepResult& r = results[m];
    for (const study::Equilibrium& e : r.equilibria) {
      if (!drawable(e)) continue;
      ++number;
      const PLFLT ex0 = std::log10(study::BestArea(e)), ey0 = study::BestVelocity(e);
      const bool stable = e.kind == study::EquilibriumKind::Stable;
      const PLINT colour = several ? StyleOf(m).curve : stable ? Green : Red;
      plwidth(2.0);
      Marker(ex0, ey0, stable ? Shape::Circle : Shape::Square, markerPx, colour);
      Marker(ex0, ey0, Shape::Dot, 1.5, Black);  // the exact point
      const std::string tag = std::to_string(number);
      plcol0(colour);
      plschr(0.0, 1.0);
      PlaceTag(ex0, ey0, tag, markerPx, taken);
      labels.push_back(tag + "  " + (several ? std::string(study::ModelName(r)) + ", " : "") +
                       (stable ? "stable" : "unstable") +
                       (e.jump ? " equilibrium at a jump: A = " : " equilibrium: A = ") +
                       Round(study::BestArea(e), 4) + " " + area + ", V = " + Round(ey0, 3) +
                       " " +
                       vel);
      colours.push_back(colour);
      styles.push_back(1);
      kinds.push_back(PL_LEGEND_SYMBOL);
      symbols.push_back(stable ? "#(840)" : "#(841)");
    }
    if (r.equilibria.empty()) {
      labels.push_back(std::string("no equilibrium") +
                       (several ? std::string(" of the ") + study::ModelName(r) + " model" : "") +
                       ": the curves do not cross");
      colours.push_back(Black);
      styles.push_back(1);
      kinds.push_back(PL_LEGEND_NONE);
      symbols.push_back("");
    }
  }
  plwidth(1.0);
  Legend(PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, labels,
         colours, styles, kinds, symbols);
  End(path, page);
}

void PlotTides(const std::string& path, const study::CaseInputs& inputs,
               const study::Series& timeAxis, const study::Series& seaTide,
               const study::Series& bayTide, const study::Series& velocity,
               const std::string& title) {
  PlotTides(path, inputs, timeAxis, seaTide, {{std::string(), &bayTide, &velocity}}, title);
}

std::vector<TideCurves> TideCurvesOf(const std::vector<study::SectionResult>& results) {
  std::vector<TideCurves> out;
  for (const study::SectionResult& r : results)
    out.push_back({results.size() > 1 ? study::ModelName(r) : "", &r.bayTide, &r.velocity});
  return out;
}

std::vector<TideCurves> TideCurvesOf(const std::vector<study::SweepResult>& results) {
  std::vector<TideCurves> out;
  for (const study::SweepResult& r : results) {
    if (!r.crossingFound) continue;
    out.push_back({results.size() > 1 ? study::ModelName(r) : "", &r.bayTide, &r.velocity});
  }
  return out;
}

const study::Series& CrossingSeaTide(const std::vector<study::SweepResult>& results) {
  for (const study::SweepResult& r : results)
    if (r.crossingFound) return r.seaTide;
  return results.front().seaTide;
}

std::string CrossingTitle(const study::CaseInputs& inputs,
                          const std::vector<study::SweepResult>& results) {
  std::string areas;
  std::size_t crossed = 0;
  for (const study::SweepResult& r : results) crossed += r.crossingFound ? 1u : 0u;
  std::size_t done = 0;
  for (const study::SweepResult& r : results) {
    if (!r.crossingFound) continue;
    areas += done == 0 ? "" : done + 1 == crossed ? " and " : ", ";
    areas += Round(r.crossArea, 4) + " " + study::AreaUnit(inputs.unitSystem);
    if (results.size() > 1) areas += std::string(" (") + study::ModelName(r) + ")";
    ++done;
  }
  const std::string model = results.size() == 1 ? study::OfModel(results[0].model, ", ") : "";
  if (crossed > 2) {
    // Three areas and their models would not fit on the line as two do.
    std::string values, names;
    done = 0;
    for (const study::SweepResult& r : results) {
      if (!r.crossingFound) continue;
      values += (done == 0 ? "" : done + 1 == crossed ? " and " : ", ") + Round(r.crossArea, 4);
      names += (done == 0 ? "" : ", ") + std::string(study::ModelName(r));
      ++done;
    }
    return "At the crossings: " + values + " " + study::AreaUnit(inputs.unitSystem) + " (" +
           names + ")";
  }
  if (crossed > 1) return "Tides and inlet velocity at the crossings: " + areas;
  return "At the crossing area " + areas + model + ": tides and inlet velocity";
}

void PlotTides(const std::string& path, const study::CaseInputs& inputs,
               const study::Series& timeAxis, const study::Series& seaTide,
               const std::vector<TideCurves>& curves, const std::string& title) {
  const study::CaseInputs& c = inputs;
  const study::Series& t = timeAxis;
  const study::Series& sea = seaTide;
  const std::size_t n = t.size();
  double lmax = 0.0, vmax = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    if (std::isfinite(sea[j])) lmax = std::max(lmax, std::fabs(sea[j]));
    for (const TideCurves& m : curves) {
      const double b = (*m.bayTide)[j], v = (*m.velocity)[j];
      if (std::isfinite(b)) lmax = std::max(lmax, std::fabs(b));
      if (std::isfinite(v)) vmax = std::max(vmax, std::fabs(v));
    }
  }
  if (!(lmax > 0.0)) lmax = 1.0;
  if (!(vmax > 0.0)) vmax = 1.0;
  // The top part holds the legend (in two columns for several models).
  const double room = curves.size() > 1 ? 1.9 : 1.7;
  lmax *= room;
  vmax *= room;
  const std::string len = Units(study::LengthUnit(c.unitSystem));
  const std::string velu = Units(study::VelocityUnit(c.unitSystem));
  std::vector<PLFLT> x(t.begin(), t.end());
  std::vector<PLFLT> s(sea.begin(), sea.end());
  const PLINT count = static_cast<PLINT>(n);

  Page page;
  Begin(path, page);
  plvpor(0.10, 0.91, 0.1, 0.92);
  const std::string heading = Units(title.c_str());
  plwind(0.0, 48.0, -lmax, lmax);
  plcol0(Grey);
  plwidth(1.0);
  plbox("g", 6.0, 0, "g", 0.0, 0);
  plcol0(Black);
  plbox("bcnst", 6.0, 6, "bnstv", 0.0, 0);
  pllab("Time [h]",
        ((curves.size() > 1 ? "Sea and bay level [" : "Water level [") + len + "]").c_str(),
        heading.c_str());
  plwidth(2.5);
  plcol0(Blue);
  plline(count, x.data(), s.data());
  for (std::size_t m = 0; m < curves.size(); ++m) {
    const ModelStyle st = StyleOf(m);
    std::vector<PLFLT> b(curves[m].bayTide->begin(), curves[m].bayTide->end());
    plcol0(st.bay);
    pllsty(st.bayStyle);
    plline(count, x.data(), b.data());
  }
  pllsty(1);

  plwind(0.0, 48.0, -vmax, vmax);
  plcol0(Black);
  plwidth(1.0);
  plbox("", 0.0, 0, "cmstv", 0.0, 0);
  plmtex("r", 4.5, 0.5, 0.5,
         ("Inlet velocity [" + velu + "]" + (curves.size() > 1 ? ", + flood into the bay" : ""))
             .c_str());
  plwidth(2.5);
  for (std::size_t m = 0; m < curves.size(); ++m) {
    const ModelStyle st = StyleOf(m);
    std::vector<PLFLT> v(curves[m].velocity->begin(), curves[m].velocity->end());
    plcol0(st.velocity);
    pllsty(st.velocityStyle);
    plline(count, x.data(), v.data());
  }
  pllsty(1);

  // One model: the legend says what the axes are; several: levels (left
  // axis) in the first column, velocities in the second, the right axis
  // saying what + is.
  const bool several = curves.size() > 1;
  std::vector<std::string> labels = {several ? "sea tide" : "sea tide (left axis)"};
  std::vector<PLINT> colours = {Blue}, styles = {1};
  for (std::size_t m = 0; m < curves.size(); ++m) {
    labels.push_back(several ? "bay tide, " + curves[m].label : "bay tide (left axis)");
    colours.push_back(StyleOf(m).bay);
    styles.push_back(StyleOf(m).bayStyle);
  }
  for (std::size_t m = 0; m < curves.size(); ++m) {
    labels.push_back(several ? "velocity, " + curves[m].label
                             : "inlet velocity (right axis, + flood into the bay)");
    colours.push_back(StyleOf(m).velocity);
    styles.push_back(StyleOf(m).velocityStyle);
  }
  Legend(PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, labels, colours, styles,
         std::vector<PLINT>(labels.size(), PL_LEGEND_LINE),
         std::vector<const char*>(labels.size(), ""), several ? 2 : 1);
  End(path, page);
}

}  // namespace zef::cli
