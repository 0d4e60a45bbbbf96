// The files the tool writes: -o outputs and plots, each replaced as a whole.
//
// An OutputFile is opened on the path the user named and committed once
// everything is written. What happens at the path depends on what is there:
//
//   nothing (or a dangling symlink)  a new regular file, mode 0666 less the
//                                    umask, as any program would create it;
//   a regular file                   replaced as a whole: written under a
//                                    temporary name beside it and renamed
//                                    onto it at Commit, keeping its mode
//                                    bits (and owner and group where the
//                                    process may set them);
//   a symlink to a regular file      the file it points to is replaced (the
//                                    temporary beside that final target), so
//                                    the link stays a link;
//   anything else (a character       written straight, no temporary and no
//   device such as /dev/null, a      rename: replacing it would turn it into
//   FIFO, /dev/stdout, /dev/fd/N,    a regular file;
//   /proc/self/fd/N)
//   a directory                      refused.
//
// The temporary is created by mkstemp (O_EXCL: a link planted at the name
// is never followed), flushed and fsync'ed before the rename, and removed on
// every failure, when the OutputFile is destroyed without Commit, and on
// SIGINT, SIGTERM and SIGHUP (InstallInterruptCleanup): an interrupted run
// leaves the earlier file byte-identical and no temporary behind.
//
// Every failure throws OutputFileError, whose text names the path that
// failed and the system's reason ("out.csv: cannot write: No space left on
// device"); a front end prefixes the program name.
#ifndef ZEFCALC_TOOLS_ZEFCALC_OUTPUT_FILE_H
#define ZEFCALC_TOOLS_ZEFCALC_OUTPUT_FILE_H

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zef::cli {

class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Opens `path` for writing as described above. Throws OutputFileError when
  // the path is a directory, when its directory does not take a temporary
  // file, or when a device or FIFO cannot be opened.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // without Commit: the temporary is removed, nothing renamed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The stream to write to. A failed write sets its badbit; the system's
  // reason is kept and reported by Commit.
  std::ostream& Stream();

  // Everything written: flush, fsync, the old file's mode, rename into place.
  // Throws OutputFileError naming the path and the first error seen.
  void Commit();

  // After a failed write: "PATH: cannot write: REASON".
  std::string Failure() const;

  const std::string& Path() const { return path_; }

 private:
  struct Impl;
  std::string path_;
  std::unique_ptr<Impl> impl_;
};

// WriteWholeFile - an OutputFile holding `bytes`, committed.
void WriteWholeFile(const std::string& path, std::string_view bytes);

// WithOutput - runs `write` on the output stream: the file at `path` (an
// OutputFile), or standard output for "" and "-". The file is committed only
// when `write` returns true and everything was written, so a failed run never
// leaves a half file nor destroys an earlier one. Whether the path may be
// written at all (not an input of the run, not another output) is the
// command's check beforehand (output_policy.h). Returns ExitOk, or
// ExitFailure after saying why, naming the file and the system's reason.
int WithOutput(const std::string& path,
               const std::function<bool(std::ostream&)>& write);

// RunOutputs - the outputs of one run, all or none. While one is alive, an
// OutputFile that is committed is written in full under its temporary name
// (flushed, fsync'ed, its mode set) and kept there, not yet renamed;
// Commit renames every kept temporary onto its target once the run has
// succeeded, and a RunOutputs destroyed without Commit (the run failed:
// say, a plot could not be drawn after its -o file was written) removes
// them, leaving every earlier file as it was. A device, a FIFO or standard
// output is written as the run goes and cannot be taken back. One at a
// time, on the thread that writes the outputs.
class RunOutputs {
 public:
  RunOutputs();
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // The paths of the outputs kept so far, as the user named them.
  std::vector<std::string> Paths() const;

  // Renames each kept output into place, in the order written. Throws
  // OutputFileError at the first that cannot be (the rest then removed).
  void Commit();
};

// SayWritten - "zefcalc: wrote " + `what` on standard error: at once, or
// while a RunOutputs lives, once its Commit has put every output in place
// (nothing is said of a run that failed).
void SayWritten(const std::string& what);

// InstallInterruptCleanup - SIGINT, SIGTERM and SIGHUP remove every live
// temporary, print one line naming the signal to standard error and end the
// process with 128 + the signal number. Call once at start.
void InstallInterruptCleanup();

}  // namespace zef::cli

#endif
