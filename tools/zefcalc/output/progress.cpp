#include "tools/zefcalc/output/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace zef::cli {

Progress::Progress()
    : enabled_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

std::string Progress::TimeLeft(double share, double elapsed) {
  if (!(share >= 0.01 && share < 1.0) || !(elapsed >= 2.0)) return "";
  const double left = elapsed * (1.0 - share) / share;
  char buf[48];
  if (left < 90.0)
    std::snprintf(buf, sizeof buf, ", about %.0f s left", std::max(1.0, left));
  else if (left < 90.0 * 60.0)
    std::snprintf(buf, sizeof buf, ", about %.0f min left", left / 60.0);
  else
    std::snprintf(buf, sizeof buf, ", about %.1f h left", left / 3600.0);
  return buf;
}

void Progress::Show(double share, const std::string& count) {
  if (!enabled_) return;
  // At most ten lines a second: a run of many short steps would spend its
  // time drawing.
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && share < 1.0 && now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;
  std::string line;
  if (share < 0.0) {
    line = count;
  } else {
    share = std::min(1.0, share);
    const int width = 30;
    const int filled = static_cast<int>(share * width);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    char head[48];
    std::snprintf(head, sizeof head, "] %3d%%  ", static_cast<int>(share * 100.0));
    line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '.') + head + count +
           TimeLeft(share, elapsed);
  }
  const std::size_t shown = line.size();
  if (shown < width_) line += std::string(width_ - shown, ' ');
  width_ = shown;
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Finish() {
  if (shown_) std::fprintf(stderr, "\n");
  shown_ = false;
}

}  // namespace zef::cli
