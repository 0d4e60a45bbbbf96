// The pieces of the text output formats, shared by the writers of output.cpp
// (the library's section and sweep) and output_models.cpp (other models,
// criteria, several models side by side).
#ifndef ZEFCALC_TOOLS_ZEFCALC_OUTPUT_TEXT_H
#define ZEFCALC_TOOLS_ZEFCALC_OUTPUT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/case/keys.h"
#include "study/models/results.h"

namespace zef::cli::text {

// A number rounded for reading ("nan", "inf" as such).
std::string Round(double v, int digits = 6);
// A number with a fixed count of decimals.
std::string Fixed(double v, int decimals);
std::string PadLeft(const std::string& s, std::size_t width);
std::string PadRight(const std::string& s, std::size_t width);
// "name [unit]", or the name alone for a unit of "".
std::string WithUnit(const std::string& name, const char* unit);
// The value of a sea-tide input that is not a number, as the inputs table
// shows it: the sea-level file's name and its samples, or the constituents
// one a line.
std::string SeaInputText(const study::CaseInputs& inputs, study::Key key);
// The inputs the case lists (study::KeyListed), one a line, with units.
void TableInputs(std::ostream& out, const study::CaseInputs& c, study::Mode mode);
// The equilibria of a sweep, one a line (area, velocity, kind: refined on
// the model where they were, study/models/equilibria.h) under their heads, `lastNote` in parentheses after the last one ("" for none); "none"
// when there are none.
void EquilibriumLines(std::ostream& out, std::int32_t units,
                      const std::vector<study::Equilibrium>& equilibria,
                      const std::string& lastNote);
// The four series, one row a sample.
void SeriesTable(std::ostream& out, std::int32_t units, const study::Series& time,
                 const study::Series& sea, const study::Series& bay,
                 const study::Series& vel);

}  // namespace zef::cli::text

#endif
