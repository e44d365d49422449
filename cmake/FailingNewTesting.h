// For tests: allocations that fail on demand. Armed with n (g_failIn = n), the
// n-th allocation after it throws std::bad_alloc, once; with g_failStays set,
// that one and every one after it, until g_failStays is cleared. Included by exactly
// one source of a test program, as it replaces operator new there. The
// sanitizers keep their own allocator, so their builds leave it out.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
std::atomic<long> g_failIn{0};
std::atomic<bool> g_failStays{false};

void* operator new(std::size_t n) {
  if (g_failIn.load(std::memory_order_relaxed) > 0 && g_failIn.fetch_sub(1) == 1) {
    if (g_failStays.load(std::memory_order_relaxed)) g_failIn.store(1);
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
