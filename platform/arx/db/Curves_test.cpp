/*
 * Checks the geometry of curve entities against values worked out by hand: points along a curve,
 * nearest points, areas, intersections, exploding, mirroring, regions and text placement. The
 * entities are built on the stack or held by unique_ptr and are not added to a database, so no
 * open and close calls are needed. Square gives a shared outline, and a bulge on one of its
 * segments turns that side into an arc. What explode, createFromCurves and clone hand back belongs
 * to the test, which has to delete it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "DbTestSupport.h"

namespace {
const double kPi = 3.14159265358979323846;

// The caller owns the result. Vertices run counterclockwise from the origin, so segment 0 is the
// bottom, 1 the right side and 2 the top; segment 3, back to the origin, exists only when closed.
// In this direction a positive bulge swells outwards and a negative one cuts inwards.
AcDbPolyline* Square(double size, bool closed = true) {
  auto* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(size, 0));
  pl->addVertexAt(2, AcGePoint2d(size, size));
  pl->addVertexAt(3, AcGePoint2d(0, size));
  pl->setClosed(closed);
  return pl;
}
}  // namespace

TEST(Curves, ParametersDistancesAndPoints) {
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0));
  AcDbArc arc(AcGePoint3d(0, 0, 0), 2, 0, kPi / 2);
  std::unique_ptr<AcDbPolyline> pl(Square(10, false));
  pl->setBulgeAt(1, 1.0);  // half circle from (10,0) to (10,10), bulging to +x
  // The line is 5 long, so 2.5 is its middle; the arc of radius 2 reaches 45 degrees after pi/2;
  // the polyline needs 10 for its first side plus 5*pi/2, half of the half circle. The end
  // parameter is the length for the line, the end angle for the arc and the segment count for the
  // polyline.
  struct Case {
    const AcDbCurve* curve;
    double dist;
    AcGePoint3d expected;
    double endParam;
  } cases[] = {
      {&line, 2.5, AcGePoint3d(1.5, 2, 0), 5},
      {&arc, kPi / 2, AcGePoint3d(std::sqrt(2.0), std::sqrt(2.0), 0), kPi / 2},
      {pl.get(), 10 + 5 * kPi / 2, AcGePoint3d(15, 5, 0), 3},
  };
  for (const Case& c : cases) {
    AcGePoint3d p;
    ASSERT_EQ(Acad::eOk, c.curve->getPointAtDist(c.dist, p));
    EXPECT_TRUE(p.isEqualTo(c.expected, AcGeTol())) << p.x << "," << p.y;
    double end = 0, back = 0;
    c.curve->getEndParam(end);
    EXPECT_NEAR(c.endParam, end, 1e-12);
    // The way back starts from the hand-computed point, not from p, so an error in getPointAtDist
    // cannot cancel out here.
    ASSERT_EQ(Acad::eOk, c.curve->getDistAtPoint(c.expected, back));
    EXPECT_NEAR(c.dist, back, 1e-9);
    EXPECT_EQ(Acad::eInvalidInput, c.curve->getPointAtDist(1e6, p));
  }
  double param;
  // The point is 0.8 away from the line, so it has no parameter.
  EXPECT_EQ(Acad::eInvalidInput, line.getParamAtPoint(AcGePoint3d(1, 0, 0), param));
}

TEST(Curves, ClosestPointsAndAreas) {
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  AcGePoint3d p;
  // The foot of the perpendicular, (12,0,0), is past the end of the line: without extension the
  // end point is the answer, with it the foot itself.
  line.getClosestPointTo(AcGePoint3d(12, 3, 0), p);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(10, 0, 0)));
  line.getClosestPointTo(AcGePoint3d(12, 3, 0), p, true);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(12, 0, 0)));
  AcDbArc arc(AcGePoint3d(0, 0, 0), 5, 0, kPi / 2);
  // Seen from the centre this point is outside the arc's 0 to 90 degrees, so the answer has to be
  // an end of the arc.
  arc.getClosestPointTo(AcGePoint3d(-10, -1, 0), p);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(5, 0, 0)) || p.isEqualTo(AcGePoint3d(0, 5, 0)));
  arc.getClosestPointTo(AcGePoint3d(10, 10, 0), p);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(5 / std::sqrt(2.0), 5 / std::sqrt(2.0), 0), AcGeTol()));

  std::unique_ptr<AcDbPolyline> sq(Square(4));
  double a = 0;
  sq->getArea(a);
  EXPECT_NEAR(16, a, 1e-12);
  // The side is 4 long, so the half disc has radius 2 and area 2*pi.
  sq->setBulgeAt(0, -1);  // a half disc cut out of the bottom side
  sq->getArea(a);
  EXPECT_NEAR(16 - 2 * kPi, a, 1e-9);
  AcDbCircle c(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2);
  c.getArea(a);
  EXPECT_NEAR(4 * kPi, a, 1e-12);
}

TEST(Curves, IntersectionsInThePlan) {
  AcDbLine h(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  // Stops at y = -1, short of h, and lies at z = 2: it meets h only when extended, and only
  // because heights are ignored.
  AcDbLine v(AcGePoint3d(5, -5, 2), AcGePoint3d(5, -1, 2));
  AcDbLine parallel(AcGePoint3d(0, 1, 0), AcGePoint3d(10, 1, 0));
  AcDbLine touching(AcGePoint3d(10, 0, 0), AcGePoint3d(12, 5, 0));
  AcDbCircle circle(AcGePoint3d(5, 0, 0), AcGeVector3d::kZAxis, 3);
  // Both ends of this arc, (8,0) and (2,0), lie on h, and each counts as a point.
  AcDbArc upper(AcGePoint3d(5, 0, 0), 3, 0, kPi);
  AcDbCircle tangent(AcGePoint3d(5, 3, 0), AcGeVector3d::kZAxis, 3);
  std::unique_ptr<AcDbPolyline> sq(Square(10));
  struct Case {
    const char* name;
    const AcDbEntity* a;
    const AcDbEntity* b;
    AcDb::Intersect mode;
    int count;
  } cases[] = {
      {"short crossing line", &h, &v, AcDb::kOnBothOperands, 0},
      {"extended argument", &h, &v, AcDb::kExtendArg, 1},
      {"parallel", &h, &parallel, AcDb::kExtendBoth, 0},
      {"touching at an end", &h, &touching, AcDb::kOnBothOperands, 1},
      {"line through circle", &h, &circle, AcDb::kOnBothOperands, 2},
      {"line and upper arc", &h, &upper, AcDb::kOnBothOperands, 2},
      {"tangent circle", &h, &tangent, AcDb::kOnBothOperands, 1},
      {"circle and square", &circle, sq.get(), AcDb::kOnBothOperands, 2},
      {"line on the square's side", &parallel, sq.get(), AcDb::kOnBothOperands, 2},
  };
  for (const Case& c : cases) {
    AcGePoint3dArray pts;
    // Finding no point is still eOk; only the length of the array tells.
    ASSERT_EQ(Acad::eOk, c.a->intersectWith(c.b, c.mode, pts)) << c.name;
    EXPECT_EQ(c.count, pts.length()) << c.name;
  }
  AcGePoint3dArray pts;
  h.intersectWith(&v, AcDb::kExtendArg, pts);
  EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(5, 0, 0)));  // z from this entity
}

TEST(Curves, ExplodeAndTransform) {
  std::unique_ptr<AcDbPolyline> sq(Square(10));
  sq->setBulgeAt(1, 1.0);
  AcDbVoidPtrArray pieces;
  ASSERT_EQ(Acad::eOk, sq->explode(pieces));
  ASSERT_EQ(4, pieces.length());
  // Pieces come in segment order, so the bulged right side is at index 1.
  auto* arc = AcDbArc::cast(static_cast<AcRxObject*>(pieces[1]));
  ASSERT_NE(nullptr, arc);
  EXPECT_TRUE(arc->center().isEqualTo(AcGePoint3d(10, 5, 0)));
  EXPECT_NEAR(5, arc->radius(), 1e-12);
  AcGePoint3d s, e;
  arc->getStartPoint(s);
  arc->getEndPoint(e);
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(10, 0, 0), AcGeTol()));
  EXPECT_TRUE(e.isEqualTo(AcGePoint3d(10, 10, 0), AcGeTol()));
  for (int i = 0; i < pieces.length(); ++i) delete static_cast<AcDbEntity*>(pieces[i]);

  // A mirrored arc keeps its end points.
  AcDbArc a(AcGePoint3d(0, 0, 0), 1, 0, kPi / 2);
  AcGeMatrix3d m = AcGeMatrix3d::mirroring(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d::kYAxis));
  ASSERT_EQ(Acad::eOk, a.transformBy(m));
  a.getStartPoint(s);
  a.getEndPoint(e);
  // The mirroring sends (1,0) to (-1,0) and keeps (0,1), but it reverses the sweep, so either
  // point may be the start.
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(0, 1, 0), AcGeTol()) || e.isEqualTo(AcGePoint3d(0, 1, 0), AcGeTol()));
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(-1, 0, 0), AcGeTol()) || e.isEqualTo(AcGePoint3d(-1, 0, 0), AcGeTol()));
  AcDbExtents ext;
  a.getGeomExtents(ext);
  EXPECT_NEAR(-1, ext.minPoint().x, 1e-12);
  EXPECT_NEAR(1, ext.maxPoint().y, 1e-12);
  EXPECT_EQ(Acad::eNotApplicable, AcDbLine().explode(pieces));
}

TEST(Curves, RegionsFromCurves) {
  // Four lines forming a square; an open pair bounds nothing.
  AcDbLine l1(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)), l2(AcGePoint3d(4, 0, 0), AcGePoint3d(4, 4, 0)),
      l3(AcGePoint3d(4, 4, 0), AcGePoint3d(0, 4, 0)), l4(AcGePoint3d(0, 4, 0), AcGePoint3d(0, 0, 0));
  AcDbVoidPtrArray curves, regions;
  // The lines are locals: whatever receives this array must not delete them.
  curves.append(&l1);
  curves.append(&l2);
  EXPECT_EQ(Acad::eInvalidInput, AcDbRegion::createFromCurves(curves, regions));
  EXPECT_EQ(0, regions.length());
  curves.append(&l3);
  curves.append(&l4);
  ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
  ASSERT_EQ(1, regions.length());
  std::unique_ptr<AcDbRegion> r(static_cast<AcDbRegion*>(regions[0]));
  double area = 0;
  r->getArea(area);
  EXPECT_NEAR(16, area, 1e-9);
  AcDbText notACurve;
  curves.append(&notACurve);
  // Only empties the array; r still owns the region and is used below.
  regions.setLogicalLength(0);
  EXPECT_EQ(Acad::eInvalidInput, AcDbRegion::createFromCurves(curves, regions));
  // Explode gives back the four sides; a copy keeps the area.
  AcDbVoidPtrArray pieces;
  r->explode(pieces);
  EXPECT_EQ(4, pieces.length());
  for (int i = 0; i < pieces.length(); ++i) delete static_cast<AcDbEntity*>(pieces[i]);
  std::unique_ptr<AcDbRegion> copy(static_cast<AcDbRegion*>(r->clone()));
  // The two squares now share x from 2 to 4, an area of 2 * 4 = 8.
  copy->transformBy(AcGeMatrix3d::translation(AcGeVector3d(2, 0, 0)));
  EXPECT_EQ(Acad::eOk, r->booleanOper(AcDb::kBoolIntersect, copy.get()));
  r->getArea(area);
  EXPECT_NEAR(8, area, 1e-6);
  // The operation uses up its operand: copy is left without area but is still deleted by its
  // unique_ptr.
  EXPECT_TRUE(copy->isNull());
}

TEST(Curves, AlignedTextIsPlacedAroundItsAlignmentPoint) {
  AcDbText t(AcGePoint3d(0, 0, 0), "ABCD", AcDbObjectId::kNull, 2.0, 0);
  t.setHorizontalMode(AcDb::kTextCenter);
  t.setVerticalMode(AcDb::kTextVertMid);
  t.setAlignmentPoint(AcGePoint3d(10, 10, 0));
  AcDbExtents e;
  ASSERT_EQ(Acad::eOk, t.getGeomExtents(e));
  EXPECT_NEAR(10, (e.minPoint().x + e.maxPoint().x) / 2, 1e-9);
  EXPECT_NEAR(10, (e.minPoint().y + e.maxPoint().y) / 2, 1e-9);
  // Left-aligned text keeps its insertion point.
  AcDbText left(AcGePoint3d(1, 2, 0), "A", AcDbObjectId::kNull, 1.0, 0);
  left.getGeomExtents(e);
  EXPECT_TRUE(e.minPoint().isEqualTo(AcGePoint3d(1, 2, 0)));
}
