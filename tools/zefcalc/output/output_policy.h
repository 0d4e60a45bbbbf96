// The one rule every command's files go through: no output of a run may be
// a file the run reads, nor another output of the same run.
//
// An output is replaced as a whole (output_file.h); onto a file the run
// reads it would destroy the input (a sweep's case file, a batch's CSV), and
// two outputs on one file leave only the last one written. A command
// declares what it reads and what it writes, once, before it computes or
// writes anything:
//
//   if (!OutputsAllowed({{"the case file", o.casePath}},
//                       {{"-o", o.output}, {"--plot", o.plot}}))
//     return ExitBadInput;
//
// Given: `inputs` and `outputs`, each a role as the messages name it (an
// option such as "-o", or "the case file") and the path as the user gave it.
// A path "" (not given) takes no part, nor an input "-" (standard input); an
// output "-" is standard output, which one output only may take (a command
// whose report goes there by default declares it so).
//
// Two paths are the same file when both exist and have the same device and
// inode (a hard link, a symlink to it, "./x" and "x"), or, where one does
// not exist yet, when their absolute paths agree once the directory part and
// its symlinks are resolved. An output that exists and is no regular file (a
// device such as /dev/null, a FIFO, /dev/stdout) is written through, never
// replaced, and takes no part either.
//
// Returns: true when no output meets an input or another output; otherwise
// false after saying, on standard error, which two and why, e.g.
//   zefcalc: -o case.toml and the case file case.toml are the same file; an
//   output may not replace a file the run reads (write it to another file)
// The caller then exits with ExitBadInput (report.h), nothing written.
//
// A new command makes this one call with every file it reads and writes
// (commands/case_loading.h's CaseFiles gives a case's), before its first
// computation, and adds its clashes to the table of
// tools/tests/output_policy_test.py, which checks that every subcommand of
// `zefcalc --help` has a row.
#ifndef ZEFCALC_TOOLS_ZEFCALC_OUTPUT_POLICY_H
#define ZEFCALC_TOOLS_ZEFCALC_OUTPUT_POLICY_H

#include <string>
#include <vector>

namespace zef::cli {

// A file of a run: the words that name it in messages and its path.
struct RunFile {
  std::string role;
  std::string path;
};

bool OutputsAllowed(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs);

// OutputsProblem - the same rule, the message instead of saying it: "" when
// the files are allowed.
std::string OutputsProblem(const std::vector<RunFile>& inputs,
                           const std::vector<RunFile>& outputs);

// SameFile - whether two paths name the same file, as above.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace zef::cli

#endif
