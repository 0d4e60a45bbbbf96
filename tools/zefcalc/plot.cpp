#include "tools/zefcalc/plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include <plplot.h>

#include "study/keys.h"
#include "study/number_format.h"
#include "tools/zefcalc/output_file.h"

namespace zef::cli {

namespace {

// Pixels of the page, as Begin sets it.
constexpr double PageWidthPx = 1200.0;
constexpr double PageHeightPx = 800.0;

// World units per pixel of the current viewport and window.
void WorldPerPixel(double& wx, double& wy) {
  PLFLT dx0, dx1, dy0, dy1, wx0, wx1, wy0, wy1;
  plgvpd(&dx0, &dx1, &dy0, &dy1);
  plgvpw(&wx0, &wx1, &wy0, &wy1);
  wx = (wx1 - wx0) / ((dx1 - dx0) * PageWidthPx);
  wy = (wy1 - wy0) / ((dy1 - dy0) * PageHeightPx);
}

enum class Shape { Dot, Circle, Square };

// A marker centred exactly on (x, y) in world coordinates, `radius` pixels
// in size: a filled dot, or an outlined circle or square.
void Marker(PLFLT x, PLFLT y, Shape shape, double radius, PLINT colour) {
  double wx, wy;
  WorldPerPixel(wx, wy);
  std::vector<PLFLT> px, py;
  if (shape == Shape::Square) {
    const double c[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (const auto& p : c) {
      px.push_back(x + 0.85 * radius * wx * p[0]);
      py.push_back(y + 0.85 * radius * wy * p[1]);
    }
  } else {
    const int n = 36;
    for (int i = 0; i <= n; ++i) {
      const double t = 2.0 * M_PI * i / n;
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
  const double dirs[8][2] = {{0, 1}, {0, -1}, {1, 1}, {-1, 1},
                             {1, -1}, {-1, -1}, {1, 0}, {-1, 0}};
  double cx = 0.0, cy = markerPx + h;
  bool found = false;
  for (int ring = 1; ring <= 6 && !found; ++ring) {
    for (const auto& d : dirs) {
      const double ox = d[0] * (markerPx + w) * ring, oy = d[1] * (markerPx + h) * ring * 0.8;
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

// Colours of cmap0 as this tool sets them.
enum Colour : PLINT {
  White = 0,
  Black = 1,
  Blue = 2,
  Red = 3,
  Green = 4,
  Grey = 5,
  Orange = 6,
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool HasDevice(const char* name) {
  const char* menu[128];
  const char* devs[128];
  const char** pm = menu;
  const char** pd = devs;
  int n = 128;
  plgDevs(&pm, &pd, &n);
  for (int i = 0; i < n; ++i)
    if (std::string(pd[i]) == name) return true;
  return false;
}

// PLplot ends the process on its internal errors; say what happened first.
int OnPlplotError(const char* message) {
  std::fprintf(stderr, "zefcalc: plotting failed: %s\n", message);
  return 1;
}

// The page PLplot draws into: a stream in memory, so that the picture
// reaches its file through OutputFile (every write checked, the file
// replaced as a whole) and never through PLplot's own unchecked writes.
// PLplot closes the stream in plend; the close is only recorded here.
class Page {
 public:
  Page() = default;
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page() {
    if (file_ != nullptr && !closed_) std::fclose(file_);
  }

  std::FILE* Open() {
    cookie_io_functions_t io{};
    io.write = &Page::Write;
    io.close = &Page::Close;
    file_ = fopencookie(this, "w", io);
    if (file_ == nullptr) throw PlotError("cannot start a plot: out of memory");
    return file_;
  }

  // The bytes drawn; the stream is closed first where PLplot did not.
  const std::string& Bytes() {
    if (file_ != nullptr && !closed_) std::fclose(file_);
    return bytes_;
  }

 private:
  static ssize_t Write(void* self, const char* data, std::size_t size) {
    static_cast<Page*>(self)->bytes_.append(data, size);
    return static_cast<ssize_t>(size);
  }
  static int Close(void* self) {
    static_cast<Page*>(self)->closed_ = true;
    return 0;
  }

  std::FILE* file_ = nullptr;
  bool closed_ = false;
  std::string bytes_;
};

// Opens a PLplot stream on the page: device chosen by the extension, white
// page, the tool's colours.
void Begin(const std::string& path, Page& page) {
  const std::string lower = Lower(path);
  const char* device = nullptr;
  if (EndsWith(lower, ".png")) {
    if (HasDevice("pngcairo")) device = "pngcairo";
  } else if (EndsWith(lower, ".svg")) {
    device = HasDevice("svgcairo") ? "svgcairo" : HasDevice("svg") ? "svg" : nullptr;
  } else {
    throw PlotError(path + ": plot files must end in .png or .svg");
  }
  if (!device)
    throw PlotError(path + ": no PLplot driver for this file type (install "
                           "the PLplot cairo driver)");
  plsexit(OnPlplotError);
  plsdev(device);
  plsfile(page.Open());
  plspage(0.0, 0.0, 1200, 800, 0, 0);
  plscmap0n(16);
  plscol0(White, 255, 255, 255);
  plscol0(Black, 0, 0, 0);
  plscol0(Blue, 31, 119, 180);
  plscol0(Red, 214, 39, 40);
  plscol0(Green, 44, 160, 44);
  plscol0(Grey, 200, 200, 200);
  plscol0(Orange, 255, 127, 14);
  plinit();
  pladv(0);
  plschr(0.0, 1.0);
}

// Ends the PLplot stream and writes the page to the file as a whole.
void End(const std::string& path, Page& page) {
  plend();
  WriteWholeFile(path, page.Bytes());
}

// PLplot text with a superscript 2 for the squared unit.
std::string Units(const char* unit) {
  std::string s(unit);
  const std::size_t p = s.find("^2");
  if (p != std::string::npos) s.replace(p, 2, "#u2#d");
  return s;
}

std::string Round(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

void Legend(PLINT position, const std::vector<std::string>& labels,
            std::vector<PLINT> colours, std::vector<PLINT> styles,
            std::vector<PLINT> kinds, std::vector<const char*> symbols) {
  const PLINT n = static_cast<PLINT>(labels.size());
  std::vector<const char*> text;
  for (const std::string& s : labels) text.push_back(s.c_str());
  std::vector<PLINT> textColours(labels.size(), Black);
  std::vector<PLFLT> widths(labels.size(), 2.0);
  std::vector<PLFLT> scales(labels.size(), 1.2);
  std::vector<PLINT> numbers(labels.size(), 1);
  PLFLT w = 0.0, h = 0.0;
  pllegend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, position,
           0.02, 0.02, 0.08, White, Black, 1, 0, 0, n, kinds.data(), 1.0, 1.0,
           2.0, 0.0, textColours.data(), text.data(), nullptr, nullptr,
           nullptr, nullptr, colours.data(), styles.data(), widths.data(),
           colours.data(), scales.data(), numbers.data(), symbols.data());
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

void PlotStability(const std::string& path, const study::CaseInputs& inputs,
                   const study::SweepResult& result) {
  const study::CaseInputs& c = inputs;
  const study::SweepResult& r = result;
  const std::size_t k = static_cast<std::size_t>(r.steps);
  std::vector<PLFLT> x, peak, equil;
  double ymax = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    if (!(r.sweepArea[i] > 0.0) || !std::isfinite(r.sweepArea[i])) continue;
    x.push_back(std::log10(r.sweepArea[i]));
    peak.push_back(r.peakVel[i]);
    equil.push_back(r.equilVel[i]);
    if (std::isfinite(r.peakVel[i])) ymax = std::max(ymax, r.peakVel[i]);
  }
  if (x.size() < 2) throw PlotError(path + ": too few sweep steps to plot");
  // Keep the equilibrium curve in view without letting a steep start of it
  // flatten the peak-velocity curve.
  double emax = 0.0;
  for (double e : equil)
    if (std::isfinite(e)) emax = std::max(emax, e);
  ymax = std::max(ymax, std::min(emax, 2.0 * ymax));
  for (const study::Equilibrium& e : r.equilibria)
    if (std::isfinite(e.velocity)) ymax = std::max(ymax, e.velocity);
  if (!(ymax > 0.0)) ymax = 1.0;
  ymax *= 1.6;  // the top part holds the legend

  const std::string area = Units(study::AreaUnit(c.unitSystem));
  const std::string vel = Units(study::VelocityUnit(c.unitSystem));

  Page page;
  Begin(path, page);
  plvpor(0.10, 0.97, 0.1, 0.92);
  // A little room at both ends, so that the end steps are seen whole.
  const PLFLT pad = 0.02 * (x.back() - x.front());
  plwind(x.front() - pad, x.back() + pad, 0.0, ymax);
  plcol0(Grey);
  plwidth(1.0);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(Black);
  plbox("bcnstl", 0.0, 0, "bcnstv", 0.0, 0);
  pllab(("Inlet cross-sectional area [" + area + "]").c_str(),
        ("Velocity [" + vel + "]").c_str(),
        ("Stability diagram: " + std::to_string(r.steps) + " sweep steps").c_str());

  // The curves join computed steps only where they are close on the log
  // axis: the first interval (0.001 to 0.101 of the area scale) spans two
  // decades, and a segment across it would look like data the sweep never
  // computed. Every computed step is marked with a dot.
  const PLFLT gap = 0.5;  // decades; the later steps are at most 0.3 apart
  auto curve = [&](const std::vector<PLFLT>& y, PLINT colour, PLINT style) {
    plcol0(colour);
    pllsty(style);
    plwidth(2.5);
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
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::isfinite(y[i])) Marker(x[i], y[i], Shape::Dot, 1.8, colour);
  };
  curve(peak, Blue, 1);
  curve(equil, Orange, 2);

  std::vector<std::string> labels = {"peak inlet velocity (dots: sweep steps)",
                                     "equilibrium velocity"};
  std::vector<PLINT> colours = {Blue, Orange}, styles = {1, 2},
                     kinds = {PL_LEGEND_LINE, PL_LEGEND_LINE};
  std::vector<const char*> symbols = {"", ""};
  // Each equilibrium: its marker centred on the point itself, drawn as a
  // polygon (PLplot's font symbols sit a few pixels off their point), and
  // a number beside it that the legend explains. The numbers are placed
  // where they overlap no marker and no other number.
  std::vector<Box> taken;
  const double markerPx = 9.0;
  for (const study::Equilibrium& e : r.equilibria) {
    if (!(e.area > 0.0) || !std::isfinite(e.area) || !std::isfinite(e.velocity))
      continue;
    const PLFLT ex = std::log10(e.area), ey = e.velocity;
    taken.push_back(BoxAround(ex, ey, markerPx, markerPx));
  }
  int number = 0;
  for (const study::Equilibrium& e : r.equilibria) {
    if (!(e.area > 0.0) || !std::isfinite(e.area) || !std::isfinite(e.velocity))
      continue;
    ++number;
    const PLFLT ex = std::log10(e.area), ey = e.velocity;
    const bool stable = e.kind == study::EquilibriumKind::Stable;
    const PLINT colour = stable ? Green : Red;
    plwidth(2.0);
    Marker(ex, ey, stable ? Shape::Circle : Shape::Square, markerPx, colour);
    Marker(ex, ey, Shape::Dot, 1.5, Black);  // the exact point
    const std::string tag = std::to_string(number);
    plcol0(colour);
    plschr(0.0, 1.0);
    PlaceTag(ex, ey, tag, markerPx, taken);
    labels.push_back(tag + "  " + (stable ? "stable" : "unstable") +
                     " equilibrium: A = " + Round(e.area, 4) + " " + area +
                     ", V = " + Round(e.velocity, 3) + " " + vel);
    colours.push_back(colour);
    styles.push_back(1);
    kinds.push_back(PL_LEGEND_SYMBOL);
    symbols.push_back(stable ? "#(840)" : "#(841)");
  }
  plwidth(1.0);
  if (r.equilibria.empty()) {
    labels.push_back("no equilibrium: the curves do not cross");
    colours.push_back(Black);
    styles.push_back(1);
    kinds.push_back(PL_LEGEND_NONE);
    symbols.push_back("");
  }
  Legend(PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, labels,
         colours, styles, kinds, symbols);
  End(path, page);
}

void PlotTides(const std::string& path, const study::CaseInputs& inputs,
               const study::Series& timeAxis, const study::Series& seaTide,
               const study::Series& bayTide, const study::Series& velocity,
               const std::string& title) {
  const study::CaseInputs& c = inputs;
  const study::Series& t = timeAxis;
  const study::Series& sea = seaTide;
  const study::Series& bay = bayTide;
  const study::Series& vel = velocity;
  const std::size_t n = t.size();
  double lmax = 0.0, vmax = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    if (std::isfinite(sea[j])) lmax = std::max(lmax, std::fabs(sea[j]));
    if (std::isfinite(bay[j])) lmax = std::max(lmax, std::fabs(bay[j]));
    if (std::isfinite(vel[j])) vmax = std::max(vmax, std::fabs(vel[j]));
  }
  if (!(lmax > 0.0)) lmax = 1.0;
  if (!(vmax > 0.0)) vmax = 1.0;
  lmax *= 1.7;  // the top part holds the legend
  vmax *= 1.7;
  const std::string len = Units(study::LengthUnit(c.unitSystem));
  const std::string velu = Units(study::VelocityUnit(c.unitSystem));
  std::vector<PLFLT> x(t.begin(), t.end());
  std::vector<PLFLT> s(sea.begin(), sea.end()), b(bay.begin(), bay.end()),
      v(vel.begin(), vel.end());
  const PLINT m = static_cast<PLINT>(n);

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
  pllab("Time [h]", ("Water level [" + len + "]").c_str(), heading.c_str());
  plwidth(2.5);
  plcol0(Blue);
  plline(m, x.data(), s.data());
  plcol0(Green);
  plline(m, x.data(), b.data());

  plwind(0.0, 48.0, -vmax, vmax);
  plcol0(Black);
  plwidth(1.0);
  plbox("", 0.0, 0, "cmstv", 0.0, 0);
  plmtex("r", 4.5, 0.5, 0.5, ("Inlet velocity [" + velu + "]").c_str());
  plwidth(2.5);
  plcol0(Red);
  pllsty(2);
  plline(m, x.data(), v.data());
  pllsty(1);

  Legend(PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE,
         {"sea tide (left axis)", "bay tide (left axis)",
          "inlet velocity (right axis, + flood into the bay)"},
         {Blue, Green, Red}, {1, 1, 2},
         {PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE}, {"", "", ""});
  End(path, page);
}

}  // namespace zef::cli
