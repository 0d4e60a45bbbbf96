/*
 * Checks each output against the inputs and against the outputs listed before it, and stops at the
 * first clash. OutputsAllowed prints the message OutputsProblem builds; that one asks SameFile
 * about each pair, which turns to Canonical when either path cannot be looked up. No file is
 * opened, so the answer reflects the file system at the moment of the call.
 */
#include "tools/zefcalc/output/output_policy.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "tools/zefcalc/output/report.h"

namespace zef::cli {

namespace {

bool Given(const RunFile& f) { return !f.path.empty() && f.path != "-"; }
bool ToStandardOutput(const RunFile& f) { return f.path == "-"; }

// The absolute path of `p`, its existing part with symlinks resolved and
// the rest (a file not made yet) as given, "." and ".." taken out.
std::string Canonical(const std::string& p) {
  // With an error code the call reports a failure instead of throwing; the path is then compared
  // as it was given.
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::weakly_canonical(p, ec);
  return ec ? p : full.string();
}

// An existing output that is written through rather than replaced.
bool WrittenThrough(const std::string& path) {
  // stat follows symlinks, so a link to a device counts as the device. A path that does not exist
  // gives false and so is still compared.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string Clash(const RunFile& output, const RunFile& other, bool otherIsInput) {
  return output.role + " " + output.path + " and " + other.role + " " + other.path +
         " are the same file; " +
         (otherIsInput ? "an output may not replace a file the run reads (write it to "
                         "another file)"
                       : "give each output its own");
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  // Inode numbers are unique only within one device, hence both fields.
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return Canonical(a) == Canonical(b);
}

std::string OutputsProblem(const std::vector<RunFile>& inputs,
                           const std::vector<RunFile>& outputs) {
  for (std::size_t j = 0; j < outputs.size(); ++j) {
    const RunFile& out = outputs[j];
    if (ToStandardOutput(out)) {
      // Only earlier outputs are searched, so each pair is met once. An earlier role starting with
      // "-" is an option and gets its " -" back in the message; a role in words stands alone.
      for (std::size_t i = 0; i < j; ++i)
        if (ToStandardOutput(outputs[i]))
          return out.role + " - and " + outputs[i].role +
                 (outputs[i].role.rfind('-', 0) == 0 ? " -" : "") +
                 " both go to standard output; give one of them a file";
      continue;
    }
    // This comes before both loops, so two outputs to /dev/null do not clash.
    if (!Given(out) || WrittenThrough(out.path)) continue;
    for (const RunFile& in : inputs)
      if (Given(in) && SameFile(out.path, in.path)) return Clash(out, in, true);
    for (std::size_t i = 0; i < j; ++i)
      if (Given(outputs[i]) && SameFile(out.path, outputs[i].path))
        return Clash(out, outputs[i], false);
  }
  return {};
}

bool OutputsAllowed(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs) {
  const std::string problem = OutputsProblem(inputs, outputs);
  if (problem.empty()) return true;
  Complain(problem);
  return false;
}

}  // namespace zef::cli
