/*
 * Runs the outline check on polylines added to a test drawing and compares both the result code
 * and, for the shape table, the polyline left behind, which Read opens again by its id. The
 * overlap routine is tested on plain segments without a drawing.
 */
#include "OutlineCheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestDrawing.h"
#include "acedhost.h"
#include "dbents.h"

using namespace engine_test;

namespace {

// vertsAfter and closedAfter describe the polyline after the call: repeated vertices are gone even
// where it is refused, and a refused open outline must come back open.
struct Shape {
  const char* name;
  std::vector<AcGePoint2d> pts;
  bool closed;
  int result;
  int vertsAfter;
  bool closedAfter;
};

struct PlineState {
  unsigned n = 0;
  bool closed = false;
  AcGePoint2d last;
};

PlineState Read(const AcDbObjectId& id) {
  PlineState s;
  AcDbPolyline* pl = nullptr;
  if (acdbOpenObject(pl, id, AcDb::kForRead) != Acad::eOk) return s;
  s.n = pl->numVerts();
  s.closed = pl->isClosed();
  if (s.n) pl->getPointAt(s.n - 1, s.last);
  pl->close();
  return s;
}

}  // namespace

TEST(OutlineCheck, ResultsOnShapes) {
  kdhost::HostFixture host;
  // In the bow-tie the chord from (0, 0) to (10, 10) meets the side from (10, 0) to (0, 10) at (5,
  // 5). The figure eight needs no chord, as its first and third sides cross there.
  const std::vector<Shape> shapes = {
      {"rectangle with a repeated corner", {{0, 0}, {10, 0}, {10, 0}, {10, 5}, {0, 5}}, true, 0, 4, true},
      {"open, ends 0.0005 apart", {{0, 0}, {10, 0}, {10, 5}, {0.0005, 0}}, false, 0, 4, true},
      {"open, ends 5 apart", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, false, 0, 4, true},
      {"figure eight", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true, 1, 4, true},
      {"bow-tie crossed by the chord", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, false, 1, 4, false},
      {"spike doubling back", {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {8, 5}, {0, 5}}, false, -1, 6, false},
      {"vertex on a far side", {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, true, 1, 5, true},
      {"triangle", {{0, 0}, {10, 0}, {5, 5}}, false, 0, 3, true},
      {"triangle folded flat", {{0, 0}, {10, 0}, {5, 0}}, true, -1, 3, true},
      {"two vertices", {{0, 0}, {0, 0}, {10, 0}}, false, 0, 2, false},
      {"single point", {{1, 1}, {1, 1}}, false, -2, 1, false},
      {"vertex in a straight wall", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {0, 5}}, true, 0, 5, true},
  };
  for (const Shape& s : shapes) {
    AcDbObjectId id = AddPline(s.pts, s.closed, 0, 0, "0");
    EXPECT_EQ(s.result, MergeOutlineSegments(id)) << s.name;
    PlineState after = Read(id);
    EXPECT_EQ(unsigned(s.vertsAfter), after.n) << s.name;
    EXPECT_EQ(s.closedAfter, after.closed) << s.name;
  }
  // The near end is moved onto the first vertex.
  AcDbObjectId near = AddPline({{0, 0}, {10, 0}, {10, 5}, {0.0005, 0}}, false, 0, 0, "0");
  ASSERT_EQ(0, MergeOutlineSegments(near));
  // The default tolerance of isEqualTo is far below the gap of 0.0005, so this holds only if the
  // vertex was moved.
  EXPECT_TRUE(Read(near).last.isEqualTo(AcGePoint2d(0, 0)));
}

TEST(OutlineCheck, ArcSides) {
  kdhost::HostFixture host;
  struct Case {
    const char* name;
    double top, bulge;
    int result;
  } cases[] = {
      {"arc bowing outwards", 10, 1, 0},
      {"arc bowing through the far side", 3, -1, 1},
  };
  for (const Case& c : cases) {
    AcDbPolyline* pl = new AcDbPolyline;
    // A bulge of 1 is a half circle, of radius 5 on this chord of 10, running counterclockwise and
    // so below the base. With -1 it rises to y = 5 and cuts the far side y = 3 at x = 1 and x = 9.
    pl->addVertexAt(0, AcGePoint2d(0, 0), c.bulge);
    pl->addVertexAt(1, AcGePoint2d(10, 0));
    pl->addVertexAt(2, AcGePoint2d(10, c.top));
    pl->addVertexAt(3, AcGePoint2d(0, c.top));
    pl->setClosed(true);
    EXPECT_EQ(c.result, MergeOutlineSegments(AddEntity(pl, "0"))) << c.name;
  }
}

TEST(OutlineCheck, OtherEntitiesUntouched) {
  kdhost::HostFixture host;
  AcDbCircle* c = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5);
  AcDbObjectId circle = AddEntity(c, "0");
  EXPECT_EQ(0, MergeOutlineSegments(circle));
  // This older polyline class has the entity name POLYLINE, not LWPOLYLINE, so it is passed over
  // with 0 before anything is opened for writing.
  AcDb2dPolyline* p2 = new AcDb2dPolyline;
  AcDbObjectId poly2d = AddEntity(p2, "0");
  EXPECT_EQ(0, MergeOutlineSegments(poly2d));
}

TEST(OutlineCheck, SegmentsOverlap) {
  // In the parallel case both feet lie on b, but the distance of 1 exceeds the tolerance.
  struct Case {
    AcGePoint3d a0, a1, b0, b1;
    bool expected;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {15, 0, 0}, true},       // common stretch
      {{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {10, 0, 0}, false},       // end to end
      {{2, 0, 0}, {4, 0, 0}, {0, 0, 0}, {10, 0, 0}, true},        // inside
      {{0, 0.0005, 0}, {10, 0, 0}, {5, 0, 0}, {15, 0, 0}, true},  // within tolerance
      {{0, 1, 0}, {10, 1, 0}, {0, 0, 0}, {10, 0, 0}, false},      // parallel apart
      {{0, 0, 0}, {1, 1, 0}, {5, 0, 0}, {15, 0, 0}, false},       // no foot on b
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, SegmentsOverlap(AcGeLineSeg3d(c.a0, c.a1), AcGeLineSeg3d(c.b0, c.b1), 0.001))
        << c.a0.x << "," << c.a0.y << " " << c.a1.x;
}
