/*
 * Exercises the grid mesher, the union of two outlines and two of the segment routines on small
 * figures whose answers can be worked out by hand. Ring builds the input point lists, and HasPoint
 * finds a corner in a result wherever the chain starts and whichever way it runs. Refusals are
 * checked by the return value and partly by the command line text captured between BeginCapture
 * and EndCapture.
 */
#include "Meshing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "headless.h"

namespace {

AcGePoint3dArray Ring(std::initializer_list<std::pair<double, double>> pts) {
  AcGePoint3dArray r;
  for (auto& p : pts) r.append(AcGePoint3d(p.first, p.second, 0));
  return r;
}

bool HasPoint(const AcGePoint3dArray& r, double x, double y) {
  for (int i = 0; i < r.length(); ++i)
    if (SamePoint(r[i], AcGePoint3d(x, y, 0))) return true;
  return false;
}

TEST(MeshPolygonGrid, SquareWithStep3GivesSixteenCells) {
  CKdOutlineArray out;
  // Closed the way the callers pass their rings (first point repeated).
  ASSERT_TRUE(MeshPolygonGrid(Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 3, out));
  // Grid lines fall at 0, 3, 6, 9 and the far edge 10, which makes four columns by four rows, the
  // last of each one unit wide.
  ASSERT_EQ(out.length(), 16);
  int whole = 0, clipped = 0;
  double area = 0;
  for (int k = 0; k < out.length(); ++k) {
    const AcGePoint3dArray& r = out[k];
    // The four middle cells do not touch the sides of the square and come back whole with the
    // first point repeated. The twelve along the border are chained from pieces and stay open with
    // four points.
    if (r.length() == 5) {
      ++whole;
      EXPECT_TRUE(SamePoint(r.first(), r.last()));
    } else {
      ASSERT_EQ(r.length(), 4);
      ++clipped;
    }
    // Four corners serve both forms: the modulo closes the shoelace sum, and the repeated fifth
    // point of a whole cell would add nothing.
    const int n = 4;
    double a = 0;
    for (int i = 0; i < n; ++i) {
      const AcGePoint3d& p = r[i];
      const AcGePoint3d& q = r[(i + 1) % n];
      a += p.x * q.y - q.x * p.y;
    }
    area += std::fabs(a) / 2;
  }
  EXPECT_EQ(whole, 4);
  EXPECT_EQ(clipped, 12);
  EXPECT_NEAR(area, 100.0, 1e-9);
}

TEST(MeshPolygonGrid, GridLineNearTheMaximumIsReplacedByIt) {
  CKdOutlineArray out;
  // The grid line at 10 lies 5e-6 short of the maximum, inside the 1e-5 tolerance, so two columns
  // are expected and no third one 5e-6 wide.
  ASSERT_TRUE(MeshPolygonGrid(Ring({{0, 0}, {10.000005, 0}, {10.000005, 5}, {0, 5}}), 5, out));
  ASSERT_EQ(out.length(), 2);
  bool found = false;
  for (int k = 0; k < out.length(); ++k) found |= HasPoint(out[k], 10.000005, 0);
  EXPECT_TRUE(found);
}

TEST(MeshPolygonGrid, TriangleInsideOneCellIsClippedToItself) {
  CKdOutlineArray out;
  ASSERT_TRUE(MeshPolygonGrid(Ring({{0, 0}, {4, 0}, {0, 4}}), 10, out));
  ASSERT_EQ(out.length(), 1);
  ASSERT_EQ(out[0].length(), 3);
  EXPECT_TRUE(HasPoint(out[0], 0, 0));
  EXPECT_TRUE(HasPoint(out[0], 4, 0));
  EXPECT_TRUE(HasPoint(out[0], 0, 4));
}

TEST(MeshPolygonGrid, RefusedInputs) {
  CKdOutlineArray out;
  // A leftover entry shows that a refused call still empties the list.
  out.append(Ring({{1, 1}}));
  headless::BeginCapture();
  EXPECT_FALSE(MeshPolygonGrid(Ring({{0, 0}, {10, 0}, {10, 10}}), 0, out));
  EXPECT_FALSE(MeshPolygonGrid(Ring({{0, 0}, {10, 0}, {10, 10}}), -1, out));
  EXPECT_FALSE(MeshPolygonGrid(Ring({{0, 0}, {1e6, 0}, {1e6, 1e6}}), 1, out));
  std::string shown = headless::EndCapture();
  EXPECT_NE(shown.find(headless::GbkToUtf8("网格间距必须大于0")), std::string::npos);
  EXPECT_NE(shown.find(headless::GbkToUtf8("网格数目过多")), std::string::npos);
  EXPECT_TRUE(out.isEmpty());
  // A flat outline: no rows and 1e9 columns, whose product passed.
  headless::BeginCapture();
  EXPECT_FALSE(MeshPolygonGrid(Ring({{0, 0}, {1e9, 0}, {5e8, 0}}), 1, out));
  EXPECT_NE(headless::EndCapture().find(headless::GbkToUtf8("网格数目过多")), std::string::npos);
  // Two distinct points only.
  EXPECT_FALSE(MeshPolygonGrid(Ring({{0, 0}, {5, 5}, {0, 0}, {5, 5}}), 1, out));
}

TEST(UnitePolygonOutlines, Cases) {
  {  // overlapping squares sharing a stretch of a side
    AcGePoint3dArray a = Ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    AcGePoint3dArray b = Ring({{2, 1}, {4, 1}, {4, 3}, {2, 3}});
    CKdOutlineArray out;
    // The squares share x = 2 from y = 1 to y = 2. That stretch drops out of the union while its
    // ends stay as corners, giving 4 + 4 = 8 points.
    EXPECT_EQ(UnitePolygonOutlines(a, b, out), 1);
    ASSERT_EQ(out.length(), 1);
    EXPECT_EQ(out[0].length(), 8);
    for (auto p : {std::make_pair(0.0, 0.0), {2.0, 0.0}, {2.0, 1.0}, {4.0, 1.0}, {4.0, 3.0},
                   {2.0, 3.0}, {2.0, 2.0}, {0.0, 2.0}})
      EXPECT_TRUE(HasPoint(out[0], p.first, p.second)) << p.first << "," << p.second;
    EXPECT_EQ(a.length(), 5);  // closed in place
    EXPECT_EQ(b.length(), 5);
  }
  {  // disjoint
    AcGePoint3dArray a = Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AcGePoint3dArray b = Ring({{5, 5}, {6, 5}, {6, 6}, {5, 6}});
    CKdOutlineArray out;
    EXPECT_EQ(UnitePolygonOutlines(a, b, out), 0);
    EXPECT_TRUE(out.isEmpty());
  }
  {  // the same outline twice
    AcGePoint3dArray a = Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AcGePoint3dArray b = a;
    CKdOutlineArray out;
    EXPECT_EQ(UnitePolygonOutlines(a, b, out), -1);
    // Still four points, because this refusal comes before the outlines are closed.
    EXPECT_EQ(a.length(), 4);
  }
  {  // too few points: left unchanged
    AcGePoint3dArray a = Ring({{0, 0}, {1, 0}});
    AcGePoint3dArray b = Ring({{0, 0}, {1, 0}, {1, 1}});
    CKdOutlineArray out;
    EXPECT_EQ(UnitePolygonOutlines(a, b, out), -1);
    EXPECT_EQ(a.length(), 2);
    EXPECT_EQ(b.length(), 3);
  }
}

TEST(SegmentRoutines, PointInOutlineAndSplit) {
  AcGePoint3dArray sq = Ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  EXPECT_TRUE(PointInOutline(AcGePoint3d(2, 2, 0), sq));
  EXPECT_TRUE(PointInOutline(AcGePoint3d(4, 2, 0), sq));   // on an edge
  EXPECT_FALSE(PointInOutline(AcGePoint3d(5, 0, 0), sq));  // ray along an edge
  EXPECT_FALSE(PointInOutline(AcGePoint3d(-1, 4, 0), sq)); // ray through a vertex
  CKdSegmentArray segs, pieces;
  segs.append(AcGeLineSeg3d(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  // The cuts are given out of order and one falls on the start; the result must still run 0-3,
  // 3-7, 7-10 with no piece of zero length.
  SplitSegmentsAtPoints(segs, Ring({{7, 0}, {3, 0}, {0, 0}}), pieces);
  ASSERT_EQ(pieces.length(), 3);
  EXPECT_TRUE(SameSegment(pieces[0], AcGeLineSeg3d(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 0, 0))));
  EXPECT_TRUE(SameSegment(pieces[2], AcGeLineSeg3d(AcGePoint3d(7, 0, 0), AcGePoint3d(10, 0, 0))));
}

}  // namespace
