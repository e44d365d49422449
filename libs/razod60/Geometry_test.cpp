/*
 * Checks the plane geometry helpers against small hand-computed figures, most of them built on a
 * 10 by 10 square. Points go into arrays through one small builder, and the shared square is
 * copied wherever a test reverses or extends it, so the tests can run in any order. The boundary
 * cases carry the most weight: they fix the tolerance, say whether an edge counts as inside, and
 * show whether a line ends at its given points or runs on. Several cases vary z to show that it
 * does not affect a plane result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "razod60.h"

namespace {
AcGePoint3dArray Ring(std::initializer_list<AcGePoint3d> pts) {
  AcGePoint3dArray a;
  for (const AcGePoint3d& p : pts) a.append(p);
  return a;
}
// Listed counter-clockwise and without repeating the first corner; the orientation test relies on
// that direction.
const AcGePoint3dArray kSquare = Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
}  // namespace

TEST(Geometry, PolarMidDistance) {
  AcGePoint3d p;
  // A quarter turn and a distance of 2 lead from (1,1) to (1,3). The cosine of M_PI / 2 is not
  // exactly zero, hence the tolerance on x.
  Polar(AcGePoint3d(1, 1, 5), M_PI / 2, 2, p);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 3, 1e-12);
  EXPECT_EQ(p.z, 5);  // height kept
  // A 3-4-5 triangle: the height difference of 100 must not enter the distance, while the midpoint
  // below does average z.
  EXPECT_DOUBLE_EQ(GetDist2d(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 100)), 5);
  AcGePoint3d m = GetMidPt(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 4, 6));
  EXPECT_TRUE(m.isEqualTo(AcGePoint3d(1, 2, 3)));
}

TEST(Geometry, PtInAreaFlagDecidesTheBoundary) {
  struct Case { AcGePoint3d p; bool withFlag, withoutFlag; } cases[] = {
      {{5, 5, 0}, true, true},            // inside
      {{15, 5, 0}, false, false},         // outside
      {{10, 5, 0}, true, false},          // on a side
      {{0, 0, 0}, true, false},           // on a vertex
      {{10 + 5e-7, 5, 0}, true, false},   // within 1e-6 of the ring
      {{10 + 2e-6, 5, 0}, false, false},  // beyond the band
      {{5, 5, 99}, true, true},           // z ignored
  };
  // The flag matters just for points on the ring or within its band; clear inside and outside
  // points answer the same either way.
  for (const Case& c : cases) {
    EXPECT_EQ(kdPtInArea(c.p, kSquare, true), c.withFlag) << c.p.x << "," << c.p.y;
    EXPECT_EQ(kdPtInArea(c.p, kSquare, false), c.withoutFlag) << c.p.x << "," << c.p.y;
  }
  // A ring that repeats its first point; a concave ring; a degenerate ring.
  AcGePoint3dArray closed = kSquare;
  // The repeated corner adds a side of zero length, which must not upset the inside test.
  closed.append(kSquare[0]);
  EXPECT_TRUE(kdPtInArea(AcGePoint3d(5, 5, 0), closed, false));
  AcGePoint3dArray ell = Ring({{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}});
  // (7,7) lies within the bounding box but in the notch of the L, so a box test alone would fail
  // here.
  EXPECT_FALSE(kdPtInArea(AcGePoint3d(7, 7, 0), ell, true));
  EXPECT_TRUE(kdPtInArea(AcGePoint3d(2, 7, 0), ell, false));
  // Two points enclose nothing, so even a point on a vertex with the flag set is refused.
  EXPECT_FALSE(kdPtInArea(AcGePoint3d(0, 0, 0), Ring({{0, 0, 0}, {1, 1, 0}}), true));
}

TEST(Geometry, IntersectionLinesAndSegments) {
  AcGePoint3d out;
  // Crossing segments.
  ASSERT_TRUE(GetIpt({0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, out, false));
  EXPECT_TRUE(out.isEqualTo(AcGePoint3d(5, 5, 0)));
  // Segments that do not reach each other: lines meet, segments do not.
  EXPECT_FALSE(GetIpt({0, 0, 0}, {1, 1, 0}, {0, 10, 0}, {10, 0, 0}, out, false));
  // Without the last argument the inputs are endless lines: y = x meets x + y = 10 at (5,5),
  // beyond the end of the first segment.
  ASSERT_TRUE(GetIpt({0, 0, 0}, {1, 1, 0}, {0, 10, 0}, {10, 0, 0}, out));
  EXPECT_TRUE(out.isEqualTo(AcGePoint3d(5, 5, 0)));
  // Touching at an end counts for segments.
  EXPECT_TRUE(GetIpt({0, 0, 0}, {5, 5, 0}, {5, 5, 0}, {10, 0, 0}, out, false));
  // Parallel and degenerate.
  EXPECT_FALSE(GetIpt({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, out));
  EXPECT_FALSE(GetIpt({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, out));
  // The second direction is (-8,0), so opposite directions count as parallel.
  EXPECT_TRUE(IsParallel2Line({0, 0, 0}, {1, 0, 0}, {5, 5, 0}, {-3, 5, 0}));
  EXPECT_FALSE(IsParallel2Line({0, 0, 0}, {1, 0, 0}, {5, 5, 0}, {6, 5.001, 0}));
}

TEST(Geometry, ProjectionDistanceOnLine) {
  AcGePoint3d a(0, 0, 0), b(10, 0, 0);
  EXPECT_TRUE(GetPrjPt(AcGePoint3d(3, 7, 0), a, b).isEqualTo(AcGePoint3d(3, 0, 0)));
  // The foot is not clamped to the segment: x = -4 lies before a.
  EXPECT_TRUE(GetPrjPt(AcGePoint3d(-4, 2, 0), a, b).isEqualTo(AcGePoint3d(-4, 0, 0)));
  EXPECT_DOUBLE_EQ(GetDisFromPtToLine(AcGePoint3d(20, -3, 0), a, b), 3);
  EXPECT_TRUE(IsPtOnLine(AcGePoint3d(5, 0, 0), a, b));
  EXPECT_FALSE(IsPtOnLine(AcGePoint3d(15, 0, 0), a, b));
  // The last argument set to false extends the segment to the whole line, which turns the refusal
  // above into a hit.
  EXPECT_TRUE(IsPtOnLine(AcGePoint3d(15, 0, 0), a, b, false));
  EXPECT_FALSE(IsPtOnLine(AcGePoint3d(5, 0.01, 0), a, b));
}

TEST(Geometry, OrientationAndSelfCrossing) {
  EXPECT_FALSE(PolyIsClockWise(kSquare));
  AcGePoint3dArray cw = kSquare;
  cw.reverse();
  EXPECT_TRUE(PolyIsClockWise(cw));

  AcGePoint3dArray open = Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  EXPECT_FALSE(Ptbjc(open));
  AcGePoint3dArray closed = open;
  closed.append(open[0]);
  EXPECT_FALSE(Ptbjc(closed));  // last and first sides share the start
  // Sides (10,0)-(0,10) and (10,10)-(0,0) cross at (5,5).
  AcGePoint3dArray bow = Ring({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {0, 0, 0}});
  EXPECT_TRUE(Ptbjc(bow));
  // The side from (10,10) to (5,-5) cuts the first side near x = 6.67, without the ring being
  // closed.
  AcGePoint3dArray back = Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, -5, 0}});
  EXPECT_TRUE(Ptbjc(back));
}

TEST(Geometry, SortsAndPointLists) {
  AcGePoint3dArray pts = Ring({{3, 1, 0}, {1, 2, 0}, {1, 1, 0}, {2, 0, 0}});
  // Equal x values are ordered by y, so (1,1) comes before (1,2).
  KdUtils::PtbSortX(pts);
  EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(1, 1, 0)));
  EXPECT_TRUE(pts[1].isEqualTo(AcGePoint3d(1, 2, 0)));
  EXPECT_TRUE(pts[3].isEqualTo(AcGePoint3d(3, 1, 0)));
  KdUtils::PtbSortY(pts);
  EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(2, 0, 0)));
  EXPECT_TRUE(pts[3].isEqualTo(AcGePoint3d(1, 2, 0)));

  AcGePoint3dArray dup = Ring({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  // The result is the number of points removed, and the repeats need not be neighbours.
  EXPECT_EQ(EraseSamePt(dup), 2);
  EXPECT_EQ(dup.length(), 3);
  // The corners may be any two opposite ones, here lower right and upper left.
  EXPECT_TRUE(IsPtInRect(AcGePoint3d(1, 1, 9), AcGePoint3d(2, 0, 0), AcGePoint3d(0, 2, 0)));
  EXPECT_TRUE(IsPtInRect(AcGePoint3d(2, 1, 0), AcGePoint3d(2, 0, 0), AcGePoint3d(0, 2, 0)));
  EXPECT_FALSE(IsPtInRect(AcGePoint3d(2.1, 1, 0), AcGePoint3d(2, 0, 0), AcGePoint3d(0, 2, 0)));

  resbuf* rb = Pt3dArr2RbList(pts);
  AcGePoint3dArray back;
  ASSERT_TRUE(Resbuf2PtArray(rb, back));
  // Released before the comparison, so the array must hold its own copies of the points.
  acutRelRb(rb);
  EXPECT_EQ(back, pts);
  EXPECT_FALSE(Resbuf2PtArray(nullptr, back));
}

TEST(Geometry, StopWatchIsMonotonic) {
  TIME_0();
  double a = TIME_1(false);
  // Both readings count from the same TIME_0, so the first one must not restart the clock.
  double b = TIME_1(true);
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a);
}
