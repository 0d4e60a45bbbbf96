// A problem with one input, and how the study layer quotes the caller's text
// in messages.
//
// Error texts never mention a file, a line or a format: a front end adds
// those itself, e.g. "inlet.toml:7: " + error.Text().
#ifndef ZEFCALC_STUDY_CASE_ERROR_H
#define ZEFCALC_STUDY_CASE_ERROR_H

#include <string>
#include <string_view>
#include <vector>

namespace zef::study {

// One problem with one key. `key` is the name as the caller spelled it (or
// in the style asked for); `what` says what is wrong, e.g.
// "must be a positive finite number, got -0.5".
struct CaseError {
  std::string key;
  std::string what;
  std::string Text() const { return key + ": " + what; }  // "manningN: ..."
};

// Every error's Text(), joined by "; ".
std::string JoinErrors(const std::vector<CaseError>& errors);

// ForMessage - text of the caller's (a key name or a value) as quoted in a
// message: in full up to 60 characters, otherwise its first 48 and its
// length, so that a huge value cannot flood the messages. Control
// characters (NUL, line breaks, escape ...) are shown escaped, as \n, \t,
// \r or \xHH, so that no text of the caller's can cut a message short or
// drive the terminal; a backslash and a double quote are escaped too, so
// that a value quoted in a message ends at the closing quote.
std::string ForMessage(std::string_view text);

// Escaped - the control characters escaped as ForMessage escapes them, the
// rest as it is and in full: for longer texts that quote the caller's, such
// as a parser's description of a syntax error.
std::string Escaped(std::string_view text);

}  // namespace zef::study

#endif
