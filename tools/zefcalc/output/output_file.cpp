#include "tools/zefcalc/output/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <vector>

#include "tools/zefcalc/output/report.h"

namespace zef::cli {

namespace {

std::string Reason(int err) { return std::strerror(err); }

// ---------------------------------------------------------------------------
// Temporaries that a signal must remove. A fixed table, because the handler
// may only call async-signal-safe functions: it reads the paths and unlinks
// them, nothing more. A run keeps every output it writes until it has
// succeeded (RunOutputs): the -o file, a samples file and a few plots; 64
// slots leave room.
struct TempSlot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
std::array<TempSlot, 64> g_temps;

// Signals are blocked while a slot changes, so the handler never sees a
// half-copied path and a temporary is never created unregistered.
class BlockInterrupts {
 public:
  BlockInterrupts() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockInterrupts() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockInterrupts(const BlockInterrupts&) = delete;
  BlockInterrupts& operator=(const BlockInterrupts&) = delete;

 private:
  sigset_t old_;
};

int RegisterTemp(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < g_temps.size(); ++i) {
    if (g_temps[i].used == 0) {
      std::memcpy(g_temps[i].path, path.c_str(), path.size() + 1);
      g_temps[i].used = 1;
      return static_cast<int>(i);
    }
  }
  return -1;  // no slot: the file is still removed on every other failure
}

void UnregisterTemp(int slot) {
  if (slot >= 0) g_temps[static_cast<std::size_t>(slot)].used = 0;
}

void WriteAll(int fd, const char* s) {
  std::size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = write(fd, s, n);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      return;
    }
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Set by the first interrupt. A signal sent to the process and another to
// its group arrive together, and each may run the handler on a thread of
// its own: only the first cleans up and speaks, in one write, so that the
// notice is said once and whole; the others wait for its _exit.
std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

extern "C" void OnInterrupt(int sig) {
  if (g_interrupted.exchange(1) != 0)
    for (;;) pause();
  for (const TempSlot& slot : g_temps)
    if (slot.used != 0) unlink(slot.path);
  // Whole lines written at once (no formatting in a handler).
  const char* notice =
      sig == SIGINT    ? "\nzefcalc: interrupted by SIGINT; unfinished output files were not changed\n"
      : sig == SIGTERM ? "\nzefcalc: interrupted by SIGTERM; unfinished output files were not changed\n"
                       : "\nzefcalc: interrupted by SIGHUP; unfinished output files were not changed\n";
  WriteAll(STDERR_FILENO, notice);
  _exit(128 + sig);
}

// ---------------------------------------------------------------------------
// Where the bytes go.
enum class Kind {
  Replace,   // a temporary beside `finalPath`, renamed onto it at Commit
  Straight,  // written to the path (or descriptor) as it is
};

struct Target {
  Kind kind = Kind::Replace;
  std::string finalPath;  // Replace: the file that the rename replaces
  bool existed = false;   // Replace: a regular file is there now
  struct stat st {};      // Replace and existed: its status
  int fd = -1;            // Straight: the open descriptor
};

std::string DirName(const std::string& p) {
  const std::size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string BaseName(const std::string& p) {
  const std::size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N stand for, or -1. Writing to the descriptor itself keeps
// what the shell set up (its offset, its append mode), where reopening the
// path would start again at offset 0.
int OwnDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t n = std::strlen(prefix);
    if (path.compare(0, n, prefix) == 0 && path.size() > n &&
        path.size() - n <= 6 &&
        path.find_first_not_of("0123456789", n) == std::string::npos)
      return static_cast<int>(std::strtol(path.c_str() + n, nullptr, 10));  // digits only
  }
  return -1;
}

Target OpenStraight(const std::string& path) {
  Target t;
  t.kind = Kind::Straight;
  // No O_CREAT: the path exists and is not a regular file. O_TRUNC is
  // ignored by devices and FIFOs.
  t.fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (t.fd < 0) throw OutputFileError(path + ": cannot open for writing: " + Reason(errno));
  return t;
}

Target Resolve(const std::string& path) {
  const int own = OwnDescriptor(path);
  if (own >= 0) {
    Target t;
    t.kind = Kind::Straight;
    t.fd = fcntl(own, F_DUPFD_CLOEXEC, 3);
    if (t.fd < 0) throw OutputFileError(path + ": cannot write: " + Reason(errno));
    return t;
  }
  // Follow the chain of symlinks by hand, to find the file that a rename
  // must replace. 40 hops, as the kernel allows.
  std::string cur = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (lstat(cur.c_str(), &st) != 0) {
      if (errno != ENOENT) throw OutputFileError(path + ": " + Reason(errno));
      Target t;  // a new file (through a dangling link: the link's target)
      t.finalPath = cur;
      return t;
    }
    if (S_ISLNK(st.st_mode)) {
      std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = readlink(cur.c_str(), buf.data(), buf.size() - 1);
      if (n < 0) throw OutputFileError(path + ": " + Reason(errno));
      std::string next(buf.data(), static_cast<std::size_t>(n));
      // A link into /proc (a descriptor of a process) is not a file that
      // can be replaced: write through it.
      if (next.compare(0, 6, "/proc/") == 0 || OwnDescriptor(next) >= 0) {
        const int fd = OwnDescriptor(next);
        if (fd >= 0) return Resolve(next);
        return OpenStraight(path);
      }
      cur = next[0] == '/' ? next : DirName(cur) + "/" + next;
      continue;
    }
    if (S_ISDIR(st.st_mode)) throw OutputFileError(path + ": is a directory");
    if (!S_ISREG(st.st_mode)) return OpenStraight(path);
    Target t;
    t.finalPath = cur;
    t.existed = true;
    t.st = st;
    return t;
  }
  throw OutputFileError(path + ": " + Reason(ELOOP));
}

mode_t CurrentUmask() {
  const mode_t old = umask(022);
  umask(old);
  return old;
}

// ---------------------------------------------------------------------------
// A stream buffer on a descriptor that keeps the first error's errno.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) { setp(buf_.data(), buf_.data() + buf_.size()); }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (Drain() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain(); }

 private:
  int Drain() {
    const char* p = pbase();
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    while (n > 0 && error_ == 0) {
      const ssize_t w = write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
      } else if (w == 0) {
        error_ = EIO;
      } else {
        p += w;
        n -= static_cast<std::size_t>(w);
      }
    }
    setp(buf_.data(), buf_.data() + buf_.size());
    return error_ == 0 ? 0 : -1;
  }

  int fd_;
  int error_ = 0;
  std::array<char, 1 << 16> buf_{};
};

// The outputs of the live RunOutputs, renamed at its Commit.
struct Kept {
  std::string path;       // as the user named it
  std::string tempPath;
  std::string finalPath;
  int slot = -1;
};
std::vector<Kept>* g_kept = nullptr;
std::vector<std::string> g_said;  // SayWritten's lines, said at Commit

void Rename(const std::string& path, const std::string& tempPath, const std::string& finalPath,
            int slot) {
  {
    BlockInterrupts block;
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0) {
      const int err = errno;
      unlink(tempPath.c_str());
      UnregisterTemp(slot);
      throw OutputFileError(path + ": cannot replace the file: " + Reason(err));
    }
    UnregisterTemp(slot);
  }
  // The rename itself made durable; a directory that cannot be synced
  // (some network file systems) does not make the output wrong.
  const int dir = open(DirName(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
}

}  // namespace

struct OutputFile::Impl {
  Target target;
  std::string tempPath;
  int fd = -1;
  int slot = -1;
  std::unique_ptr<FdBuf> buf;
  std::unique_ptr<std::ostream> stream;
  bool done = false;
};

OutputFile::OutputFile(const std::string& path) : path_(path), impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.target = Resolve(path);
  if (m.target.kind == Kind::Straight) {
    m.fd = m.target.fd;
  } else {
    const std::string& final = m.target.finalPath;
    const std::string dir = DirName(final);
    // Hidden, and short enough for any file system's name limit.
    std::string templ = dir + "/." + BaseName(final).substr(0, 200) + ".XXXXXX";
    {
      BlockInterrupts block;
      m.fd = mkostemp(templ.data(), O_CLOEXEC);
      if (m.fd >= 0) m.slot = RegisterTemp(templ);
    }
    if (m.fd < 0) {
      const int err = errno;
      throw OutputFileError("cannot create a temporary file in " + dir + ": " + Reason(err) +
                            " (the output " + path +
                            " is replaced as a whole, from a new file written beside it)");
    }
    m.tempPath = templ;
  }
  m.buf = std::make_unique<FdBuf>(m.fd);
  m.stream = std::make_unique<std::ostream>(m.buf.get());
}

OutputFile::~OutputFile() {
  Impl& m = *impl_;
  if (m.done) return;
  if (m.fd >= 0) close(m.fd);
  if (!m.tempPath.empty()) {
    BlockInterrupts block;
    unlink(m.tempPath.c_str());
    UnregisterTemp(m.slot);
  }
}

std::ostream& OutputFile::Stream() { return *impl_->stream; }

std::string OutputFile::Failure() const {
  const int err = impl_->buf->Error();
  return path_ + ": cannot write: " + Reason(err != 0 ? err : EIO);
}

void OutputFile::Commit() {
  Impl& m = *impl_;
  auto fail = [&](const std::string& what, int err) {
    throw OutputFileError(path_ + ": " + what + ": " + Reason(err));
  };
  m.stream->flush();
  if (m.buf->Error() != 0) fail("cannot write", m.buf->Error());
  if (!*m.stream) fail("cannot write", EIO);

  if (m.target.kind == Kind::Straight) {
    const int fd = m.fd;
    m.fd = -1;
    m.done = true;
    if (close(fd) != 0) fail("cannot write", errno);
    return;
  }

  // The data on the disk before the name points at it: after a crash the
  // name holds the old file or the new one, never a short one.
  if (fsync(m.fd) != 0) fail("cannot write", errno);
  if (m.target.existed) {
    const struct stat& st = m.target.st;
    // Owner and group first (a change of owner may clear set-id bits), each
    // only where the process may set it; then the old file's mode bits.
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) &&
        fchown(m.fd, st.st_uid, st.st_gid) != 0) {
      (void)!fchown(m.fd, static_cast<uid_t>(-1), st.st_gid);
    }
    if (fchmod(m.fd, st.st_mode & 07777) != 0) fail("cannot set the mode", errno);
  } else {
    if (fchmod(m.fd, 0666 & ~CurrentUmask()) != 0) fail("cannot set the mode", errno);
  }
  const int fd = m.fd;
  m.fd = -1;
  if (close(fd) != 0) fail("cannot write", errno);
  m.done = true;
  if (g_kept != nullptr) {
    // Renamed with the run's other outputs once the run has succeeded.
    g_kept->push_back({path_, m.tempPath, m.target.finalPath, m.slot});
    return;
  }
  Rename(path_, m.tempPath, m.target.finalPath, m.slot);
}

RunOutputs::RunOutputs() {
  g_kept = new std::vector<Kept>();
  g_said.clear();
}

void SayWritten(const std::string& what) {
  const std::string line = "zefcalc: wrote " + what + "\n";
  if (g_kept != nullptr) {
    g_said.push_back(line);
    return;
  }
  std::cerr << line;
}

RunOutputs::~RunOutputs() {
  if (g_kept == nullptr) return;
  for (const Kept& k : *g_kept) {
    BlockInterrupts block;
    unlink(k.tempPath.c_str());
    UnregisterTemp(k.slot);
  }
  delete g_kept;
  g_kept = nullptr;
  g_said.clear();
}

std::vector<std::string> RunOutputs::Paths() const {
  std::vector<std::string> out;
  if (g_kept != nullptr)
    for (const Kept& k : *g_kept) out.push_back(k.path);
  return out;
}

void RunOutputs::Commit() {
  if (g_kept == nullptr) return;
  std::vector<Kept> kept = std::move(*g_kept);
  g_kept->clear();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    try {
      Rename(kept[i].path, kept[i].tempPath, kept[i].finalPath, kept[i].slot);
    } catch (const OutputFileError&) {
      for (std::size_t j = i + 1; j < kept.size(); ++j) {
        BlockInterrupts block;
        unlink(kept[j].tempPath.c_str());
        UnregisterTemp(kept[j].slot);
      }
      throw;
    }
  }
  for (const std::string& line : g_said) std::cerr << line;
  g_said.clear();
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.Commit();
}

int WithOutput(const std::string& path,
               const std::function<bool(std::ostream&)>& write) {
  if (path.empty() || path == "-") {
    errno = 0;
    write(std::cout);
    std::cout.flush();
    if (!std::cout) {
      const int err = errno;
      Complain(std::string("standard output: cannot write") +
               (err != 0 ? std::string(": ") + Reason(err) : std::string()));
      return ExitFailure;
    }
    return ExitOk;
  }
  try {
    OutputFile file(path);
    if (!write(file.Stream())) {
      // A write that failed is the output's fault, not the input's: name
      // the file and the system's reason.
      if (file.Stream().bad()) {
        Complain(file.Failure());
        return ExitFailure;
      }
      return ExitOk;
    }
    file.Commit();
  } catch (const OutputFileError& e) {
    Complain(e.what());
    return ExitFailure;
  }
  return ExitOk;
}

void InstallInterruptCleanup() {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored by the parent (nohup) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace zef::cli
