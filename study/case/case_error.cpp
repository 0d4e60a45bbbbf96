/*
 * Builds message text: JoinErrors links several problems into one line, while Escaped and
 * ForMessage share one escaping loop and differ in whether quotes and backslashes are escaped and
 * long text is cut.
 */
#include "study/case/case_error.h"

namespace zef::study {

std::string JoinErrors(const std::vector<CaseError>& errors) {
  std::string text;
  for (const CaseError& e : errors) {
    if (!text.empty()) text += "; ";
    text += e.Text();
  }
  return text;
}

namespace {

std::string Escape(std::string_view text, bool quotes) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8, do not compare as below 0x20 and are
    // copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (quotes && (c == '\\' || c == '"')) {
      out += '\\';
      out += ch;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      // One hex digit per half byte: 0x1b gives 1 and b, written \x1b.
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string Escaped(std::string_view text) { return Escape(text, false); }

std::string ForMessage(std::string_view text) {
  constexpr std::size_t Full = 60;
  constexpr std::size_t Head = 48;
  // Lengths are bytes before escaping, and the cut comes first so that it cannot split an escape
  // sequence.
  if (text.size() <= Full) return Escape(text, true);
  return Escape(text.substr(0, Head), true) + "... (" +
         std::to_string(text.size()) + " characters)";
}

}  // namespace zef::study
