// For tests: allocations that fail on demand. Armed with n (g_failIn = n), the
// n-th allocation after it throws std::bad_alloc, once; with g_failStays set,
// that one and every one after it, until g_failStays is cleared; with
// g_failBurst = k, that one and the k after it in a row (a burst), then none. Included by exactly
// one source of a test program, as it replaces operator new there. The
// sanitizers keep their own allocator, so their builds leave it out.
//
// With KD_FAILING_MALLOC defined (the preloaded allocator, which fails malloc,
// calloc and realloc itself), operator new takes its memory from malloc and
// leaves the counting to it.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
std::atomic<long> g_failIn{0};
std::atomic<bool> g_failStays{false};
std::atomic<long> g_failBurst{0};   // failures still to follow the armed one in a row

// True when this allocation is to fail: the armed one, with g_failStays every
// one after it, and the rest of a burst.
inline bool KdFailNow() {
  if (g_failIn.load(std::memory_order_relaxed) <= 0 || g_failIn.fetch_sub(1) != 1) return false;
  if (g_failStays.load(std::memory_order_relaxed)) g_failIn.store(1);
  else if (g_failBurst.load(std::memory_order_relaxed) > 0 && g_failBurst.fetch_sub(1) > 0) g_failIn.store(1);
  return true;
}

// Told when a library's reserve (kdroom.h) was given up to a failed
// allocation. Nothing is served from it: memory that stays short stays short
// after a reserve is given back, as another thread may take what it freed.
std::atomic<long> g_reservesGiven{0};  // how many were given
extern "C" void KdRoomGiven(std::size_t bytes) {
  if (bytes) g_reservesGiven.fetch_add(1);
}

// A failure, injected or not, goes through the new-handler as the standard
// operator new does: one that returns has made room, and the allocation is
// tried again (counted again: memory that stays short fails it again).
void* operator new(std::size_t n) {
  for (;;) {
#ifdef KD_FAILING_MALLOC
    if (void* p = std::malloc(n ? n : 1)) return p;
#else
    if (!KdFailNow())
      if (void* p = std::malloc(n ? n : 1)) return p;
#endif
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
