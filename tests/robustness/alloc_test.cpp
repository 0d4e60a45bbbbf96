// Neither entry point allocates on the heap: every allocation function is
// counted while the calls run, through the static library and through the
// shared library a host loads.
//
// Natively the program replaces malloc, calloc, realloc, free and the aligned
// forms (glibc lets a program interpose them; its own and every shared
// library's calls then come here) and the global operator new/delete (which
// go through the counted malloc). Under a sanitizer, whose runtime owns
// malloc, the count comes from its allocation hooks instead.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "calls.h"
#include "cases.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEFCALC_TEST_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZEFCALC_TEST_SANITIZER 1
#endif
#endif

#if defined(ZEFCALC_TEST_SANITIZER)
// From the sanitizer runtimes' allocator interface (not every compiler ships
// its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*));
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

void NoteAllocation() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}
void NoteRelease() {
  if (counting.load(std::memory_order_relaxed)) releases.fetch_add(1);
}

}  // namespace

#if defined(ZEFCALC_TEST_SANITIZER)
namespace {
void MallocHook(const volatile void*, std::size_t) { NoteAllocation(); }
void FreeHook(const volatile void*) { NoteRelease(); }
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
}  // namespace
#else
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name): glibc's
// declarations use reserved parameter names.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
  NoteAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  NoteAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  NoteAllocation();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) noexcept {
  if (p != nullptr) NoteRelease();
  __libc_free(p);
}
}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
#endif

// The global operator new/delete, all through the counted malloc and free.
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t al) {
  const auto alignment = static_cast<std::size_t>(al);
  void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t al) { return operator new(size, al); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using CalibFn = zeftest::SectionEntry;
using CalcFn = zeftest::SweepEntry;

struct Counted {
  long allocations;
  long releases;
};

template <typename F>
Counted Count(F&& f) {
  allocations = 0;
  releases = 0;
  counting = true;
  f();
  counting = false;
  return {allocations.load(), releases.load()};
}

// Runs both entry points once on every named case; counts what they
// allocate. The cases and the output storage are made before counting.
Counted CountCalls(CalibFn calib, CalcFn calc) {
  std::vector<zeftest::NamedCase> sections = zeftest::SectionCases();
  std::vector<zeftest::NamedCase> inlets = zeftest::InletCases();
  auto section = std::make_unique<zeftest::SectionCells>();
  auto sweep = std::make_unique<zeftest::SweepCells>();
  return Count([&] {
    for (zeftest::NamedCase& c : sections) zeftest::CallSection(c.inputs, *section, calib);
    for (zeftest::NamedCase& c : inlets) zeftest::CallSweep(c.inputs, *sweep, calc);
  });
}

// The counter is not fooled: it sees allocations made on purpose, directly,
// through operator new, and from inside another shared library.
TEST(HeapAllocations, TheCounterSeesDeliberateAllocations) {
#if defined(ZEFCALC_TEST_SANITIZER)
  ASSERT_EQ(hooksInstalled, 1);
#endif
  void* (*volatile allocate)(std::size_t) = std::malloc;
  const Counted direct = Count([&] { std::free(allocate(64)); });
  EXPECT_EQ(direct.allocations, 1);
  EXPECT_EQ(direct.releases, 1);

  const Counted viaNew = Count([] {
    int* volatile p = new int[32]();
    delete[] p;
  });
  EXPECT_EQ(viaNew.allocations, 1);
  EXPECT_EQ(viaNew.releases, 1);

  const Counted inLibc = Count([] {
    char* volatile copy = strdup("allocated inside libc");
    std::free(copy);
  });
  EXPECT_GE(inLibc.allocations, 1);
}

TEST(HeapAllocations, NoneInTheEntryPoints) {
  // Nothing is warmed up beforehand: under CTest these are the first calls
  // of the process.
  const Counted counted = CountCalls(ZefCalib, ZefCalc);
  EXPECT_EQ(counted.allocations, 0);
  EXPECT_EQ(counted.releases, 0);
}

TEST(HeapAllocations, NoneInTheSharedLibrary) {
  const std::unique_ptr<void, int (*)(void*)> lib(
      dlopen(ZEFCALC_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL), dlclose);
  ASSERT_NE(lib, nullptr) << dlerror();
  const auto calib = reinterpret_cast<CalibFn>(dlsym(lib.get(), "ZefCalib"));
  const auto calc = reinterpret_cast<CalcFn>(dlsym(lib.get(), "ZefCalc"));
  ASSERT_NE(calib, nullptr);
  ASSERT_NE(calc, nullptr);
  const Counted counted = CountCalls(calib, calc);
  EXPECT_EQ(counted.allocations, 0);
  EXPECT_EQ(counted.releases, 0);
}

}  // namespace
