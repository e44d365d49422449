#include "kdroom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp
extern std::atomic<bool> g_failStays;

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
}

// Run: a failure that finds every reserve of the thread given leaves the call
// by the innermost Run, past the frames in between (nothing in them is
// destroyed), as std::bad_alloc; an
// exception of the call's own passes as it is. The thread's rooms are as
// before the call, and a later call is served again.
TEST(LibraryRoom, RunLeavesTheCallWhenNothingIsLeftToGive) {
  kdroom::LibraryRoom room(1 << 16);
  struct Unwound {
    bool& flag;
    ~Unwound() { flag = true; }
  };
  bool unwound = false;
  g_failStays = true;
  g_failIn = 1;
  EXPECT_THROW(room.Run([&] {
    Unwound frame{unwound};
    for (;;) Allocate();
  }),
               std::bad_alloc);
  g_failStays = false;
  g_failIn = 0;
  EXPECT_FALSE(unwound);  // left, not unwound
  EXPECT_TRUE(room.Given());
  EXPECT_THROW(room.Run([] { throw std::runtime_error("own"); }), std::runtime_error);
  {
    kdroom::LibraryRoom inner(1 << 16);
    bool innerLeft = false, outerRan = false;
    room.Run([&] {
      g_failStays = true;
      g_failIn = 1;
      try {
        inner.Run([] {
          for (;;) Allocate();
        });
      } catch (const std::bad_alloc&) {
        innerLeft = true;
      }
      g_failStays = false;
      g_failIn = 0;
      outerRan = true;
    });
    EXPECT_TRUE(innerLeft);
    EXPECT_TRUE(outerRan);
  }
  kdroom::LibraryRoom next(1 << 16);
  g_failIn = 1;
  next.Run([] { Allocate(); });
  EXPECT_THROW(next.Finish(), std::bad_alloc);
}

}  // namespace
#endif
