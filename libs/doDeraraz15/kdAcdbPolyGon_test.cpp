/*
 * Checks areas, contour counts, heights, drawn outlines and the coordinate range through the
 * public calls of the polygon. Rect and Poly build the operands, so a Boolean case is a pair of
 * rectangles and an operation number. The tests that draw create a HostFixture before anything
 * else, and they close the polylines they open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "acedhost.h"
#include "doDeraraz15.h"

namespace {

// Corners run counter-clockwise from (x0, y0) for x0 < x1 and y0 < y1, without repeating the
// first.
AcGePoint3dArray Rect(double x0, double y0, double x1, double y1, double z = 0) {
  AcGePoint3dArray a;
  a.append(AcGePoint3d(x0, y0, z));
  a.append(AcGePoint3d(x1, y0, z));
  a.append(AcGePoint3d(x1, y1, z));
  a.append(AcGePoint3d(x0, y1, z));
  return a;
}

// The answer of SetPoints is dropped: refused points would give an empty polygon here.
kdAcdbPolyGon Poly(const AcGePoint3dArray& pts) {
  kdAcdbPolyGon p;
  p.SetPoints(pts);
  return p;
}

}  // namespace

// The two 10 by 10 squares overlap in 5 by 5, so their union is 100 + 100 - 25 = 175 and the
// corner cut 100 - 25 = 75. A hole counts as a contour of its own, hence 2 for the holed square,
// while squares sharing the edge x = 1 merge into 1.
TEST(PolyGon, UnionAndDifferenceAreas) {
  struct Case {
    const char* name;
    AcGePoint3dArray a, b;
    int op;
    double area;
    int contours;
  } cases[] = {
      {"overlapping union", Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), 3, 175, 1},
      {"disjoint union", Rect(0, 0, 1, 1), Rect(5, 5, 6, 6), 3, 2, 2},
      {"touching union", Rect(0, 0, 1, 1), Rect(1, 0, 2, 1), 3, 2, 1},
      {"corner cut", Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), 0, 75, 1},
      {"hole", Rect(0, 0, 10, 10), Rect(4, 4, 6, 6), 0, 96, 2},
      {"all removed", Rect(0, 0, 1, 1), Rect(-1, -1, 2, 2), 0, 0, 0},
      {"nothing removed", Rect(0, 0, 1, 1), Rect(5, 5, 6, 6), 0, 1, 1},
      {"intersection", Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), 1, 25, 1},
  };
  for (const Case& c : cases) {
    kdAcdbPolyGon p = Poly(c.a);
    // An empty result is still a success: removing everything answers true and leaves no contours.
    ASSERT_TRUE(p.BoolOper(c.op, Poly(c.b))) << c.name;
    EXPECT_NEAR(p.Area(), c.area, 1e-6) << c.name;
    EXPECT_EQ(p.NumContours(), c.contours) << c.name;
  }
  kdAcdbPolyGon p = Poly(Rect(0, 0, 1, 1));
  EXPECT_FALSE(p.BoolOper(7, Poly(Rect(0, 0, 2, 2))));
}

TEST(PolyGon, CleansInputsAndStartsFromEmpty) {
  // A union into an empty polygon takes the other one.
  kdAcdbPolyGon merged;
  EXPECT_TRUE(merged.IsEmpty());
  // The union takes the path that copies the other polygon, which is how the height 1.35 arrives.
  merged.BoolOper(3, Poly(Rect(0, 0, 2, 2, 1.35)));
  EXPECT_NEAR(merged.Area(), 4, 1e-9);
  EXPECT_DOUBLE_EQ(merged.Elevation(), 1.35);

  // Clockwise input with a repeated closing point and a collinear point.
  AcGePoint3dArray cw;
  for (AcGePoint3d q : {AcGePoint3d(0, 0, 0), AcGePoint3d(0, 4, 0), AcGePoint3d(4, 4, 0),
                        AcGePoint3d(4, 2, 0), AcGePoint3d(4, 0, 0), AcGePoint3d(0, 0, 0)})
    cw.append(q);
  // Of the six points the repeated (0, 0) and the collinear (4, 2) go, which leaves four corners;
  // the reversal to counter-clockwise makes IsHole answer false.
  kdAcdbPolyGon p = Poly(cw);
  EXPECT_NEAR(p.Area(), 16, 1e-9);
  AcGePoint3dArray c;
  p.GetContour(0, c);
  EXPECT_EQ(c.length(), 4);
  EXPECT_FALSE(p.IsHole(0));

  // A bow tie resolves into two triangles; degenerate input is empty.
  AcGePoint3dArray bow;
  for (AcGePoint3d q : {AcGePoint3d(0, 0, 0), AcGePoint3d(2, 2, 0), AcGePoint3d(2, 0, 0),
                        AcGePoint3d(0, 2, 0)})
    bow.append(q);
  // The lines cross at (1, 1); each triangle has base 2 and height 1, so the area is 1 + 1 = 2.
  EXPECT_NEAR(Poly(bow).Area(), 2, 1e-9);
  AcGePoint3dArray two;
  two.append(AcGePoint3d(0, 0, 0));
  two.append(AcGePoint3d(1, 1, 0));
  EXPECT_TRUE(Poly(two).IsEmpty());
}

TEST(PolyGon, DrawsHoleFreeClosedPolylines) {
  kdhost::HostFixture host;
  kdAcdbPolyGon p = Poly(Rect(0, 0, 10, 10, 2));
  p.BoolOper(0, Poly(Rect(4, 4, 6, 6)));
  // Built at height 0, but the union keeps the height 2 of the first polygon, which the drawn
  // polylines must show.
  p.BoolOper(3, Poly(Rect(20, 0, 21, 1)));
  AcDbObjectIdArray ids;
  int made = p.CreateToPolyline(ids);
  ASSERT_EQ(made, ids.length());
  ASSERT_EQ(made, 3);  // the holed square in two pieces, the small square
  double total = 0;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, ids[i], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(pl->isClosed());
    EXPECT_DOUBLE_EQ(pl->elevation(), 2);
    double a = 0;
    pl->getArea(a);
    total += a;
    pl->close();
  }
  // 100 - 4 + 1: the pieces meet only along the cut at x = 5, so no area counts twice.
  EXPECT_NEAR(total, 97, 1e-6);
  AcDbObjectIdArray none;
  EXPECT_EQ(kdAcdbPolyGon().CreateToPolyline(none), 0);
}

// Drawn with a shift, the outlines are those drawn in place and then moved,
// vertex for vertex.
TEST(PolyGon, DrawsShiftedOutlinesAsMovedOnes) {
  kdhost::HostFixture host;
  kdAcdbPolyGon p = Poly(Rect(-3.25, -1.5, 10.125, 10, 2));
  p.BoolOper(0, Poly(Rect(4, 4, 6, 6)));
  // The coordinates and the shift are multiples of 1/8, which doubles hold exactly here, so the
  // sums can be compared without a tolerance.
  const AcGeVector2d shift(100352, -99328.5);
  AcDbObjectIdArray moved, shifted;
  ASSERT_EQ(p.CreateToPolyline(moved), 2);
  ASSERT_EQ(p.CreateToPolyline(shifted, shift), 2);
  for (int i = 0; i < 2; ++i) {
    AcDbPolyline* a = nullptr;
    ASSERT_EQ(acdbOpenObject(a, moved[i], AcDb::kForWrite), Acad::eOk);
    a->transformBy(AcGeMatrix3d::translation(AcGeVector3d(shift.x, shift.y, 0)));
    AcDbPolyline* b = nullptr;
    ASSERT_EQ(acdbOpenObject(b, shifted[i], AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(a->numVerts(), b->numVerts());
    EXPECT_EQ(a->elevation(), b->elevation());
    for (unsigned k = 0; k < a->numVerts(); ++k) {
      AcGePoint2d pa, pb;
      a->getPointAt(k, pa);
      b->getPointAt(k, pb);
      EXPECT_EQ(pa.x, pb.x) << i << " " << k;
      EXPECT_EQ(pa.y, pb.y) << i << " " << k;
    }
    a->close();
    b->close();
  }
}

// Points beyond Clipper's integer range (scaled by 1e6) are refused and leave
// the polygon as it was; they used to end the program with the library's
// exception (3e12) or overflow the conversion (1e22).
TEST(PolyGon, RefusesPointsBeyondTheLibrarysRange) {
  // Half of 2^62 divided by 1e6 is about 2.3058e12, which lies between the two bounds.
  const double limit = kdAcdbPolyGon::MaxCoordinate();
  EXPECT_GT(limit, 2.3e12);
  EXPECT_LT(limit, 2.31e12);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    const char* name;
    double x, y;
    bool held;
  } cases[] = {
      {"1e12", 1e12, 0, true},
      {"just below the limit", limit * 0.999, -limit * 0.999, true},
      {"at the limit", limit, 0, false},
      {"3e12, where the library threw", 0, 3e12, false},
      {"-1e15", -1e15, 0, false},
      {"1e22, beyond 64 bits when scaled", 1e22, 1e22, false},
      {"inf", inf, 0, false},
      {"nan", 0, nan, false},
  };
  // Only one corner of the triangle varies. Besides Holds, each case tries three ways in:
  // SetPoints, AddPoints on a filled polygon and AddPoints on an empty one, which hands over to
  // SetPoints.
  for (const Case& c : cases) {
    AcGePoint3dArray tri;
    tri.append(AcGePoint3d(0, 0, 0));
    tri.append(AcGePoint3d(c.x, c.y, 0));
    tri.append(AcGePoint3d(0, 1, 0));
    EXPECT_EQ(kdAcdbPolyGon::Holds(tri), c.held) << c.name;

    kdAcdbPolyGon p = Poly(Rect(0, 0, 2, 2));
    EXPECT_EQ(p.SetPoints(tri), c.held) << c.name;
    if (!c.held) {
      EXPECT_NEAR(p.Area(), 4, 1e-9) << c.name;
    }

    kdAcdbPolyGon q = Poly(Rect(0, 0, 2, 2));
    EXPECT_EQ(q.AddPoints(tri), c.held) << c.name;
    if (!c.held) {
      EXPECT_NEAR(q.Area(), 4, 1e-9) << c.name;
    }

    kdAcdbPolyGon empty;
    EXPECT_EQ(empty.AddPoints(tri), c.held) << c.name;
    if (!c.held) {
      EXPECT_TRUE(empty.IsEmpty()) << c.name;
    }
  }
}

// Shapes at the edge of the range unite, cut and draw: the drawing's cuts and
// margins stay within the library's range.
TEST(PolyGon, WorksAtTheEdgeOfTheRange) {
  kdhost::HostFixture host;
  // Rounded down to a whole number so that the corners are exact in doubles. The squares lie at
  // opposite ends of the range, so the union spans nearly all of it.
  const double e = std::floor(kdAcdbPolyGon::MaxCoordinate() * 0.999);
  kdAcdbPolyGon p = Poly(Rect(e - 100, e - 100, e, e));
  ASSERT_TRUE(p.BoolOper(0, Poly(Rect(e - 60, e - 60, e - 40, e - 40))));
  ASSERT_TRUE(p.BoolOper(3, Poly(Rect(-e, -e, -e + 10, -e + 10))));
  EXPECT_NEAR(p.Area(), 10000 - 400 + 100, 1);  // the grid's doubles hold ~1e-4 out there
  AcDbObjectIdArray ids;
  EXPECT_EQ(p.CreateToPolyline(ids), 3);
}
