// The C library's mathematical functions, as the model calls them.
//
// Every routine of the model that calls one of them takes this set as its
// template parameter Math (default Libm) and calls it through the set. The
// library is built with Libm alone, whose functions are the C library's own;
// a caller that wants to see each call the model makes, with its arguments,
// instantiates the same routines with a set of its own (the benchmark's call
// log does). The arithmetic between the calls is the same code either way.
#ifndef ZEFCALC_MODEL_LIBM_H
#define ZEFCALC_MODEL_LIBM_H

#include <cmath>

namespace zef {

struct Libm {
  static double Sqrt(double x) { return std::sqrt(x); }
  static double Atan(double x) { return std::atan(x); }
  static double Pow(double x, double y) { return std::pow(x, y); }
  static double Sin(double x) { return std::sin(x); }
  static double Cos(double x) { return std::cos(x); }
};

}  // namespace zef

#endif
