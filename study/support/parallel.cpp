#include "study/support/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace zef::study {

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
namespace {

// The cores this process may run on: its affinity mask where the system
// keeps one (taskset, a container's cpuset), else every core the machine
// reports. hardware_concurrency() counts the machine's cores whatever the
// mask, so a run confined to one core would start a thread per core and
// cut the nonlinear sweep into as many chunks, most of them past its stop.
unsigned UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : hw;
}

}  // namespace
#endif

unsigned ResolveThreads(unsigned threads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // WebAssembly built without threads (the browser explorer): a thread
  // could not be started, so every index runs on the calling thread. The
  // results are the same bits, as for any thread count.
  (void)threads;
  return 1;
#else
  if (threads != 0) return threads;
  return UsableCores();
#endif
}

namespace {

// Set while a thread runs a ParallelFor's work (thread-local: each thread
// knows only its own).
thread_local bool insidePool = false;

// Marks the thread as inside a pool for its lifetime, restoring the mark
// it had (the calling thread runs work too).
class PoolMark {
 public:
  PoolMark() : was_(insidePool) { insidePool = true; }
  ~PoolMark() { insidePool = was_; }
  PoolMark(const PoolMark&) = delete;
  PoolMark& operator=(const PoolMark&) = delete;

 private:
  bool was_;
};

}  // namespace

bool InsideParallelFor() { return insidePool; }

void ParallelFor(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t)>& work) {
  const std::size_t n =
      insidePool ? 1 : std::min<std::size_t>(ResolveThreads(threads), count);
  if (n <= 1) {
    const PoolMark mark;
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  // Indices are handed out one at a time from a shared counter, so that
  // slow cases (long sweeps) do not hold up a thread's fixed share; a case
  // takes far longer than the counter.
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto loop = [&] {
    const PoolMark mark;
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        work(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!failure) failure = std::current_exception();
        next.store(count);  // hand out nothing more
        return;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(n - 1);
  for (std::size_t t = 1; t < n; ++t) {
    try {
      pool.emplace_back(loop);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: the started ones do the rest
    }
  }
  loop();
  for (std::thread& th : pool) th.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zef::study
