// Numbers as text: the shortest decimal form that reads back to the same
// double, for JSON and CSV output and for messages.
#ifndef ZEFCALC_STUDY_NUMBER_FORMAT_H
#define ZEFCALC_STUDY_NUMBER_FORMAT_H

#include <string>

namespace zef::study {

// Shortest round-trip form ("0.1", "269.96729088511967", "1e-05");
// non-finite values as "nan", "inf", "-inf".
std::string FormatShortest(double v);

// Appends the same text to `out` without a temporary string.
void AppendShortest(std::string& out, double v);

}  // namespace zef::study

#endif
