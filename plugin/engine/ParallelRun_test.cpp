// The parallel run when threads cannot be started and when the work throws.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "ParallelRun.h"

namespace {

struct StartHookGuard {
  explicit StartHookGuard(std::function<void(int)> hook) { SetParallelStartHookForTest(std::move(hook)); }
  ~StartHookGuard() { SetParallelStartHookForTest(nullptr); }
};

// Each item's result from its index alone, as the analyses' points are.
std::vector<long> Squares(INT_PTR count, int threads) {
  std::vector<long> out(size_t(count), -1);
  RunPointsInParallel(count, threads, [&](INT_PTR first, INT_PTR last) {
    for (INT_PTR k = first; k < last; ++k) out[size_t(k)] = long(k * k % 7919);
  }, 3);
  return out;
}

}  // namespace

// Starts refused from the Nth on (1: only the calling thread works) give the
// same results as the run where every thread starts.
TEST(ParallelRun, GoesOnWithTheThreadsThatStarted) {
  const INT_PTR count = 1000;
  const std::vector<long> normal = Squares(count, 8);
  for (long v : normal) ASSERT_GE(v, 0);
  for (int refused = 1; refused <= 7; ++refused) {
    int tried = 0;
    StartHookGuard hook([&](int n) {
      ++tried;
      if (n >= refused) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_EQ(normal, Squares(count, 8)) << "starts refused from " << refused;
    EXPECT_EQ(refused, tried) << "no start is tried after one failed";
  }
  {
    StartHookGuard hook([](int) { throw std::bad_alloc(); });
    EXPECT_EQ(normal, Squares(count, 8)) << "no memory for a thread";
  }
}

// An exception inside the work, on a worker or on the calling thread, comes
// back to the caller once every thread has returned; later chunks are not
// begun. The process goes on and the next run works.
TEST(ParallelRun, AnExceptionInTheWorkEndsTheRunOnTheCallingThread) {
  const INT_PTR count = 4000;
  for (INT_PTR bad : {INT_PTR(0), INT_PTR(1500), count - 1}) {
    std::atomic<INT_PTR> done(0);
    bool caught = false;
    try {
      RunPointsInParallel(count, 4, [&](INT_PTR first, INT_PTR last) {
        for (INT_PTR k = first; k < last; ++k) {
          if (k == bad) throw std::bad_alloc();
          ++done;
        }
      }, 1);
    } catch (const std::bad_alloc&) {
      caught = true;
    }
    EXPECT_TRUE(caught) << "item " << bad;
    EXPECT_LT(done.load(), count) << "item " << bad;
  }
  // A single thread throws the same way.
  EXPECT_THROW(RunPointsInParallel(10, 1, [](INT_PTR, INT_PTR) { throw std::runtime_error("x"); }),
               std::runtime_error);
  // With starts refused, the calling thread's own exception comes back too.
  {
    StartHookGuard hook([](int) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); });
    EXPECT_THROW(RunPointsInParallel(100, 4, [](INT_PTR, INT_PTR) { throw std::length_error("x"); }, 1),
                 std::length_error);
  }
  EXPECT_EQ(Squares(1000, 1), Squares(1000, 4));
}
