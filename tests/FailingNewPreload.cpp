// Preloaded into cadhost (LD_PRELOAD) by the host tests: its allocations fail
// on demand. KdFailAllocationsFrom(n), looked up by the test plug-in, makes the
// n-th allocation after it and every later one throw std::bad_alloc.
#include "FailingNewTesting.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void KdFailAllocationsFrom(long n) {
  g_failStays.store(true);
  g_failIn.store(n);
}
#endif
