/*
 * Provides the page lifecycle, text helpers and legend that the plot functions share. A plot calls
 * Begin, draws, may add a Legend, then calls End. In between, the drawing collects in the memory
 * of the Page object, which must therefore outlive the PLplot stream. The output file is touched
 * only in End, so an exception thrown earlier leaves an existing file as it was.
 */
#include "tools/zefcalc/plot/plot_page.h"

#include <cctype>
#include <cstdio>

#include "tools/zefcalc/output/output_file.h"

namespace zef::cli::plotting {

// The cast to unsigned char matters because std::tolower is undefined for negative values, which
// bytes of a non-ASCII path can have.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The length test comes first because the unsigned subtraction would wrap for a string shorter
// than the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

namespace {

bool HasDevice(const char* name) {
  const char* menu[128];
  const char* devs[128];
  const char** pm = menu;
  const char** pd = devs;
  int n = 128;
  // On entry n is the capacity of both arrays; on return it is the number of devices listed, which
  // bounds the loop below.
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

}  // namespace

const char* DeviceFor(const std::string& path) {
  const std::string lower = Lower(path);
  const char* device = nullptr;
  if (EndsWith(lower, ".png")) {
    if (HasDevice("pngcairo")) device = "pngcairo";
  } else if (EndsWith(lower, ".svg")) {
    // The cairo driver is preferred and the plain one is the fallback; a null result reaches the
    // throw below.
    device = HasDevice("svgcairo") ? "svgcairo" : HasDevice("svg") ? "svg" : nullptr;
  } else {
    throw PlotError(path + ": plot files must end in .png or .svg");
  }
  if (!device)
    throw PlotError(path + ": no PLplot driver for this file type (install "
                           "the PLplot cairo driver)");
  return device;
}

void OpenStream(const char* device, Page& page) {
  plsexit(OnPlplotError);
  plsdev(device);
  plsfile(page.Open());
}

// Opens a PLplot stream on the page: device chosen by the extension, white
// page, the tool's colours.
void Begin(const std::string& path, Page& page) {
  // DeviceFor runs first, so a bad extension or missing driver throws before a stream is opened.
  OpenStream(DeviceFor(path), page);
  // The size must agree with PageWidthPx and PageHeightPx, which the marker and label placement
  // uses to convert pixels to world units.
  plspage(0.0, 0.0, 1200, 800, 0, 0);
  plscmap0n(16);
  plscol0(White, 255, 255, 255);
  plscol0(Black, 0, 0, 0);
  plscol0(Blue, 31, 119, 180);
  plscol0(Red, 214, 39, 40);
  plscol0(Green, 44, 160, 44);
  plscol0(Grey, 200, 200, 200);
  plscol0(Orange, 255, 127, 14);
  plscol0(LightBlue, 174, 199, 232);
  plscol0(LightOrange, 255, 187, 120);
  plscol0(Purple, 148, 103, 189);
  plscol0(Teal, 23, 190, 207);
  // Device, output stream, page size and palette have to be set before this call, which starts the
  // driver with them.
  plinit();
  pladv(0);
  plschr(0.0, 1.0);
}

// Ends the PLplot stream and writes the page to the file as a whole.
void End(const std::string& path, Page& page) {
  // Must precede Bytes, since ending PLplot flushes the remaining output into the page.
  plend();
  WriteWholeFile(path, page.Bytes());
}

// PLplot text with a superscript 2 for the squared unit.
std::string Units(const char* unit) {
  // Every one: a title may name several areas.
  std::string s(unit);
  for (const char* power : {"^2", "^3"}) {
    // power[1] is the digit, so "m^2" becomes "m#u2#d". The replacement holds no caret, so the
    // search can resume at the same position without matching it again.
    const std::string raised = std::string("#u") + power[1] + "#d";
    for (std::size_t p = s.find(power); p != std::string::npos; p = s.find(power, p))
      s.replace(p, 2, raised);
  }
  return s;
}

// Trailing zeros are dropped and large values turn to exponent form: 12345.6 at 4 digits gives
// "1.235e+04".
std::string Round(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

void Legend(PLINT position, const std::vector<std::string>& labels,
            std::vector<PLINT> colours, std::vector<PLINT> styles,
            std::vector<PLINT> kinds, std::vector<const char*> symbols,
            PLINT columns) {
  // This count governs every array passed below, so each vector needs one element per label. Five
  // labels in two columns give (5 + 2 - 1) / 2 = 3 rows.
  const PLINT n = static_cast<PLINT>(labels.size());
  // Column by column, the rows needed for all entries.
  const PLINT rows = columns > 1 ? (n + columns - 1) / columns : 0;
  // These pointers borrow from labels, which must stay unchanged until pllegend returns.
  std::vector<const char*> text;
  for (const std::string& s : labels) text.push_back(s.c_str());
  std::vector<PLINT> textColours(labels.size(), Black);
  std::vector<PLFLT> widths(labels.size(), 2.0);
  std::vector<PLFLT> scales(labels.size(), 1.2);
  std::vector<PLINT> numbers(labels.size(), 1);
  PLFLT w = 0.0, h = 0.0;
  pllegend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, position,
           0.02, 0.02, 0.08, White, Black, 1, rows, columns > 1 ? columns : 0, n,
           kinds.data(), 1.0, 1.0,
           2.0, 0.0, textColours.data(), text.data(), nullptr, nullptr,
           nullptr, nullptr, colours.data(), styles.data(), widths.data(),
           colours.data(), scales.data(), numbers.data(), symbols.data());
}

}  // namespace zef::cli::plotting
