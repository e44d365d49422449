/*
 * Splits an index range into chunks that the calling thread and up to n - 1 helpers take from a
 * shared atomic counter until none is left. The first exception caught from the work makes the
 * threads stop taking chunks and is thrown again to the caller once the helpers have ended.
 */
#include "ParallelRun.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
std::function<void(int)>& StartHook() {
  static std::function<void(int)> hook;
  return hook;
}
}  // namespace

void SetParallelStartHookForTest(std::function<void(int)> hook) { StartHook() = std::move(hook); }

int ParallelThreadCount(int threads) {
  if (threads > 0) return threads;
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? (int)n : 1;
}

void RunPointsInParallel(INT_PTR count, int threads,
                         const std::function<void(INT_PTR, INT_PTR)>& work, INT_PTR chunk) {
  if (count <= 0) return;
  chunk = std::max<INT_PTR>(chunk, 1);
  int n = (int)std::min<INT_PTR>(ParallelThreadCount(threads), (count + chunk - 1) / chunk);
  if (n <= 1) {
    work(0, count);
    return;
  }
  std::atomic<INT_PTR> next(0);
  std::atomic<bool> failed(false);
  std::mutex failure;
  std::exception_ptr first;
  auto loop = [&]() noexcept {
    try {
      while (!failed.load()) {
        // With count 10 and chunk 4 the starts are 0, 4 and 8, and the last range is cut to 8..10.
        INT_PTR from = next.fetch_add(chunk);
        if (from >= count) return;
        work(from, std::min(count, from + chunk));
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure);
      if (!first) first = std::current_exception();
      failed = true;
    }
  };
  // Every chunk is taken by some thread whatever number started, so a start
  // that fails only leaves more work to the others.
  std::vector<std::thread> pool;
  try {
    pool.reserve(size_t(n - 1));
    for (int i = 1; i < n; ++i) {
      if (StartHook()) StartHook()(i);
      pool.emplace_back(loop);
    }
  } catch (const std::exception&) {
  }
  loop();
  // loop refers to locals of this function, so the helpers must be joined before it returns or
  // throws.
  for (std::thread& t : pool) t.join();
  if (first) std::rethrow_exception(first);
}
