#include "ParallelRun.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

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
  auto loop = [&]() {
    for (;;) {
      INT_PTR first = next.fetch_add(chunk);
      if (first >= count) return;
      work(first, std::min(count, first + chunk));
    }
  };
  std::vector<std::thread> pool;
  for (int i = 1; i < n; ++i) pool.emplace_back(loop);
  loop();
  for (std::thread& t : pool) t.join();
}
