// The C++ core of the Python module.
#include "core.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace zefpy {
namespace {

// Checks cases given as named values and sweeps a table of them on several threads, with camelCase
// input names in the builder's errors rewritten to snake_case. BuildCase and RunRow both fill a
// CaseBuilder, call Finish and, when it returns nothing, gather the errors through TakeErrors.
// RunStudy sizes the result columns before any worker starts; workers then claim blocks of rows
// and write only their own rows' elements, so no lock is needed.
bool IsNameChar(char c) {
  // The cast matters: isalnum is undefined for a negative char, which a byte of UTF-8 text can be.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

}  // namespace

std::string SnakeKeys(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      // A quoted value is the caller's own text: copied as it stands.
      const std::size_t close = text.find('"', i + 1);
      // An unclosed quote takes the rest of the text; adding 1 to npos would wrap to 0.
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      out.append(text.data() + i, end - i);
      i = end;
      continue;
    }
    if (!IsNameChar(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && IsNameChar(text[j])) ++j;
    const std::string_view word = text.substr(i, j - i);
    const std::optional<Key> key = zef::study::KeyFromName(word);
    // Only a whole word in exact camelCase changes: manningN becomes manning_n, while a word
    // already in snake_case is copied.
    if (key && word == zef::study::KeyName(*key, zef::study::KeyStyle::Camel)) {
      out += zef::study::KeyName(*key, zef::study::KeyStyle::Snake);
    } else {
      out.append(word.data(), word.size());
    }
    i = j;
  }
  return out;
}

namespace {

// The errors of a builder, in Python spelling.
void TakeErrors(const zef::study::CaseBuilder& builder, BuiltCase* built) {
  for (const zef::study::CaseError& e : builder.Errors()) {
    if (!built->error.empty()) built->error += "; ";
    built->error += SnakeKeys(e.Text());
  }
  if (built->error.empty()) built->error = "the case was refused";
}

}  // namespace

BuiltCase BuildCase(Mode mode, const std::vector<NamedValue>& values) {
  BuiltCase built;
  zef::study::CaseBuilder builder(mode);
  for (const NamedValue& v : values) builder.Set(v.first, v.second);
  built.inputs = builder.Finish();
  if (!built.inputs) TakeErrors(builder, &built);
  return built;
}

namespace {

void RunRow(const std::vector<StudyColumn>& columns, std::size_t i,
            StudyResults* r) {
  zef::study::CaseBuilder builder(Mode::Sweep);
  for (const StudyColumn& c : columns) {
    const std::optional<InputValue>& v = c.values[i];
    if (v) builder.Set(c.name, *v);
  }
  const std::optional<CaseInputs> inputs = builder.Finish();
  if (!inputs) {
    BuiltCase built;
    TakeErrors(builder, &built);
    r->status[i] = "error: " + built.error;
    return;
  }
  const zef::study::SweepSummary s = zef::study::RunSweepSummary(*inputs);
  r->steps[i] = s.steps;
  if (s.crossingFound) {
    r->crossArea[i] = s.crossArea;
    r->crossVel[i] = s.crossVel;
    r->ampRatio[i] = s.ampRatio;
    r->status[i] = StatusOk;
  } else {
    r->status[i] = StatusNoCrossing;
  }
}

}  // namespace

void RunStudy(const std::vector<StudyColumn>& columns, std::size_t rows,
              unsigned threads, StudyResults* r) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  r->steps.assign(rows, 0);
  r->crossArea.assign(rows, nan);
  r->crossVel.assign(rows, nan);
  r->ampRatio.assign(rows, nan);
  r->status.assign(rows, std::string());
  if (rows == 0) return;
  for (const StudyColumn& c : columns) {
    // RunRow indexes the columns unchecked, so a short one must be caught before the threads
    // start.
    if (c.values.size() != rows) {
      throw std::invalid_argument(SnakeKeys(c.name) + ": has " +
                                  std::to_string(c.values.size()) +
                                  " values, expected " + std::to_string(rows));
    }
  }

  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Rows are handed out in blocks from a shared counter, so that slow rows
  // (long sweeps) do not hold up one thread's fixed share.
  constexpr std::size_t Block = 16;
  // Rounded up: 33 rows give 48 / 16 = 3 blocks, the last cut to row 32 alone by the min in work.
  const std::size_t blocks = (rows + Block - 1) / Block;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, blocks));
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    for (;;) {
      // Relaxed order is enough, as only distinct block numbers matter here; the joins make the
      // results visible to the caller.
      const std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
      if (b >= blocks) return;
      const std::size_t end = std::min(rows, (b + 1) * Block);
      for (std::size_t i = b * Block; i < end; ++i) {
        try {
          RunRow(columns, i, r);
        } catch (const std::exception& e) {
          // An exception that left a thread's function would end the process.
          r->status[i] = std::string("error: ") + e.what();
        }
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads > 0 ? threads - 1 : 0);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::exception&) {
      break;  // fewer threads than asked for: the started ones do the rest
    }
  }
  // The calling thread works too, so the rows get done even if no other thread could start.
  work();
  // The workers hold references to this call's locals, so they must finish before it returns.
  for (std::thread& t : pool) t.join();
}

}  // namespace zefpy
