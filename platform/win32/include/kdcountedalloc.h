// Every allocation of a program and its libraries (malloc, calloc, realloc,
// the aligned ones) counted, so that one that fails is known. For a program
// of its own that runs a library which does not survive a failed
// allocation: included by one source file of it, as it defines malloc and
// its kin. Not under a sanitizer, whose allocator is its own.
#pragma once

#include <errno.h>

#include <atomic>
#include <cstddef>

namespace kdcounted {

inline std::atomic<bool> g_failed{false};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
inline std::atomic<long> g_count{0};
inline long g_failAt = 0;
inline bool g_failStays = false;
#endif

// Whether an allocation failed since the program started.
inline bool Failed() { return g_failed.load(std::memory_order_relaxed); }

// Tests: the n-th allocation counted from the program's start fails, and
// with stays every one after it too. Set before other threads start.
inline void FailFrom(long n, bool stays) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  g_failAt = n;
  g_failStays = stays;
#else
  (void)n;
  (void)stays;
#endif
}

}  // namespace kdcounted

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

static bool KdFailHere() {
  using namespace kdcounted;
  if (g_failAt <= 0) return false;
  const long k = ++g_count;
  return k == g_failAt || (g_failStays && k > g_failAt);
}
static void* KdNoted(void* p, size_t n) {
  if (!p && n) kdcounted::g_failed = true;
  return p;
}
static void* KdRefused() {
  kdcounted::g_failed = true;
  errno = ENOMEM;
  return nullptr;
}

void* malloc(size_t n) { return KdFailHere() ? KdRefused() : KdNoted(__libc_malloc(n), n); }
void* calloc(size_t k, size_t n) { return KdFailHere() ? KdRefused() : KdNoted(__libc_calloc(k, n), k * n); }
void* realloc(void* p, size_t n) {
  if (n && KdFailHere()) return KdRefused();
  return KdNoted(__libc_realloc(p, n), n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t a, size_t n) { return KdFailHere() ? KdRefused() : KdNoted(__libc_memalign(a, n), n); }
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  void* p = memalign(a, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif
