// std::to_chars for double where the C++ library lacks it (emscripten 3.1's
// libc++ declares the integer overloads only). Included ahead of every
// source of the WebAssembly build by web/CMakeLists.txt when a test compile
// shows the overload missing; see shortest_double.h.
#ifndef ZEFCALC_WEB_TO_CHARS_DOUBLE_H
#define ZEFCALC_WEB_TO_CHARS_DOUBLE_H

#include <charconv>
#include <system_error>

#include "web/src/compat/shortest_double.h"

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  char* end = zef::web::ShortestDouble(first, last, value);
  if (!end) return {last, errc::value_too_large};
  return {end, errc{}};
}

}  // namespace std

#endif
