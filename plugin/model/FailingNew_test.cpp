// Allocations of the tests of this module that fail on demand: armed with n, the
// n-th allocation after it throws std::bad_alloc (once). The sanitizers keep
// their own allocator.
#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
std::atomic<long> g_failIn{0};

void* operator new(std::size_t n) {
  if (g_failIn.load(std::memory_order_relaxed) > 0 && g_failIn.fetch_sub(1) == 1) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
