/*
 * Checks the ring functions first on hand-made point rings and then on real regions built from
 * polylines. The ring cases aim at rays and middle lines that pass through vertices or along level
 * edges, where a crossing is easily missed or counted twice. The region cases check loop
 * extraction, the cancelling of shared sides and who deletes which line; they run with a host
 * fixture, as one region has to be read back from the drawing by its id.
 */
#include "RingTests.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestDrawing.h"
#include "acedhost.h"

using namespace engine_test;

namespace {
// Adds no closing point, so each caller repeats the first point itself.
AcGePoint3dArray Ring(std::vector<AcGePoint3d> pts) {
  AcGePoint3dArray a;
  for (auto& p : pts) a.append(p);
  return a;
}
}  // namespace

TEST(RingTests, AreaAndRayParity) {
  // The same square in both windings: only the sign of the area may differ.
  AcGePoint3dArray ccw = Ring({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
  AcGePoint3dArray cw = Ring({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(4.0, GetPolygonArea(ccw));
  EXPECT_EQ(-4.0, GetPolygonArea(cw));
  EXPECT_EQ(0.0, GetPolygonArea(Ring({{0, 0, 0}, {1, 1, 0}})));

  // A diamond whose left and right vertices lie on the ray of y = 0; a
  // notched shape with a vertex touching the ray from above and below.
  AcGePoint3dArray diamond = Ring({{-2, 0, 0}, {0, -2, 0}, {2, 0, 0}, {0, 2, 0}, {-2, 0, 0}});
  // From (-1, 0) the ray meets the notch tip (1, 0) on both of its edges and then the side x = 4:
  // three crossings, so inside.
  AcGePoint3dArray vUp = Ring({{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {2, 4, 0}, {1, 0, 0}, {0, 4, 0}, {-4, 4, 0}, {-4, -4, 0}});
  // Here both edges at the tip (1, 0) end on the ray without rising above it, so only the side x =
  // 4 counts: one crossing, again inside.
  AcGePoint3dArray vDown = Ring({{-4, 4, 0}, {-4, -4, 0}, {0, -4, 0}, {1, 0, 0}, {2, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}});
  // A shadow ring at millimetre coordinates (some 10 m from the origin)
  // whose right-hand spike the ray crosses twice, once on a nearly level edge.
  AcGePoint3dArray mm = Ring({{32357.2025, 11316.9820, 0}, {32934.1738, 11313.2745, 0}, {32943.1746, 11246.5549, 0},
                             {36369.0848, 11246.5549, 0}, {36905.9807, 11225.5960, 0}, {36610.8708, 4641.2038, 0},
                             {37425.3622, 4641.2038, 0}, {37875.9541, 11318.4802, 0}, {32357.2025, 11318.4802, 0},
                             {32357.2025, 11316.9820, 0}});
  struct Case {
    const char* name;
    const AcGePoint3dArray* poly;
    AcGePoint3d pt;
    bool want;
  } cases[] = {
      {"inside, ray through a vertex with neighbours on both sides", &diamond, {0, 0, 0}, true},
      {"outside the extent", &diamond, {3, 0, 0}, false},
      {"vertex with both neighbours above: counted twice", &vUp, {-1, 0, 0}, true},
      {"vertex with both neighbours below: not counted", &vDown, {-1, 0, 0}, true},
      {"right of the notch", &vUp, {3, 0, 0}, true},
      {"millimetres: below the ring, the ray through the spike", &mm, {32651.5, 11230, 0}, false},
      {"millimetres: inside the spike", &mm, {37000, 8000, 0}, true},
      {"millimetres: inside the strip along the top", &mm, {33000, 11300, 0}, true},
  };
  // The first millimetre case meets two edges right of the point, near x = 36793 and x = 37870, so
  // the count is even and the point outside.
  for (const Case& c : cases) EXPECT_EQ(c.want, IsPointInPolygonByRay(c.pt, *c.poly)) << c.name;
  EXPECT_FALSE(IsPointInPolygonByRay(AcGePoint3d(0, 0, 0), Ring({{0, 0, 0}, {1, 1, 0}})));
}

TEST(RingTests, InteriorPointSortAndNesting) {
  // A U whose middle line crosses both arms.
  AcGePoint3dArray u = Ring({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {4, 6, 0}, {4, 2, 0}, {2, 2, 0}, {2, 6, 0}, {0, 6, 0}, {0, 0, 0}});
  // The start value lies outside the ring, so a function that returned 9 without writing p would
  // fail the next check. The middle line y = 3 is crossed at 0, 2, 4 and 6, and the first pair
  // gives (1, 3).
  AcGePoint3d p(-9, -9, 0);
  EXPECT_EQ(9, GetPolygonInteriorPoint(p, u));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 3, 0)));
  // Middle lines through vertices and along a level edge still give a point
  // strictly inside.
  struct Case {
    const char* name;
    AcGePoint3dArray ring;
  } cases[] = {
      {"L whose middle line runs along its inner edge",
       Ring({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}, {5, 10, 0}, {0, 10, 0}, {0, 0, 0}})},
      {"diamond: the middle line through two vertices",
       Ring({{5, 0, 0}, {10, 5, 0}, {5, 10, 0}, {0, 5, 0}, {5, 0, 0}})},
      {"a spike touching the middle line from above",
       Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {6, 10, 0}, {5, 5, 0}, {4, 10, 0}, {0, 10, 0}, {0, 0, 0}})},
  };
  // The L is crossed at 0 and 5, its level edge adding nothing, which gives (2.5, 5). The diamond
  // is crossed at 0 and 10. The spike gives 0, 5, 5, 10, so the stretch from 0 to 5 is taken.
  for (const Case& c : cases) {
    AcGePoint3d q(-9, -9, 0);
    ASSERT_EQ(c.ring.length(), GetPolygonInteriorPoint(q, c.ring)) << c.name;
    EXPECT_TRUE(IsPointInPolygonByRay(q, c.ring)) << c.name << " " << q.x << "," << q.y;
    // The ray test alone is not enough, since it can accept a point lying on a right-hand edge.
    bool onEdge = false;
    for (int i = 0; i + 1 < c.ring.length(); ++i)
      onEdge = onEdge || AcGeLineSeg3d(c.ring[i], c.ring[i + 1]).isOn(q);
    EXPECT_FALSE(onEdge) << c.name << " " << q.x << "," << q.y;
  }
  // Two points are no polygon; a successful call would have set z to 0.
  AcGePoint3d untouched(7, 7, 7);
  EXPECT_EQ(0, GetPolygonInteriorPoint(untouched, Ring({{0, 0, 0}, {1, 0, 0}})));
  EXPECT_EQ(7.0, untouched.z);

  CRingList rings;
  rings.append(Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
  rings.append(Ring({{2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}, {2, 2, 0}}));
  rings.append(Ring({{20, 0, 0}, {21, 0, 0}, {21, 1, 0}, {20, 1, 0}, {20, 0, 0}}));
  rings.append(Ring({{1, 1, 0}, {5, 1, 0}, {5, 5, 0}, {1, 5, 0}, {1, 1, 0}}));
  SortRingsByArea(rings);
  std::vector<double> areas;
  for (int i = 0; i < rings.length(); ++i) areas.push_back(GetPolygonArea(rings[i]));
  // All four rings run counterclockwise, so the signed areas are positive and can be compared
  // directly.
  EXPECT_EQ((std::vector<double>{1, 1, 16, 100}), areas);
  AcArray<int> flags;
  MarkNestedRings(rings, flags);
  // The 1x1 inside two larger rings, the far 1x1 inside none, the 4x4 inside one.
  int inner = rings[0][0].x == 2 ? 0 : 1;
  // The two 1x1 rings tie in area, so inner was found by its first vertex rather than by an
  // assumed order.
  EXPECT_EQ(0, flags[inner]);
  EXPECT_EQ(0, flags[1 - inner]);
  EXPECT_EQ(1, flags[2]);
  EXPECT_EQ(0, flags[3]);
}

TEST(RingTests, RegionBoundaries) {
  kdhost::HostFixture host;
  // A square with a square hole.
  AcDbVoidPtrArray curves, regions;
  AcDbPolyline* outer = new AcDbPolyline;
  AcDbPolyline* hole = new AcDbPolyline;
  int k = 0;
  for (auto q : {AcGePoint2d(0, 0), AcGePoint2d(10, 0), AcGePoint2d(10, 10), AcGePoint2d(0, 10)}) outer->addVertexAt(k++, q);
  k = 0;
  for (auto q : {AcGePoint2d(4, 4), AcGePoint2d(6, 4), AcGePoint2d(6, 6), AcGePoint2d(4, 6)}) hole->addVertexAt(k++, q);
  outer->setClosed(true);
  hole->setClosed(true);
  curves.append(outer);
  curves.append(hole);
  ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
  delete outer;
  delete hole;
  ASSERT_GE(regions.length(), 1);
  AcDbRegion* withHole = static_cast<AcDbRegion*>(regions[0]);
  // Any further region is cut out of the first, which therefore has to be the outer square for a
  // hole to result.
  for (int i = regions.length() - 1; i >= 1; --i) {
    AcDbRegion* r = static_cast<AcDbRegion*>(regions[i]);
    withHole->booleanOper(AcDb::kBoolSubtract, r);
    delete r;
  }
  CRingList rings;
  ASSERT_EQ(2, GetBrepLoopRings(withHole, rings));
  EXPECT_EQ(5, rings[0].length());
  EXPECT_TRUE(rings[1].first().isEqualTo(rings[1].last()));
  CSegmentList segs;
  EXPECT_EQ(8, GetBrepEdgeSegments(withHole, segs));
  // GetRegionBoundary works on an id, so the region goes into the drawing; a and b below stay
  // outside it and are deleted by hand.
  AcDbObjectId id = AddEntity(withHole, "0");
  AcGePoint3dArray pts;
  ASSERT_TRUE(GetRegionBoundary(id, pts));
  // Two closed rings of five points each, in one list.
  EXPECT_EQ(10, pts.length());
  EXPECT_FALSE(GetRegionBoundary(AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, "0"), pts));

  // Two unit squares sharing a side: the outline of the 2 x 1 rectangle.
  AcDbRegion* a = nullptr;
  AcDbRegion* b = nullptr;
  // s picks the square and is also its left x, so the common side lies at x = 1.
  for (int s = 0; s < 2; ++s) {
    AcDbVoidPtrArray c, r;
    AcDbPolyline* pl = new AcDbPolyline;
    int v = 0;
    for (auto q : {AcGePoint2d(s, 0), AcGePoint2d(s + 1, 0), AcGePoint2d(s + 1, 1), AcGePoint2d(s, 1)}) pl->addVertexAt(v++, q);
    pl->setClosed(true);
    c.append(pl);
    ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(c, r));
    delete pl;
    (s == 0 ? a : b) = static_cast<AcDbRegion*>(r[0]);
  }
  CRegionPtrList list;
  list.append(a);
  list.append(b);
  CLineList lines;
  // Of the eight sides the two at x = 1 cancel each other, leaving six; the long sides of the
  // rectangle remain in two pieces each. The cancelled slot is null and is skipped in the count.
  EXPECT_EQ(a, GetRegionBoundaryLines(list, 1, lines, 1e-6));
  int kept = 0;
  for (int i = 0; i < lines.length(); ++i)
    if (lines[i] != nullptr) ++kept, delete lines[i];
  EXPECT_EQ(6, kept);

  // The line in second is the first one reversed, so it cancels and leaves a null. The line from 5
  // to 6 has no partner and is added as a copy, hence length 2, and both lists still delete their
  // own lines.
  CLineList first, second;
  first.append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  first.append(new AcDbLine(AcGePoint3d(5, 0, 0), AcGePoint3d(6, 0, 0)));
  second.append(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(0, 0, 0)));
  EXPECT_EQ(0, CancelSharedLines(first, second, 1e-6));
  EXPECT_EQ(2, second.length());
  EXPECT_EQ(nullptr, second[0]);
  for (auto* l : first) delete l;
  for (auto* l : second) delete l;
  delete a;
  delete b;
}
