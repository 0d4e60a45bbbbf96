// The page every plot of the tool is drawn on: a PLplot stream into memory,
// written to its file through OutputFile when the picture is done, with the
// tool's page size, colours and legend. Shared by every plot file.
//
// PLplot keeps global state: one page at a time, on one thread.
#ifndef ZEFCALC_TOOLS_ZEFCALC_PLOT_PAGE_H
#define ZEFCALC_TOOLS_ZEFCALC_PLOT_PAGE_H

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include <plplot.h>

#include "tools/zefcalc/plot/plot_error.h"

namespace zef::cli::plotting {

// Pixels of the page, as Begin sets it.
constexpr double PageWidthPx = 1200.0;
constexpr double PageHeightPx = 800.0;

// Colours of cmap0 as this tool sets them.
enum Colour : PLINT {
  White = 0,
  Black = 1,
  Blue = 2,
  Red = 3,
  Green = 4,
  Grey = 5,
  Orange = 6,
  LightBlue = 7,
  LightOrange = 8,
  Purple = 9,
  Teal = 10,
};

std::string Lower(std::string s);
bool EndsWith(const std::string& s, const std::string& tail);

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

// DeviceFor - the PLplot device for `path` by its extension (.png or .svg,
// any case). Throws PlotError for another extension or a missing driver.
const char* DeviceFor(const std::string& path);

// OpenStream - a PLplot stream of `device` drawing into `page`, with the
// tool's message for PLplot's own fatal errors; the caller sets the page
// size and colours, then calls plinit.
void OpenStream(const char* device, Page& page);

// Begin - opens a PLplot stream on the page for `path`: device chosen by
// the extension (.png or .svg), white page, the tool's colours. Throws
// PlotError for another extension or a missing driver.
void Begin(const std::string& path, Page& page);

// End - ends the PLplot stream and writes the page to the file as a whole.
void End(const std::string& path, Page& page);

// PLplot text with a superscript for every squared or cubed unit in it.
std::string Units(const char* unit);

// A number to `digits` significant digits.
std::string Round(double v, int digits);

// A legend box at `position` (PL_POSITION_*): one entry per label, in
// `columns` columns filled column by column.
void Legend(PLINT position, const std::vector<std::string>& labels,
            std::vector<PLINT> colours, std::vector<PLINT> styles,
            std::vector<PLINT> kinds, std::vector<const char*> symbols,
            PLINT columns = 1);

}  // namespace zef::cli::plotting

#endif
