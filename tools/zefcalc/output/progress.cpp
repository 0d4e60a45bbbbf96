/*
 * Redraws one terminal line in place and remembers whether anything was drawn, so that Finish adds
 * its new line only after a Show that printed.
 */
#include "tools/zefcalc/output/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zef::cli {

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1) {}

void Progress::Show(double share, const std::string& count) {
  if (!enabled_) return;
  if (share < 0.0) {
    std::fprintf(stderr, "\r%s", count.c_str());
  } else {
    // The cap keeps width - filled from going negative, which the cast to size_t would turn into a
    // huge length. A share of 0.5 draws 15 of 30 marks and 50%.
    share = std::min(1.0, share);
    const int width = 30;
    const int filled = static_cast<int>(share * width);
    std::fprintf(stderr, "\r[%s%s] %3d%%  %s",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), '.').c_str(),
                 static_cast<int>(share * 100.0), count.c_str());
  }
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Finish() {
  if (shown_) std::fprintf(stderr, "\n");
  shown_ = false;
}

}  // namespace zef::cli
