// The study's thread pool: work spread over the cores, for the batch and
// every front end that runs many cases (the CSV batch, the Python module's
// studies, the benchmarks).
//
// Results never depend on the number of threads: each index is computed by
// one call of its own, and callers store results by index.
#ifndef ZEFCALC_STUDY_SUPPORT_PARALLEL_H
#define ZEFCALC_STUDY_SUPPORT_PARALLEL_H

#include <cstddef>
#include <functional>

namespace zef::study {

// The number of threads to use for a request of `threads` (0 = every core);
// always 1 in a WebAssembly build without threads, which cannot start one.
unsigned ResolveThreads(unsigned threads);

// ParallelFor - calls work(i) for i = 0 .. count-1 on up to `threads`
// threads (0 = every core), the calling thread among them; each index
// exactly once, in no particular order. Returns when every call has.
// When the system cannot start as many threads as asked, the ones started
// do the rest. When a call throws, no further indices are handed out and
// the first exception is rethrown to the caller once every thread is done.
// A ParallelFor called from inside work (a sweep that spreads its areas,
// run by a batch that spreads its cases) runs on the calling thread: the
// outer pool already holds the cores, and more threads would only share
// them.
void ParallelFor(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t)>& work);

// True on a thread while it runs work of a ParallelFor.
bool InsideParallelFor();

}  // namespace zef::study

#endif
