// The progress line of a long run (batch, uncertainty) on standard error,
// drawn only when standard error is a terminal:
//
//   [#########.....................]  30%  1200 of 4000 samples
//
// each update over the last one (a carriage return, no new line), and one
// new line at the end.
#ifndef ZEFCALC_TOOLS_ZEFCALC_PROGRESS_H
#define ZEFCALC_TOOLS_ZEFCALC_PROGRESS_H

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

 private:
  bool enabled_;
  bool shown_ = false;
};

}  // namespace zef::cli

#endif
