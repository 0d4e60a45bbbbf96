/*
 * Shapes text for error messages, joining several errors into one line and shortening long input.
 */
#include "study/case_error.h"

namespace zef::study {

std::string JoinErrors(const std::vector<CaseError>& errors) {
  std::string text;
  for (const CaseError& e : errors) {
    if (!text.empty()) text += "; ";
    text += e.Text();
  }
  return text;
}

std::string ForMessage(std::string_view text) {
  constexpr std::size_t Full = 60;
  constexpr std::size_t Head = 48;
  // Sixty characters pass whole; 61 become the first 48 followed by "... (61 characters)".
  if (text.size() <= Full) return std::string(text);
  return std::string(text.substr(0, Head)) + "... (" +
         std::to_string(text.size()) + " characters)";
}

}  // namespace zef::study
