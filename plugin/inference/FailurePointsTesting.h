// For tests of a step that must stand whole or not at all: the step run with
// its n-th allocation failing, n growing until a run goes through.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace failure_points {

// The allocation of the running step that fails (0: none); a test command
// arms it with Arm() and disarms with Disarm() around the body it tests.
inline long& FailAt() {
  static long at = 0;
  return at;
}
inline void Arm() { g_failIn = FailAt(); }
inline void Disarm() { g_failIn = 0; }

// Runs prepare() then run() for the failing points 1, 2, 4, 7, ... until a run
// says no 内存不足; after each, check(failed, out). Answers the runs that failed.
inline int Sweep(const std::function<void()>& prepare, const std::function<std::string()>& run,
                 const std::function<void(bool, const std::string&)>& check) {
  int failed = 0;
  for (FailAt() = 1; FailAt() < 1000000; FailAt() = FailAt() * 3 / 2 + 1) {
    prepare();
    const std::string out = run();
    Disarm();
    const bool short_ = out.find(u8"内存不足") != std::string::npos;
    SCOPED_TRACE("failing allocation " + std::to_string(FailAt()));
    check(short_, out);
    if (!short_) break;
    ++failed;
  }
  FailAt() = 0;
  return failed;
}

}  // namespace failure_points
#endif
