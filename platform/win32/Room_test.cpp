#include "kdroom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp

namespace {

void Allocate() { ::operator delete(::operator new(16)); }

// A room held between calls (a GL binding's) gives its reserve only to a
// failure inside a call: the caller's own failures stay its own, told as
// memory, and the reserve is there for the next call.
TEST(LibraryRoom, ARoomHeldBetweenCallsServesOnlyTheCalls) {
  kdroom::LibraryRoom binding(1 << 20, false);
  g_failIn = 1;
  EXPECT_THROW(Allocate(), std::bad_alloc);
  EXPECT_FALSE(binding.Given());
  {
    kdroom::LibraryRoom::Inside call(&binding);
    g_failIn = 1;
    Allocate();
    EXPECT_TRUE(binding.Given());
  }
  EXPECT_THROW(binding.Finish(), std::bad_alloc);
  g_failIn = 0;
}

// No room to be had: std::bad_alloc before the library is entered.
TEST(LibraryRoom, NoRoomIsBadAllocBeforehand) {
  EXPECT_THROW(kdroom::LibraryRoom(size_t(1) << 62), std::bad_alloc);
  EXPECT_THROW(kdroom::CheckRoom(size_t(1) << 62), std::bad_alloc);
  g_failIn = 1;
  EXPECT_THROW(kdroom::CheckRoom(1 << 20), std::bad_alloc);
  EXPECT_NO_THROW(kdroom::CheckRoom(1 << 20));
}

}  // namespace
#endif
