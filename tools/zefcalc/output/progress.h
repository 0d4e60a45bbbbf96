// The progress line of a long run (batch, uncertainty, system) on standard
// error, drawn only when standard error is a terminal:
//
//   [#########.....................]  30%  1200 of 4000 samples, about 2 min left
//
// each update over the last one (a carriage return, no new line; at most
// ten a second), and one new line at the end. The time left is the time so far times the share
// still to do over the share done, said once the run has gone on for two
// seconds and a hundredth of it is done (before, the rate is not yet
// known), rounded to seconds, minutes or hours.
#ifndef ZEFCALC_TOOLS_ZEFCALC_PROGRESS_H
#define ZEFCALC_TOOLS_ZEFCALC_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace zef::cli {

class Progress {
 public:
  // Drawn when standard error is a terminal.
  Progress();

  // Show - the bar of `share` (0 to 1, clamped) and `count` after it; a
  // negative share (the whole not known) shows the count alone.
  void Show(double share, const std::string& count);

  // Finish - ends the line, when one was shown.
  void Finish();

  // TimeLeft - ", about 40 s left" for a share done after `elapsed` seconds;
  // "" while it cannot be said.
  static std::string TimeLeft(double share, double elapsed);

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_;
  std::size_t width_ = 0;  // of the last line, to clear what a shorter one leaves
};

}  // namespace zef::cli

#endif
