/*
 * Exercises the geometry library with small figures whose answers can be worked out by hand:
 * tolerances, vectors, matrices, planes, linear entities, arcs and the array container. Each test
 * builds its own values and passes an explicit tolerance where rounding or a deliberate gap
 * matters. Results often come back through reference arguments that later calls in the same test
 * overwrite, so the checks must stay right after the call they belong to. The array tests likewise
 * depend on their order, since each step edits the array left by the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geall.h"

namespace {

const double kPi = 3.14159265358979323846;

// Sets only the point tolerance, a distance; the vector tolerance keeps the value a default
// AcGeTol has.
AcGeTol pointTol(double p) {
  AcGeTol t;
  t.setEqualPoint(p);
  return t;
}

TEST(GeTolerance, GlobalDefaults) {
  EXPECT_DOUBLE_EQ(AcGeContext::gTol.equalPoint(), 1e-10);
  EXPECT_DOUBLE_EQ(AcGeContext::gTol.equalVector(), 1e-12);
  // The offset of 5e-11 is half the 1e-10 limit, while the 5e-10 on the next line is five times
  // it, so the pair brackets the default.
  EXPECT_TRUE(AcGePoint3d(1, 2, 3) == AcGePoint3d(1, 2, 3 + 5e-11));
  EXPECT_FALSE(AcGePoint3d(1, 2, 3) == AcGePoint3d(1, 2, 3 + 5e-10));
  EXPECT_TRUE(AcGePoint3d(0, 0, 0).isEqualTo(AcGePoint3d(0.01, 0, 0), pointTol(0.02)));
}

TEST(GeVector, ParallelPerpendicularAndAngles) {
  AcGeVector3d x(2, 0, 0);
  EXPECT_TRUE(x.isParallelTo(AcGeVector3d(-5, 0, 0)));
  EXPECT_FALSE(x.isCodirectionalTo(AcGeVector3d(-5, 0, 0)));
  // The tilt is about 1e-9 radians, a thousand times the vector tolerance of 1e-12, so even this
  // tiny angle counts as not parallel.
  EXPECT_FALSE(x.isParallelTo(AcGeVector3d(1, 1e-9, 0)));
  EXPECT_FALSE(x.isParallelTo(AcGeVector3d(0, 0, 0)));  // zero length: neither
  EXPECT_TRUE(x.isPerpendicularTo(AcGeVector3d(0, 3, 3)));
  EXPECT_NEAR(x.angleTo(AcGeVector3d(0, -1, 0)), kPi / 2, 1e-15);
  // Without a reference axis the angle is the unsigned one, here a quarter turn. Given +z it is
  // measured counter-clockwise about that axis, so going from +x to -y takes three quarters of a
  // turn.
  EXPECT_NEAR(x.angleTo(AcGeVector3d(0, -1, 0), AcGeVector3d::kZAxis), 3 * kPi / 2, 1e-15);
  EXPECT_NEAR(AcGeVector2d(0, -1).angle(), 3 * kPi / 2, 1e-15);
  EXPECT_NEAR(AcGeVector2d(1, 0).angleTo(AcGeVector2d(-1, 1e-300)), kPi, 1e-15);
}

TEST(GeMatrix, RoundTripsAndComposition) {
  // The axis (1, 2, 3) is not of unit length. The isUniScaledOrtho check on r below would fail if
  // the length leaked into the rotation as a stretch.
  AcGeMatrix3d r = AcGeMatrix3d::rotation(0.7, AcGeVector3d(1, 2, 3), AcGePoint3d(5, -1, 2));
  AcGeMatrix3d t = AcGeMatrix3d::translation(AcGeVector3d(10, 20, 30));
  AcGeMatrix3d s = AcGeMatrix3d::scaling(2.5, AcGePoint3d(1, 1, 1));
  AcGeMatrix3d m = t * r * s;  // s first
  AcGePoint3d p(3, 4, 5);
  AcGePoint3d q = p;
  // Each transformBy applies its matrix after the earlier ones, so the chain s, r, t has to match
  // the product t * r * s, where the rightmost factor acts first.
  q.transformBy(s).transformBy(r).transformBy(t);
  EXPECT_TRUE((m * p).isEqualTo(q, pointTol(1e-9)));
  AcGeTol loose;
  loose.setEqualVector(1e-12);
  EXPECT_TRUE((m.inverse() * m).isEqualTo(AcGeMatrix3d::kIdentity, loose));
  EXPECT_TRUE((m.inverse() * (m * p)).isEqualTo(p, pointTol(1e-9)));
  EXPECT_TRUE(r.isUniScaledOrtho());
  // The three axes are perpendicular but have lengths 2, 1 and 1, so the scale is not uniform and
  // the test must say no.
  EXPECT_FALSE(AcGeMatrix3d().setCoordSystem(AcGePoint3d::kOrigin, AcGeVector3d(2, 0, 0),
                                             AcGeVector3d(0, 1, 0), AcGeVector3d(0, 0, 1))
                   .isUniScaledOrtho());
  // A rotation keeps its centre and turns x towards y about +z.
  AcGePoint3d c(1, 1, 0);
  EXPECT_TRUE((AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis, c) * c).isEqualTo(c));
  EXPECT_TRUE((AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis) * AcGePoint3d(1, 0, 0))
                  .isEqualTo(AcGePoint3d(0, 1, 0), pointTol(1e-15)));
  AcGeMatrix3d singular;
  // Clearing this diagonal entry of an identity matrix flattens z to 0, which makes the
  // determinant 0. No inverse exists, and the agreed result of inverse() is then the identity.
  singular.entry[2][2] = 0;
  EXPECT_TRUE(singular.isSingular());
  EXPECT_TRUE(singular.inverse().isEqualTo(AcGeMatrix3d::kIdentity));
}

TEST(GeMatrix, CoordinateSystemsAndMirroring) {
  AcGePoint3d o(1, 2, 3);
  // This frame is the world frame turned a quarter about z, so a point one unit along the world x
  // axis must land at o + x = (1, 3, 3).
  AcGeVector3d x(0, 1, 0), y(-1, 0, 0), z(0, 0, 1);
  AcGeMatrix3d a = AcGeMatrix3d::alignCoordSys(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis,
                                               AcGeVector3d::kZAxis, o, x, y, z);
  EXPECT_TRUE((a * AcGePoint3d(1, 0, 0)).isEqualTo(o + x));
  EXPECT_TRUE((a * AcGePoint3d(0, 1, 0)).isEqualTo(o + y));
  AcGePoint3d go;
  AcGeVector3d gx, gy, gz;
  a.getCoordSystem(go, gx, gy, gz);
  EXPECT_TRUE(go == o && gx == x && gy == y && gz == z);

  // Object coordinate system of a normal: arbitrary-axis rule.
  AcGeMatrix3d w2p = AcGeMatrix3d::worldToPlane(AcGeVector3d::kZAxis);
  EXPECT_TRUE(w2p.isEqualTo(AcGeMatrix3d::kIdentity));
  AcGeVector3d n = AcGeVector3d(0, 1, 1).normal();
  AcGeMatrix3d p2w = AcGeMatrix3d::planeToWorld(n);
  EXPECT_TRUE((AcGeMatrix3d::worldToPlane(n) * p2w).isEqualTo(AcGeMatrix3d::kIdentity, pointTol(1e-15)));
  // The normal leans well away from z, so the rule crosses world z with it: (0, 0, 1) x (0, 0.707,
  // 0.707) = (-0.707, 0, 0), which has unit length as (-1, 0, 0).
  EXPECT_TRUE((p2w * AcGeVector3d::kXAxis).isEqualTo(AcGeVector3d(-1, 0, 0)));  // Wz x N
  // A normal along z would make the cross product with world z vanish, so world y is used instead:
  // (0, 1, 0) x (0, 0, -1) = (-1, 0, 0).
  EXPECT_TRUE(acgeArbitraryXAxis(AcGeVector3d(0, 0, -1)).isEqualTo(AcGeVector3d(-1, 0, 0)));

  AcGePlane pl(AcGePoint3d(0, 0, 2), AcGeVector3d::kZAxis);
  // The point is 3 above the plane z = 2 and must end 3 below it, at z = -1.
  EXPECT_TRUE((AcGeMatrix3d::mirroring(pl) * AcGePoint3d(1, 1, 5)).isEqualTo(AcGePoint3d(1, 1, -1)));
  // A reflection swaps left- and right-handed frames, which shows as a negative determinant.
  EXPECT_LT(AcGeMatrix3d::mirroring(pl).det(), 0);
  AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(AcGePlane(o, x, y));
  EXPECT_TRUE((toPlane * (o + x * 3 + z)).isEqualTo(AcGePoint3d(3, 0, 1)));
}

TEST(GePoint, ProjectionsOntoPlanes) {
  // The normal has length 2 on purpose: the signed distance checked below must be 6, not 12.
  AcGePlane pl(AcGePoint3d(0, 0, 1), AcGeVector3d(0, 0, 2));
  AcGePoint3d p(3, 4, 7);
  EXPECT_TRUE(p.orthoProject(pl).isEqualTo(AcGePoint3d(3, 4, 1)));
  // The point is 6 above the plane, so it slides back 6 steps of (1, 0, 1), taking x from 3 to -3.
  EXPECT_TRUE(p.project(pl, AcGeVector3d(1, 0, 1)).isEqualTo(AcGePoint3d(-3, 4, 1)));
  EXPECT_TRUE(p.project(pl, AcGeVector3d(1, 0, 0)).isEqualTo(p));  // parallel direction
  EXPECT_NEAR(pl.signedDistanceTo(p), 6, 1e-15);
  // The second axis has length 1.414 and is kept as given. From the origin the point is (2, 3, 3)
  // = 2 * (1, 0, 0) + 3 * (0, 1, 1), hence (2, 3); a normalized axis would give 4.24 as the second
  // coordinate.
  AcGePlane tilted(AcGePoint3d(1, 1, 1), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 1));
  AcGePoint2d uv = AcGePoint3d(3, 4, 4).convert2d(tilted);
  EXPECT_TRUE(uv.isEqualTo(AcGePoint2d(2, 3), pointTol(1e-12)));
  EXPECT_TRUE(AcGePoint3d(tilted, uv).isEqualTo(AcGePoint3d(3, 4, 4), pointTol(1e-12)));
}

// One row of the table below. The field at is compared only when crosses is true, so rows without
// a crossing leave it empty.
struct SegCase {
  const char* name;
  AcGePoint3d a1, a2, b1, b2;
  double tol;
  bool crosses;
  AcGePoint3d at;
};

TEST(GeLinear, SegmentIntersectionsWithTolerance) {
  // The two T rows straddle the 0.02 tolerance with gaps of 0.01 and 0.03. The expected point
  // (1.01, 0, 0) lies past the end of the first segment, because the crossing is not pulled back
  // to that end.
  const SegCase cases[] = {
      {"crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 1e-10, true, {1, 1, 0}},
      {"touching at an end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 5, 0}, 1e-10, true, {1, 0, 0}},
      {"T within tolerance", {0, 0, 0}, {1, 0, 0}, {1.01, -1, 0}, {1.01, 1, 0}, 0.02, true, {1.01, 0, 0}},
      {"T beyond tolerance", {0, 0, 0}, {1, 0, 0}, {1.03, -1, 0}, {1.03, 1, 0}, 0.02, false, {}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1e-10, false, {}},
      {"collinear overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, 1e-10, false, {}},
      {"collinear end to end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1e-10, false, {}},
      {"skew in space", {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 1e-10, false, {}},
      {"lines cross outside the segments", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, 1e-10, false, {}},
  };
  for (const SegCase& c : cases) {
    AcGeLineSeg3d a(c.a1, c.a2), b(c.b1, c.b2);
    AcGeTol tol = pointTol(c.tol);
    AcGePoint3d p;
    EXPECT_EQ(a.intersectWith(b, p, tol), c.crosses) << c.name;
    // Both orders must agree on whether there is a crossing. This call overwrites p, so the point
    // compared below is the one from the swapped order.
    EXPECT_EQ(b.intersectWith(a, p, tol), c.crosses) << c.name;
    if (c.crosses) {
      EXPECT_TRUE(p.isEqualTo(c.at, pointTol(1e-9))) << c.name;
    }
    // The same in 2D.
    AcGeLineSeg2d a2(c.a1.convert2d(), c.a2.convert2d()), b2(c.b1.convert2d(), c.b2.convert2d());
    AcGePoint2d p2;
    // The skew row has its second segment at z = 1. Dropping z would make that pair cross at (1,
    // 0), so it is left out of the 2D check.
    if (c.a1.z == 0 && c.b1.z == 0) {
      EXPECT_EQ(a2.intersectWith(b2, p2, tol), c.crosses) << c.name;
    }
  }
  // An unbounded line meets the segment's carrier far away.
  AcGePoint3d p;
  EXPECT_TRUE(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0))
                  .intersectWith(AcGeLineSeg3d(AcGePoint3d(50, -1, 0), AcGePoint3d(50, 1, 0)), p));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(50, 0, 0)));
}

TEST(GeLinear, OverlapAndIsOn) {
  AcGeLineSeg3d a(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0));
  AcGeLinearEnt3d* ov = nullptr;
  // The second segment runs backwards from 5 to 1. The shared stretch follows the direction of a,
  // so it starts at 1 and ends at 4.
  ASSERT_TRUE(a.overlap(AcGeLineSeg3d(AcGePoint3d(5, 0, 0), AcGePoint3d(1, 0, 0)), ov));
  // The overlap is a new object owned by the caller. Holding it here keeps it alive for the checks
  // below, even after later calls reset ov to null.
  std::unique_ptr<AcGeLinearEnt3d> hold(ov);
  auto* seg = static_cast<AcGeLineSeg3d*>(ov);
  EXPECT_EQ(ov->kind(), AcGeLinearEnt3d::kSegment);
  EXPECT_TRUE(seg->startPoint().isEqualTo(AcGePoint3d(1, 0, 0)));
  EXPECT_TRUE(seg->endPoint().isEqualTo(AcGePoint3d(4, 0, 0)));
  EXPECT_FALSE(a.overlap(AcGeLineSeg3d(AcGePoint3d(4, 0, 0), AcGePoint3d(6, 0, 0)), ov));  // one point
  EXPECT_EQ(ov, nullptr);
  EXPECT_FALSE(a.overlap(AcGeLineSeg3d(AcGePoint3d(0, 1, 0), AcGePoint3d(4, 1, 0)), ov));  // parallel
  // Nearly collinear within a coarse point tolerance.
  AcGeTol t5 = pointTol(1e-5);
  // The second segment tilts by about 2.5e-6 radians, yet all four ends stay within 5.5e-6 of the
  // other segment's line, inside the 1e-5 allowed.
  EXPECT_TRUE(a.overlap(AcGeLineSeg3d(AcGePoint3d(1, 2e-6, 0), AcGePoint3d(3, -3e-6, 0)), ov, t5));
  delete ov;

  EXPECT_TRUE(a.isOn(AcGePoint3d(2, 0.0005, 0), pointTol(0.001)));
  EXPECT_FALSE(a.isOn(AcGePoint3d(4.01, 0, 0), pointTol(0.001)));  // beyond the end
  EXPECT_TRUE(AcGeLine3d(a.startPoint(), a.endPoint()).isOn(AcGePoint3d(40, 0, 0)));
  EXPECT_TRUE(a.closestPointTo(AcGePoint3d(-3, 2, 0)).isEqualTo(a.startPoint()));
  EXPECT_NEAR(a.paramOf(AcGePoint3d(3, 7, 0)), 0.75, 1e-15);
  AcGePoint3d onOther;
  // The unbounded lines come closest at (2, 0, 1), which is before the start of the second
  // segment, so its start (2, 1, 1) is the nearest point there.
  AcGePoint3d mine = a.closestPointTo(AcGeLineSeg3d(AcGePoint3d(2, 1, 1), AcGePoint3d(2, 3, 1)), onOther);
  EXPECT_TRUE(mine.isEqualTo(AcGePoint3d(2, 0, 0), pointTol(1e-12)));
  EXPECT_TRUE(onOther.isEqualTo(AcGePoint3d(2, 1, 1), pointTol(1e-12)));
}

TEST(GeArc, ConstructionClosestPointAndCrossings) {
  // A bulge is the tangent of a quarter of the included angle, so 1 means 180 degrees, with the
  // centre midway between the ends.
  AcGeCircArc2d half(AcGePoint2d(1, 0), AcGePoint2d(-1, 0), 1.0);  // bulge 1: ccw half circle
  EXPECT_TRUE(half.center().isEqualTo(AcGePoint2d(0, 0), pointTol(1e-12)));
  EXPECT_NEAR(half.radius(), 1, 1e-12);
  EXPECT_FALSE(half.isClockWise());
  // Bulge 1 from (1,0) to (-1,0) runs counter-clockwise, through (0,1).
  EXPECT_TRUE(half.isOn(AcGePoint2d(0, 1), pointTol(1e-12)));
  // This point is on the full circle but outside the sweep.
  EXPECT_FALSE(half.isOn(AcGePoint2d(0, -1), pointTol(1e-6)));
  AcGeCircArc2d three(AcGePoint2d(0, 1), AcGePoint2d(1, 0), AcGePoint2d(0, -1));  // clockwise
  EXPECT_TRUE(three.isClockWise());
  EXPECT_TRUE(three.startPoint().isEqualTo(AcGePoint2d(0, 1), pointTol(1e-12)));
  EXPECT_TRUE(three.endPoint().isEqualTo(AcGePoint2d(0, -1), pointTol(1e-12)));
  // Closest point: inside the sweep radially, outside it the nearer end.
  EXPECT_TRUE(three.closestPointTo(AcGePoint2d(3, 0)).isEqualTo(AcGePoint2d(1, 0), pointTol(1e-12)));
  // Here the radial projection misses the sweep, and (0, 1) is nearer than (0, -1): 9.25 against
  // 11.25 in squared distance.
  EXPECT_TRUE(three.closestPointTo(AcGePoint2d(-3, 0.5)).isEqualTo(AcGePoint2d(0, 1), pointTol(1e-12)));

  AcGeCircArc2d circle(AcGePoint2d(0, 0), 2.0);
  int n = 0;
  AcGePoint2d p1, p2;
  // The hits are expected in order along the segment, so p1 is the one at x = -2.
  EXPECT_TRUE(circle.intersectWith(AcGeLineSeg2d(AcGePoint2d(-5, 0), AcGePoint2d(5, 0)), n, p1, p2));
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(p1.isEqualTo(AcGePoint2d(-2, 0)) && p2.isEqualTo(AcGePoint2d(2, 0)));
  EXPECT_TRUE(circle.intersectWith(AcGeLineSeg2d(AcGePoint2d(0, 0), AcGePoint2d(5, 0)), n, p1, p2));
  EXPECT_EQ(n, 1);  // the segment ends inside
  // This line misses the circle by 1e-11, within the 1e-10 limit, and counts as one touch. The
  // later line at 2.001 is a real miss and must also reset n to 0.
  EXPECT_TRUE(circle.intersectWith(AcGeLine2d(AcGePoint2d(-5, 2 + 1e-11), AcGeVector2d(1, 0)), n, p1, p2));
  EXPECT_EQ(n, 1);  // tangent within tolerance
  EXPECT_TRUE(p1.isEqualTo(AcGePoint2d(0, 2), pointTol(1e-10)));
  EXPECT_FALSE(circle.intersectWith(AcGeLine2d(AcGePoint2d(-5, 2.001), AcGeVector2d(1, 0)), n, p1, p2));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(half.intersectWith(AcGeLineSeg2d(AcGePoint2d(0, -5), AcGePoint2d(0, 5)), n, p1, p2));
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(p1.isEqualTo(AcGePoint2d(0, 1), pointTol(1e-12)));
  AcGeCircArc2d other(AcGePoint2d(2, 0), 2.0);
  EXPECT_TRUE(circle.intersectWith(other, n, p1, p2));
  EXPECT_EQ(n, 2);
  // Coincident circles share endless points, so no finite answer exists and the call reports none.
  EXPECT_FALSE(circle.intersectWith(AcGeCircArc2d(AcGePoint2d(0, 0), 2.0), n, p1, p2));  // same circle
  EXPECT_TRUE(circle.intersectWith(AcGeCircArc2d(AcGePoint2d(3, 0), 1.0), n, p1, p2));
  EXPECT_EQ(n, 1);  // touching
}

TEST(GeArc, ThreeDimensionalArc) {
  AcGeCircArc3d arc(AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(-1, 0, 0));
  EXPECT_TRUE(arc.center().isEqualTo(AcGePoint3d(0, 0, 0), pointTol(1e-12)));
  EXPECT_TRUE(arc.normal().isEqualTo(AcGeVector3d::kZAxis));
  EXPECT_NEAR(arc.length(), kPi, 1e-12);
  // The height of 3 off the arc's plane drops out first, leaving (0, 5, 0), which projects
  // radially to (0, 1, 0).
  EXPECT_TRUE(arc.closestPointTo(AcGePoint3d(0, 5, 3)).isEqualTo(AcGePoint3d(0, 1, 0), pointTol(1e-12)));
  EXPECT_TRUE(arc.closestPointTo(AcGePoint3d(0.5, -3, 0)).isEqualTo(AcGePoint3d(1, 0, 0), pointTol(1e-12)));
  int n = 0;
  AcGePoint3d p1, p2;
  EXPECT_TRUE(arc.intersectWith(AcGeLineSeg3d(AcGePoint3d(-2, 0.5, 0), AcGePoint3d(2, 0.5, 0)), n, p1, p2));
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(arc.intersectWith(AcGeLine3d(AcGePoint3d(0, 1, -4), AcGeVector3d(0, 0, 1)), n, p1, p2));
  EXPECT_EQ(n, 1);  // piercing the plane on the arc
  EXPECT_TRUE(arc.transformBy(AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kXAxis)));
  // A quarter turn about +x carries +z to -y, while the arc's ends lie on the axis and stay put.
  EXPECT_TRUE(arc.normal().isEqualTo(AcGeVector3d(0, -1, 0), pointTol(1e-12)));
  EXPECT_TRUE(arc.endPoint().isEqualTo(AcGePoint3d(-1, 0, 0), pointTol(1e-12)));
}

TEST(AcArrayTest, HostInterface) {
  AcGePoint3dArray a;
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(a.append(AcGePoint3d(1, 0, 0)), 0);
  EXPECT_EQ(a.append(AcGePoint3d(2, 0, 0)), 1);
  a.insertAt(0, AcGePoint3d(0, 0, 0));
  // Three points become six, in the order 0, 1, 2, 0, 1, 2 by x. The searches below rely on this,
  // finding x = 2 first at index 2 and then, starting from 3, at index 5.
  a.append(a);  // self-append
  EXPECT_EQ(a.length(), 6);
  EXPECT_EQ(a.find(AcGePoint3d(2, 0, 0)), 2);
  int at = -1;
  EXPECT_TRUE(a.find(AcGePoint3d(2, 0, 0), at, 3));
  EXPECT_EQ(at, 5);
  // Removing the front leaves 1, 2, 0, 1, 2 and reversing gives 2, 1, 0, 2, 1.
  a.removeAt(0).reverse();
  EXPECT_TRUE(a[0] == AcGePoint3d(2, 0, 0) && a.last() == AcGePoint3d(1, 0, 0));
  EXPECT_TRUE(a.contains(AcGePoint3d(0, 0, 0)));
  int cap = a.physicalLength();
  a.setLogicalLength(0);
  EXPECT_EQ(a.logicalLength(), 0);
  EXPECT_EQ(a.physicalLength(), cap);  // storage kept
  a.setLogicalLength(3);
  EXPECT_TRUE(a[2] == AcGePoint3d::kOrigin);
  AcArray<AcGePoint3dArray> rings;
  rings.append(a);
  EXPECT_EQ(rings[0].length(), 3);
}

// Closing a ring appends its own first element while the array grows.
TEST(AcArrayTest, AppendingAnOwnElementCopiesItFirst) {
  // Varying n tries the self-append at many fill levels, with and without a reallocation.
  for (int n = 1; n < 40; ++n) {
    AcArray<AcGePoint3dArray> rings;
    AcGePoint3dArray ring;
    for (int i = 0; i < n; ++i) ring.append(AcGePoint3d(i, 2 * i, 0));
    rings.append(ring);
    while (rings.length() < 70) rings.append(rings.first());  // reallocates now and then
    // A copy taken from an element already moved or freed would show up here as a wrong length.
    for (int k = 0; k < rings.length(); ++k) ASSERT_EQ(rings[k].length(), n) << k;
    ring.append(ring.first());
    ASSERT_TRUE(ring.last() == AcGePoint3d::kOrigin);
  }
}

}  // namespace
