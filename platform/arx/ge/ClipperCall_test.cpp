#include "ClipperCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "GeRegion.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;
extern std::atomic<bool> g_failStays;

using geregion::BoolOp;
using geregion::ClipperCall;
using geregion::Edge;
using geregion::Face;
using geregion::Loop;
using geregion::Region;
using geregion::Status;

namespace {

Loop polygon(double cx, double cy, double r, int sides, bool ccw) {
  std::vector<AcGePoint2d> pts;
  for (int i = 0; i < sides; ++i) {
    const double a = (ccw ? 1 : -1) * 2 * 3.14159265358979323846 * i / sides + 0.1;
    pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  Loop l;
  for (size_t i = 0; i < pts.size(); ++i) l.edges.push_back(Edge{pts[i], pts[(i + 1) % pts.size()], 0.0});
  return l;
}

// Twenty overlapping rings around a circle: many crossings.
std::vector<Region> Rings() {
  std::vector<Region> rings;
  for (int i = 0; i < 20; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / 20;
    Face f;
    f.outer = polygon(10 * std::cos(a), 10 * std::sin(a), 4, 12, true);
    f.holes.push_back(polygon(10 * std::cos(a), 10 * std::sin(a), 2.5, 9, false));
    Region r;
    r.addFace(f);
    r.normalize();
    rings.push_back(r);
  }
  return rings;
}

std::vector<const Region*> Pointers(const std::vector<Region>& rs) {
  std::vector<const Region*> p;
  for (const Region& r : rs) p.push_back(&r);
  return p;
}

// One allocation (an operator call, which the compiler keeps).
void Allocate() { ::operator delete(::operator new(16)); }

bool Same(const Region& a, const Region& b) {
  const auto pa = a.loopPoints(), pb = b.loopPoints();
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (pa[i].size() != pb[i].size()) return false;
    for (size_t k = 0; k < pa[i].size(); ++k)
      if (!pa[i][k].isEqualTo(pb[i][k])) return false;
  }
  return true;
}

// Each allocation in turn failing, once or from there on (memory that stays
// short): the operation throws std::bad_alloc with its operands unchanged, or
// gives the whole result; never an empty or partial answer, never a crash.
TEST(ClipperCall, AnAllocationFailingInsideTheLibraryIsBadAllocOrTheWholeResult) {
  const std::vector<Region> rings = Rings();
  Region united;
  ASSERT_EQ(Status::kOk, geregion::UniteAll(Pointers(rings), united));
  Region left = united, right = rings[3], difference = united;
  Region rightCopy = right;
  ASSERT_EQ(Status::kOk, difference.booleanOper(BoolOp::kSubtract, rightCopy));

  struct Case {
    const char* name;
    std::function<Status(Region&)> run;
    const Region& expected;
  } cases[] = {
      {"union of 20 rings", [&](Region& out) { return geregion::UniteAll(Pointers(rings), out); }, united},
      {"difference", [&](Region& out) {
         out = left;
         Region other = right;
         try {
           return out.booleanOper(BoolOp::kSubtract, other);
         } catch (const std::bad_alloc&) {
           g_failStays = false;
           g_failIn = 0;
           EXPECT_TRUE(Same(out, left));
           EXPECT_TRUE(Same(other, right));
           throw;
         }
       }, difference},
  };
  for (const bool stays : {false, true})
    for (const Case& c : cases) {
      int failed = 0;
      for (long n = 1;; n += stays ? 7 : 1) {
        Region out;
        Status st = Status::kInvalidInput;
        bool threw = false;
        g_failStays = stays;
        g_failIn = n;
        try {
          st = c.run(out);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
        g_failStays = false;
        const bool ranThrough = g_failIn.exchange(0) > 0;
        if (threw) {
          ++failed;
          continue;
        }
        ASSERT_EQ(Status::kOk, st) << c.name << ", allocation " << n << (stays ? " on" : "");
        ASSERT_TRUE(Same(out, c.expected)) << c.name << ", allocation " << n << (stays ? " on" : "");
        if (ranThrough) break;
      }
      EXPECT_GT(failed, stays ? 20 : 100) << c.name;
    }
}

// A failure after the reserve is given: the reserve spent first (memory short
// on the call's own thread until it is gone, as when another thread took what
// it gave back), then one more allocation failing, at each position of the
// run. The union throws std::bad_alloc, and a failure never unwinds through
// Clipper, which would free twice.
TEST(ClipperCall, AFailureAfterTheReserveIsGivenNeverUnwindsThroughClipper) {
  const std::vector<Region> rings = Rings();
  auto unite = [&] {
    Region out;
    return geregion::UniteAll(Pointers(rings), out);
  };
  // The allocations from each call's start to the next's (or the end).
  const long kMany = 1L << 40;
  std::vector<long> left;
  geregion::SetClipperCallHookForTest([&] {
    left.push_back(g_failIn.exchange(kMany));
  });
  ASSERT_EQ(Status::kOk, unite());
  left.push_back(g_failIn.exchange(0));
  geregion::SetClipperCallHookForTest(nullptr);
  ASSERT_GE(left.size(), 2u);
  EXPECT_EXIT(
      {
        for (size_t call = 0; call + 1 < left.size(); ++call)
          for (long n = 1; n <= kMany - left[call + 1]; ++n) {
            size_t calls = 0;
            geregion::SetClipperCallHookForTest([&] {
              if (calls++ != call) return;
              g_failStays = true;
              g_failIn = 1;
              try {
                for (;;) Allocate();
              } catch (const std::bad_alloc&) {
              }
              g_failStays = false;
              g_failIn = n;
            });
            bool threw = false;
            try {
              unite();
            } catch (const std::bad_alloc&) {
              threw = true;
            }
            geregion::SetClipperCallHookForTest(nullptr);
            g_failIn = 0;
            if (!threw) {
              std::fprintf(stderr, "call %zu, allocation %ld: no failure\n", call, n);
              std::exit(1);
            }
          }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each call has a reserve of its own: a failure on a thread holding none is
// that thread's, and one inside a call takes that call's reserve only. The
// new-handler goes when the last call ends.
TEST(ClipperCall, EachCallHasAReserveOfItsOwn) {
  ASSERT_EQ(nullptr, std::get_new_handler());
  {
    ClipperCall a(10);
    EXPECT_NE(nullptr, std::get_new_handler());
    std::thread other([] {
      g_failIn = 1;
      EXPECT_THROW(Allocate(), std::bad_alloc);  // no room of its own
      ClipperCall b(1000);
      g_failIn = 1;
      Allocate();  // b's reserve taken, the allocation given
      EXPECT_THROW(b.Finish(), std::bad_alloc);
    });
    other.join();
    EXPECT_NO_THROW(a.Finish());
    {
      ClipperCall inner(10);
      g_failIn = 1;
      Allocate();
      EXPECT_THROW(inner.Finish(), std::bad_alloc);
      EXPECT_NO_THROW(a.Finish());
    }
    g_failIn = 1;
    Allocate();  // then the outer call's
    EXPECT_THROW(a.Finish(), std::bad_alloc);
  }
  {
    // Nothing left to give: the next failure is the caller's.
    ClipperCall a(10);
    g_failStays = true;
    g_failIn = 1;
    EXPECT_THROW(for (int i = 0; i < 100000; ++i) Allocate(), std::bad_alloc);
    g_failStays = false;
    g_failIn = 0;
    EXPECT_THROW(a.Finish(), std::bad_alloc);
  }
  EXPECT_EQ(nullptr, std::get_new_handler());
  ClipperCall c(10);
  Allocate();
  EXPECT_NO_THROW(c.Finish());
}

// Unions on four threads, one allocation failing among them: each thread
// has the whole result or std::bad_alloc.
TEST(ClipperCall, UnionsOnThreadsWithOneFailure) {
  const std::vector<Region> rings = Rings();
  Region united;
  ASSERT_EQ(Status::kOk, geregion::UniteAll(Pointers(rings), united));
  for (long n : {1L, 50L, 400L, 2000L}) {
    std::atomic<int> failed{0}, wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        for (int k = 0; k < 5; ++k) {
          Region out;
          try {
            if (geregion::UniteAll(Pointers(rings), out) != Status::kOk || !Same(out, united)) ++wrong;
          } catch (const std::bad_alloc&) {
            ++failed;
          }
        }
      });
    g_failIn = n;
    go = true;
    for (std::thread& t : threads) t.join();
    g_failIn = 0;
    EXPECT_EQ(0, wrong.load()) << n;
    EXPECT_GE(failed.load(), 1) << n;
  }
}

}  // namespace
#endif
