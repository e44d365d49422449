/*
 * Checks the segment routines with small figures whose results can be worked out by hand. The
 * first test needs no drawing: it covers spanning, sorting, anchor points and the identity matrix.
 * The second creates a host fixture before it adds entities, then checks entity anchors, the
 * clipped polyline and the segment filters.
 */
#include "SegmentRoutines.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestDrawing.h"
#include "acedhost.h"

using namespace engine_test;

namespace {
AcGePoint3dArray Pts(std::vector<AcGePoint3d> pts) {
  AcGePoint3dArray a;
  for (auto& p : pts) a.append(p);
  return a;
}
}  // namespace

TEST(SegmentRoutines, ItemsAndAnchors) {
  CSegmentItem a, b;
  a.SetSegment(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0));
  b.SetSegment(AcGePoint3d(1, 0, 0), AcGePoint3d(5, 0, 0));
  // The candidate lengths are 2, 4, 1, 5, 1 and 3, so the pair from (0,0) to (5,0) wins.
  a.SpanWith(b);
  EXPECT_TRUE(a.m_start.isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(a.m_end.isEqualTo(AcGePoint3d(5, 0, 0)));
  EXPECT_EQ(2, a.m_points.length());
  CSegmentItem c, d;
  c.SetSegment(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 1, 0));
  d.SetSegment(AcGePoint3d(9, 9, 0), AcGePoint3d(3, 0, 0));
  // The closest rivals are (0,0)-(9,9) at about 12.73 and (0,1)-(9,9) at about 12.04.
  c.SpanWith(d);
  EXPECT_TRUE(c.m_start.isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(c.m_end.isEqualTo(AcGePoint3d(9, 9, 0)));

  CSegmentItem e;
  e.m_start.set(0, 0, 0);
  e.m_points = Pts({{5, 0, 0}, {1, 0, 0}, {3, 0, 0}, {0, 0, 0}});
  e.SortPoints();
  EXPECT_EQ(Pts({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {5, 0, 0}}), e.m_points);

  AcGePoint3d out;
  EXPECT_EQ(4, GetPointListAnchor(out, Pts({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}})));
  EXPECT_TRUE(out.isEqualTo(AcGePoint3d(2, 2, 0)));
  // The diagonals run along y = 0 and y = 4 and never meet, so the middle of the first, (5,0), is
  // expected.
  GetPointListAnchor(out, Pts({{0, 0, 0}, {4, 4, 0}, {10, 0, 0}, {14, 4, 0}}));
  EXPECT_TRUE(out.isEqualTo(AcGePoint3d(5, 0, 0)));
  GetPointListAnchor(out, Pts({{0, 0, 0}, {6, 0, 0}, {0, 6, 0}}));
  EXPECT_TRUE(out.isEqualTo(AcGePoint3d(2, 2, 0)));

  double m[16];
  SetIdentityMatrix(m);
  EXPECT_EQ(1.0, m[15]);
  EXPECT_EQ(0.0, m[1]);
}

TEST(SegmentRoutines, DrawingAndAreaFilters) {
  kdhost::HostFixture host;
  AcGePoint3d out;
  AcDbObjectId text;
  ASSERT_TRUE(MakeText(AcGePoint3d(0, 0, 0), "A", 1, 0, text));
  // Text is not one of the entity types that have an anchor.
  EXPECT_FALSE(GetEntityAnchorPoint(out, text));
  ASSERT_TRUE(GetEntityAnchorPoint(out, AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 2, 0), 0, "0")));
  EXPECT_TRUE(out.isEqualTo(AcGePoint3d(2, 1, 0)));
  ASSERT_TRUE(GetEntityAnchorPoint(out, AddBox(0, 0, 4, 4, 0, 0, "0")));
  EXPECT_TRUE(out.isEqualTo(AcGePoint3d(2, 2, 0)));

  AcGePoint3dArray area = Pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
  AcDbObjectId id;
  // (20,20) is dropped, which leaves (1,1) and (5,5): just enough for a polyline.
  EXPECT_EQ(1, DrawWidePolylineInArea(Pts({{1, 1, 0}, {20, 20, 0}, {5, 5, 0}}), &id, area, 0.5));
  EXPECT_FALSE(id.isNull());
  // Only one vertex left inside: nothing is drawn.
  AcDbObjectId none;
  EXPECT_EQ(0, DrawWidePolylineInArea(Pts({{1, 1, 0}, {20, 20, 0}}), &none, area, 0.5));
  EXPECT_TRUE(none.isNull());

  CRingList rings;
  // Along the bottom edge, then into the middle.
  EXPECT_EQ(1, CollectSegmentsInArea(Pts({{2, 0, 0}, {6, 0, 0}, {5, 5, 0}}), area, rings));
  // The first piece overlaps the bottom edge and is left out. The second only starts on that edge,
  // which still counts as inside, so it is kept.
  EXPECT_TRUE(rings[0][1].isEqualTo(AcGePoint3d(5, 5, 0)));

  CSegmentList a, b, kept;
  a.append(AcGeLineSeg3d(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  a.append(AcGeLineSeg3d(AcGePoint3d(1, 0, 0), AcGePoint3d(2, 0, 0)));
  // Lies 0.005 beside the segments of a, within the 0.01 tolerance.
  b.append(AcGeLineSeg3d(AcGePoint3d(-1, 0.005, 0), AcGePoint3d(1, 0.005, 0)));
  ASSERT_TRUE(CollectUncoveredSegments(a, b, kept));
  ASSERT_EQ(1, kept.length());  // the second only touches b at one end
  EXPECT_TRUE(kept[0].startPoint().isEqualTo(AcGePoint3d(1, 0, 0)));

  AcGePoint3dArray pl = Pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  EXPECT_TRUE(IsSegmentOnPolyline(AcGePoint3d(1, 0, 0), AcGePoint3d(9, 0, 0), pl));
  // Both ends are on the polyline but on different segments.
  EXPECT_FALSE(IsSegmentOnPolyline(AcGePoint3d(5, 0, 0), AcGePoint3d(10, 5, 0), pl));
  // A single point forms no segment, so nothing can match.
  EXPECT_FALSE(IsSegmentOnPolyline(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0), Pts({{0, 0, 0}})));
}
