// Curve division, joining, creation and selection on a headless drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "acedhost.h"
#include "razod60.h"

namespace {

// Runs the curve functions against real entities in a drawing supplied by the host fixture, which
// gtest builds afresh for each test. Entities go in through Add or the library's own creation
// calls, and the resulting ids are passed to the functions under test. Point lists are compared in
// order by ExpectPoints. The cases move from dividing and measuring single curves to creating and
// joining outlines, and end with selection sets. Within a test the steps share one drawing, so
// later counts depend on what was added or erased earlier.
class Curves : public testing::Test {
protected:
  kdhost::HostFixture host;

  // A failed insertion is recorded but does not stop the test, so the later asserts on the id fail
  // as well.
  AcDbObjectId Add(AcDbEntity* ent) {
    AcDbObjectId id;
    ent->setDatabaseDefaults();
    EXPECT_EQ(AddToDb(ent, id), Acad::eOk);
    return id;
  }
};

void ExpectPoints(const AcGePoint3dArray& got, std::initializer_list<AcGePoint3d> want) {
  // The length is asserted first because the loop indexes got by the expected list. The assert
  // leaves only this helper, not the calling test.
  ASSERT_EQ(got.length(), (int)want.size());
  int i = 0;
  for (const AcGePoint3d& w : want) {
    EXPECT_NEAR(got[i].x, w.x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, w.y, 1e-9) << i;
    EXPECT_NEAR(got[i].z, w.z, 1e-9) << i;
    ++i;
  }
}

}  // namespace

TEST_F(Curves, DivideByKind) {
  AcGePoint3dArray pts;
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 5), AcGePoint3d(4, 0, 5)));
  ASSERT_TRUE(DivideEnt(line, pts, 8));
  ExpectPoints(pts, {{0, 0, 0}, {4, 0, 0}});  // two ends, heights dropped
  ASSERT_TRUE(DivideEntZ(line, pts, 8));
  ExpectPoints(pts, {{0, 0, 5}, {4, 0, 5}});

  // Closed polyline: a square whose top side is a half circle (bulge 1).
  AcDbPolyline* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(2, 0));
  // The bulge belongs to the segment that starts at its vertex, here (2,2) to (0,2).
  pl->addVertexAt(2, AcGePoint2d(2, 2), 1.0);
  pl->addVertexAt(3, AcGePoint2d(0, 2));
  pl->setClosed(true);
  pl->setElevation(3);
  AcDbObjectId poly = Add(pl);
  // Two pieces leave one interior point on the half circle, its top at (1,3). The straight sides
  // add none, and the first vertex is not repeated.
  ASSERT_TRUE(DivideEntZ(poly, pts, 2));
  ExpectPoints(pts, {{0, 0, 3}, {2, 0, 3}, {2, 2, 3}, {1, 3, 3}, {0, 2, 3}});
  EXPECT_NE(IsPlineClosed(poly), 0);
  ASSERT_TRUE(GetPlPtb(poly, pts));
  EXPECT_EQ(pts.length(), 4);
  ASSERT_TRUE(derod::GetEntPtb(poly, pts));
  EXPECT_EQ(pts.length(), 5);  // closed: first vertex repeated
  // (1,2.5) lies above the square's top edge, so it is inside only if the bulge is followed.
  EXPECT_TRUE(IsPtInArea(AcGePoint3d(1, 2.5, 0), poly));
  EXPECT_FALSE(IsPtInArea(AcGePoint3d(3, 1, 0), poly));

  AcDbObjectId arc = Add(new AcDbArc(AcGePoint3d(0, 0, 0), 1, 0, M_PI));
  // Two pieces of the sweep from 0 to pi fall at 0, pi/2 and pi.
  ASSERT_TRUE(DivideEnt(arc, pts, 2));
  ExpectPoints(pts, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});

  AcDbObjectId circle = Add(new AcDbCircle(AcGePoint3d(0, 0, 2), AcGeVector3d::kZAxis, 1));
  // Four pieces give five points, since a circle's ring repeats its first point.
  ASSERT_TRUE(DivideEntZ(circle, pts, 4));
  ExpectPoints(pts, {{1, 0, 2}, {0, 1, 2}, {-1, 0, 2}, {0, -1, 2}, {1, 0, 2}});
  EXPECT_TRUE(pts[0] == pts[4]);

  // A sloped region: its boundary vertices with their heights, as a closed ring.
  {
    AcGePoint3dArray tri;
    tri.append(AcGePoint3d(0, 0, 0));
    tri.append(AcGePoint3d(4, 0, 0));
    tri.append(AcGePoint3d(0, 4, 4));
    AcDb3dPolyline outline(AcDb::k3dSimplePoly, tri, true);
    AcDbVoidPtrArray curves, regions;
    // The list only borrows the outline, which lives on the stack for the rest of this block.
    curves.append(&outline);
    ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
    ASSERT_EQ(1, regions.length());
    AcDbObjectId region = Add(static_cast<AcDbRegion*>(regions[0]));
    ASSERT_TRUE(derod::GetEntPtb(region, pts));
    // Three edges share their corners, leaving three vertices plus the closing point.
    ASSERT_EQ(4, pts.length());
    EXPECT_TRUE(pts[0] == pts[3]);
    for (const AcGePoint3d& want : {AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0), AcGePoint3d(0, 4, 4)}) {
      bool found = false;
      // Where the ring starts and which way it runs is not fixed, so each corner is looked for
      // among the first three points.
      for (int i = 0; i < 3; ++i) found = found || pts[i].isEqualTo(want, AcGeTol());
      EXPECT_TRUE(found) << want.x << "," << want.y << "," << want.z;
    }
  }

  // Old-style 3D polyline: vertices with their heights, a closed one not repeated.
  AcGePoint3dArray v;
  v.append(AcGePoint3d(0, 0, 1));
  v.append(AcGePoint3d(5, 0, 2));
  v.append(AcGePoint3d(5, 5, 3));
  AcDbObjectId poly3d = Add(new AcDb3dPolyline(AcDb::k3dSimplePoly, v, true));
  ASSERT_TRUE(DivideEntZ(poly3d, pts, 4));
  ExpectPoints(pts, {{0, 0, 1}, {5, 0, 2}, {5, 5, 3}});
  ASSERT_TRUE(DivideEnt(poly3d, pts, 4));
  // The same vertices as before with the heights set to 0; a segment without bulge gains no points
  // whatever the piece count.
  ExpectPoints(pts, {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
  EXPECT_NE(IsPlineClosed(poly3d), 0);

  AcDbObjectId text;
  ASSERT_TRUE(MakeText(AcGePoint3d(0, 0, 0), "A", 1, 0, text));
  // Text has no curve to divide, though GetEntPtb would answer its position.
  EXPECT_FALSE(DivideEnt(text, pts, 4));
  EXPECT_FALSE(DivideEnt(AcDbObjectId::kNull, pts, 4));
}

TEST_F(Curves, MeasureAndDivideAlongLength) {
  AcGePoint3dArray square;
  for (AcGePoint3d p : {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0),
                        AcGePoint3d(0, 10, 0)})
    square.append(p);
  AcDbObjectId pl;
  ASSERT_TRUE(CreatePline(square, pl, 1, 0.0));
  AcGePoint3dArray pts;
  ASSERT_TRUE(MeasurePline(pl, pts, 15));
  // The perimeter is 40: 15 falls halfway up the right side, 30 on the corner (0,10), and 45 is
  // past the end, so the closing point follows.
  ExpectPoints(pts, {{0, 0, 0}, {10, 5, 0}, {0, 10, 0}, {0, 0, 0}});  // 0, 15, 30, end
  ASSERT_TRUE(DividePlineAll(pl, pts, 4));
  // 40 / 4 = 10, so each division falls on a corner, and the closed curve ends on its start.
  ExpectPoints(pts, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
  EXPECT_FALSE(MeasurePline(pl, pts, 0));

  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0) + AcGeVector3d(3, 4, 0)));
  AcGePoint3d closest;
  double angle = 0;
  ASSERT_TRUE(GetEntDirectionAtPoint(line, AcGePoint3d(5, 0, 0), closest, angle));
  // The line's unit direction is (0.6,0.8); (5,0) projects to 5 * 0.6 = 3 along it, giving
  // (1.8,2.4).
  EXPECT_NEAR(closest.x, 1.8, 1e-9);
  EXPECT_NEAR(closest.y, 2.4, 1e-9);
  EXPECT_NEAR(angle, std::atan2(4.0, 3.0), 1e-12);
}

TEST_F(Curves, CreatePlineRingAndWidth) {
  AcGePoint3dArray ring;
  for (AcGePoint3d p : {AcGePoint3d(0, 0, 7), AcGePoint3d(4, 0, 7), AcGePoint3d(4, 4, 7),
                        AcGePoint3d(0, 0, 7)})
    ring.append(p);
  AcDbObjectId id;
  // The closing argument is 0 here, so closure comes from the repeated first point alone.
  ASSERT_TRUE(CreatePline(ring, id, 0, 0.0));
  AcDbPolyline* pl = nullptr;
  ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(pl->numVerts(), 3u);  // repeated first point dropped, closed instead
  EXPECT_TRUE(pl->isClosed());
  EXPECT_DOUBLE_EQ(pl->elevation(), 7);
  pl->close();
  AcGePoint3dArray one;
  one.append(AcGePoint3d(0, 0, 0));
  // A single point is not enough for a polyline.
  EXPECT_FALSE(CreatePline(one, id, 0, 0.0));
}

TEST_F(Curves, JoinLinesAndArcsIntoOutlines) {
  // A square of three lines and an arc, given out of order and one reversed,
  // plus a separate open chain of two lines.
  AcDbObjectIdArray ids;
  ids.append(Add(new AcDbLine(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0))));
  ids.append(Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0))));
  ids.append(Add(new AcDbLine(AcGePoint3d(0, 10, 0), AcGePoint3d(0, 0, 0))));
  ids.append(Add(new AcDbArc(AcGePoint3d(5, 10, 0), 5, 0, M_PI)));  // from (10,10) to (0,10)
  AcDbObjectId outline;
  ASSERT_TRUE(JoinSs(ids, outline, true));
  AcDbPolyline* pl = nullptr;
  ASSERT_EQ(acdbOpenObject(pl, outline, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(pl->numVerts(), 4u);
  EXPECT_TRUE(pl->isClosed());
  double area = 0;
  pl->getArea(area);
  // The square gives 100 and the half disc of radius 5 gives 12.5 pi, about 139.27 together. An
  // arc bulging inwards would be subtracted instead.
  EXPECT_NEAR(area, 100 + M_PI * 25 / 2, 1e-6);
  pl->close();
  // The pieces are gone.
  AcDbEntity* ent = nullptr;
  // The ids of joined pieces no longer open, so callers must carry on with the outline's id.
  EXPECT_NE(acdbOpenAcDbEntity(ent, ids[0], AcDb::kForRead), Acad::eOk);

  AcDbObjectIdArray two, outlines;
  two.append(Add(new AcDbLine(AcGePoint3d(20, 0, 0), AcGePoint3d(30, 0, 0))));
  // This line runs back towards (30,0), so the join has to reverse it to continue the chain.
  two.append(Add(new AcDbLine(AcGePoint3d(40, 0, 0), AcGePoint3d(30, 0, 0))));
  two.append(Add(new AcDbLine(AcGePoint3d(50, 50, 0), AcGePoint3d(60, 50, 0))));
  ASSERT_TRUE(JoinSs(two, outlines, false));
  EXPECT_EQ(outlines.length(), 2);
  AcGePoint3dArray pts;
  ASSERT_TRUE(GetPlPtb(outlines[0], pts));
  // Two lines sharing (30,0) leave three vertices; the distant third line becomes its own outline.
  EXPECT_EQ(pts.length(), 3);
  EXPECT_EQ(IsPlineClosed(outlines[0]), 0);
}

TEST_F(Curves, SelectionWrappers) {
  AcDbObjectId a = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  AcDbObjectId b = Add(new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, 2));
  SetLayer(b, "KD_RZ_LK");
  ArxDbgSelSet all;
  ASSERT_EQ(all.allSelect(), ArxDbgSelSet::kSelected);
  EXPECT_EQ(all.length(), 2);
  AcDbObjectIdArray ids;
  all.asArray(ids);
  ASSERT_EQ(ids.length(), 2);
  EXPECT_EQ(ids[0], a);
  EXPECT_TRUE(all.member(b));

  // The final 0 ends the argument list. The list stays owned by the test and is released after the
  // selection.
  resbuf* filter = acutBuildList(RTDXF0, "CIRCLE", 8, "KD_RZ_LK", 0);
  ArxDbgSelSet circles;
  EXPECT_EQ(circles.allSelect(filter), ArxDbgSelSet::kSelected);
  EXPECT_EQ(circles.length(), 1);
  acutRelRb(filter);

  ArxDbgSelSet cross;
  // The line passes through this box with neither end in it, so a crossing selection has to test
  // the segment itself.
  EXPECT_EQ(cross.crossingSelect(AcGePoint3d(4, -1, 0), AcGePoint3d(6, 1, 0)), ArxDbgSelSet::kSelected);
  EXPECT_EQ(cross.length(), 1);
  ArxDbgSelSet none;
  EXPECT_EQ(none.crossingSelect(AcGePoint3d(100, 100, 0), AcGePoint3d(101, 101, 0)),
            ArxDbgSelSet::kNone);
  EXPECT_EQ(none.length(), 0);

  ads_name ss;
  ASSERT_TRUE(ObjIdArr2Ss(ids, ss));
  long n = 0;
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 2);
  // The set made by ObjIdArr2Ss is freed by the caller.
  acedSSFree(ss);

  AcDbObjectId last;
  // Taken before the next line is added, so that GetSsFromLastEnt has a marker to collect from.
  ASSERT_TRUE(GetLastEnt(last));
  EXPECT_EQ(last, b);
  AcDbObjectIdArray after;
  AcDbObjectId c = Add(new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(1, 5, 0)));
  ASSERT_TRUE(GetSsFromLastEnt(last, after));
  ASSERT_EQ(after.length(), 1);
  EXPECT_EQ(after[0], c);

  EXPECT_TRUE(EraseSs(ids));
  ArxDbgSelSet rest;
  rest.allSelect();
  // ids holds the first line and the circle, so only the line added later remains.
  EXPECT_EQ(rest.length(), 1);
}
