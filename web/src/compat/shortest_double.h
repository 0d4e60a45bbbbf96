// The shortest decimal form of a double that reads back to it, as
// std::to_chars(first, last, double) writes it: the fewest characters in
// either fixed or scientific notation (exponent of at least two digits),
// fixed on a tie; the digits are the shortest that read back, nearest the
// value among those, except that a whole number in fixed form is written
// exactly, as "%.0f" writes it. "inf", "-inf", "nan" (or "-nan") for non-finite
// values.
//
// For C++ libraries without the floating-point to_chars (emscripten 3.1's
// libc++): to_chars_double.h puts this behind std::to_chars there, so that
// the study layer's numbers in CSV, case files and messages are the same
// text in the browser as in the native tool. Built on snprintf's correctly
// rounded "%.*e" and strtod: the shortest P of 1..17 whose correctly rounded
// P-digit form reads back is the shortest there is, and that form is the
// nearest P-digit decimal.
#ifndef ZEFCALC_WEB_SHORTEST_DOUBLE_H
#define ZEFCALC_WEB_SHORTEST_DOUBLE_H

namespace zef::web {

// Writes the text into [first, last) without a terminator; returns the end
// of the text, or nullptr when it does not fit (32 characters always do).
char* ShortestDouble(char* first, const char* last, double value);

}  // namespace zef::web

#endif
