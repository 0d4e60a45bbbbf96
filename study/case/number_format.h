// Numbers as text: the shortest decimal form that reads back to the same
// double, for CSV output and for messages; counts with their noun.
#ifndef ZEFCALC_STUDY_NUMBER_FORMAT_H
#define ZEFCALC_STUDY_NUMBER_FORMAT_H

#include <cstdint>
#include <string>

namespace zef::study {

// Shortest round-trip form ("0.1", "269.96729088511967", "1e-05");
// non-finite values as "nan", "inf", "-inf".
std::string FormatShortest(double v);

// Appends the same text to `out` without a temporary string.
void AppendShortest(std::string& out, double v);

// A number for a sentence: four significant digits, without an exponent
// from 1e-4 to 1e7 ("10010", "0.3277", "58.35"), with one beyond
// ("1.2e+09"); "nan", "inf", "-inf" as FormatShortest.
std::string FormatForReading(double v);

// A count and its noun, singular for 1: "1 row", "3 rows", "0 rows".
std::string Counted(std::uint64_t n, const char* singular, const char* plural);

}  // namespace zef::study

#endif
