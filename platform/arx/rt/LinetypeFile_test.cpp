// Line type files read whole or not at all.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>

#include "Runtime.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp

namespace {

// An allocation failing anywhere in the reading throws: never the definitions
// read before it alone.
TEST(LinetypeFile, AFailedAllocationThrowsAndNeverGivesAShortList) {
  const std::string text = kdhost::StandardLinetypeFileText();
  const size_t whole = kdhost::ParseLinetypes(text).size();
  ASSERT_GT(whole, 5u);
  for (long n = 1;; ++n) {
    g_failIn = n;
    try {
      const size_t read = kdhost::ParseLinetypes(text).size();
      g_failIn = 0;
      EXPECT_EQ(whole, read) << "allocation " << n << " failed";
      break;
    } catch (const std::bad_alloc&) {
      g_failIn = 0;
    }
  }
}

}  // namespace
#endif
