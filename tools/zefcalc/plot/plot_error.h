// What a plot that cannot be drawn throws: its text names the file and the
// reason ("d.png: no PLplot driver for this file type ...").
#ifndef ZEFCALC_TOOLS_ZEFCALC_PLOT_ERROR_H
#define ZEFCALC_TOOLS_ZEFCALC_PLOT_ERROR_H

#include <stdexcept>

namespace zef::cli {

class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zef::cli

#endif
