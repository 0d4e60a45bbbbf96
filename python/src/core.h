// The C++ core of the Python module, without Python: cases built from
// (name, value) pairs as keyword arguments bring them, error texts in the
// Python spelling of the inputs, and a study of many cases on all cores.
// The checks, the runs and the equilibria are the tools' own (zef_study), so
// the module accepts, refuses and reports exactly what the zefcalc tool does.
#ifndef ZEFCALC_PYTHON_CORE_H
#define ZEFCALC_PYTHON_CORE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/study/case_check.h"
#include "tools/study/run.h"

namespace zefpy {

using zef::study::CaseInputs;
using zef::study::InputValue;
using zef::study::Key;
using zef::study::Mode;

// SnakeKeys - the text with every camelCase input name ("manningN") that
// stands as a word of its own replaced by its snake_case name ("manning_n");
// text in double quotes (a value the caller gave) is left as it is.
std::string SnakeKeys(std::string_view text);

// One named input; the name in either spelling.
using NamedValue = std::pair<std::string, InputValue>;

// BuildCase - the case of the given inputs, checked as the tools check them.
// On success `inputs` holds it; otherwise `error` holds every problem, in
// snake_case spelling, joined by "; ".
struct BuiltCase {
  std::optional<CaseInputs> inputs;
  std::string error;
};
BuiltCase BuildCase(Mode mode, const std::vector<NamedValue>& values);

// The inputs of a study: one column per key given, `n` rows each. An empty
// optional is a missing value (a None or NaN in a pandas column) and leaves
// the key unset for that row, as if it were not given.
struct StudyColumn {
  std::string name;  // either spelling
  std::vector<std::optional<InputValue>> values;
};

// The outputs of a study, row for row. crossArea, crossVel and ampRatio are
// NaN when the row has no crossing or was refused; status is "ok",
// "no crossing" or the row's error text.
struct StudyResults {
  std::vector<std::int32_t> steps;
  std::vector<double> crossArea;
  std::vector<double> crossVel;
  std::vector<double> ampRatio;
  std::vector<std::string> status;
};

constexpr const char* StatusOk = "ok";
constexpr const char* StatusNoCrossing = "no crossing";

// RunStudy - sweeps every row on `threads` threads (0: one per core).
// Rows are independent: a refused row gets its error in status and the
// others complete. Writes nothing but `results`; call it without holding
// any lock the rows could need.
void RunStudy(const std::vector<StudyColumn>& columns, std::size_t rows,
              unsigned threads, StudyResults* results);

}  // namespace zefpy

#endif
