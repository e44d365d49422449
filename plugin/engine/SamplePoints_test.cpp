/*
 * Runs the curve and grid sampling on small shapes whose points can be worked out by hand,
 * comparing positions, directions, counts and refusal messages. Sample and Grid wrap the two main
 * calls, turning their arrays into vectors and passing back the result flag. Tests that add
 * entities create a HostFixture first, and those that expect a message capture the output around
 * the call.
 */
#include "SamplePoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestDrawing.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"

using namespace engine_test;

namespace {
const char* kLayer = "0";

struct Expect {
  double x, y, dir;  // dir -1: corner or end
};

std::vector<CSamplePoint> Sample(std::vector<AcDbObjectId> ids, double s, bool* ok = nullptr) {
  AcDbObjectIdArray curves;
  CArray<double> angles;
  // One angle of 0 per curve satisfies the length check; the expected directions come from the
  // curves alone.
  for (const AcDbObjectId& id : ids) curves.append(id), angles.Add(0.0);
  CArray<CSamplePoint> pts;
  bool r = SampleBoundaryPoints(curves, angles, pts, s);
  if (ok) *ok = r;
  std::vector<CSamplePoint> out;
  for (int i = 0; i < pts.GetSize(); ++i) out.push_back(pts[i]);
  return out;
}

void ExpectPoints(const std::vector<Expect>& want, const std::vector<CSamplePoint>& got,
                  const char* name) {
  SCOPED_TRACE(name);
  // A fatal check, because the loop below indexes both lists by the expected size.
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(want[i].x, got[i].m_pt.x, 1e-9);
    EXPECT_NEAR(want[i].y, got[i].m_pt.y, 1e-9);
    EXPECT_EQ(0.0, got[i].m_pt.z);
    EXPECT_NEAR(want[i].dir, got[i].m_dDirection, 1e-9);
  }
}

AcDbObjectId Add2dPolyline(std::vector<AcGePoint3d> pts, bool closed) {
  AcGePoint3dArray v;
  for (const AcGePoint3d& p : pts) v.append(p);
  return AddEntity(new AcDb2dPolyline(AcDb::k2dSimplePoly, v, 0, closed), kLayer);
}
}  // namespace

TEST(SampleBoundaryPoints, LinesAndPolylines) {
  kdhost::HostFixture host;
  const double h = M_PI / 2;
  // Drawn at height 5 to show that the sampled points come back at z = 0.
  AcDbObjectId vertical = AddLine(AcGePoint3d(0, 0, 5), AcGePoint3d(0, 10, 5), 0, kLayer);
  ExpectPoints({{0, 0, -1}, {0, 3, h}, {0, 6, h}, {0, 9, h}, {0, 10, -1}}, Sample({vertical}, 3),
               "line 10, spacing 3");

  // Open: (0,0) -> (4,0), clockwise half circle to (8,0), then up to (8,4).
  AcDbPolyline* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(4, 0), -1);
  pl->addVertexAt(2, AcGePoint2d(8, 0));
  pl->addVertexAt(3, AcGePoint2d(8, 4));
  AcDbObjectId lw = AddEntity(pl, kLayer);
  // The arc has centre (6, 0) and radius 2, so a spacing of 2 moves the point by 1 radian. The
  // direction simplifies to a + pi/2, the counter-clockwise tangent, although the arc runs
  // clockwise from pi towards 0.
  auto onArc = [](double a) { return Expect{6 + 2 * std::cos(a), 2 * std::sin(a), 1.5 * M_PI - (M_PI - a)}; };
  // Curve length at the vertex (8, 0), about 10.28. The points at distances 12 and 14 therefore
  // lie 1.72 and 3.72 up the last segment.
  const double arcEnd = 4 + 2 * M_PI;
  ExpectPoints({{0, 0, -1}, {2, 0, 0}, {4, 0, -1}, onArc(M_PI - 1), onArc(M_PI - 2),
                onArc(M_PI - 3), {8, 12 - arcEnd, h}, {8, 14 - arcEnd, h}, {8, 4, -1}},
               Sample({lw}, 2), "open light polyline with a clockwise arc");

  // The end is added twice for a 2D polyline, and only a point equal to the first is dropped, so
  // an open one keeps both.
  ExpectPoints({{0, 0, -1}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}, {10, 0, -1}, {10, 0, -1}},
               Sample({Add2dPolyline({{0, 0, 0}, {10, 0, 0}}, false)}, 3),
               "open 2D polyline repeats its end");
  // Length 16 at spacing 4 gives four corners plus the end twice. The final one repeats the start
  // and is dropped, leaving five.
  ExpectPoints({{0, 0, -1}, {4, 0, -1}, {4, 4, -1}, {0, 4, -1}, {0, 0, -1}},
               Sample({Add2dPolyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true)}, 4),
               "closed 2D polyline");
}

TEST(SampleBoundaryPoints, CountsAndClosedCurves) {
  kdhost::HostFixture host;
  struct Case {
    double length, spacing;
    size_t count;
    // The two longer lengths lie on either side of the tenth-of-a-spacing rule: 10.2 keeps a point
    // at 10 next to the end, while 10.05 stops at 9.
    double lastRegular;
  } cases[] = {{10, 3, 5, 9}, {10.2, 1, 12, 10}, {10.05, 1, 11, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    AcDbObjectId id = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(c.length, 0, 0), 0, kLayer);
    std::vector<CSamplePoint> pts = Sample({id}, c.spacing);
    ASSERT_EQ(c.count, pts.size());
    EXPECT_DOUBLE_EQ(c.length, pts.back().m_pt.x);
    // The last point is the curve's end, so the last regular one is next to it.
    EXPECT_NEAR(c.lastRegular, pts[pts.size() > 1 ? pts.size() - 2 : 0].m_pt.x, 1e-9);
    EXPECT_EQ(id, pts[0].m_idSource);
  }

  // A curve shorter than a tenth of the spacing gives only its end point,
  // which, being both first and last, is then dropped as a closing duplicate.
  AcDbObjectId tiny = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0.05, 0, 0), 0, kLayer);
  AcGePoint3dArray positions;
  CArray<double> directions;
  SampleCurve(tiny, 1, positions, directions);
  ASSERT_EQ(1, positions.length());
  EXPECT_DOUBLE_EQ(0.05, positions[0].x);
  EXPECT_EQ(-1, directions[0]);
  EXPECT_TRUE(Sample({tiny}, 1).empty());

  AcDbObjectId circle = AddEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5), kLayer);
  std::vector<CSamplePoint> pts = Sample({circle}, 1);
  ASSERT_EQ(32u, pts.size());  // 2 pi 5 = 31.4: 0..31, the end equal to the start dropped
  EXPECT_NEAR(5, pts[0].m_pt.x, 1e-9);
  EXPECT_NEAR(M_PI / 2, pts[0].m_dDirection, 1e-9);
  for (const CSamplePoint& p : pts) {
    // Adding a full turn before fmod brings the negative angles of atan2 into the range 0 to 2 pi,
    // matching the stored directions.
    double tangent = std::fmod(std::atan2(p.m_pt.y, p.m_pt.x) + M_PI / 2 + 2 * M_PI, 2 * M_PI);
    EXPECT_NEAR(tangent, p.m_dDirection, 1e-9);
  }
}

TEST(SampleBoundaryPoints, SkipsWhatHasNoDirectionsAndRefusesBadInput) {
  kdhost::HostFixture host;
  AcDbObjectId text = AddEntity(new AcDbText(AcGePoint3d(0, 0, 0), "x", AcDbObjectId(), 1, 0), kLayer);
  AcDbObjectId point = AddEntity(new AcDbPoint(AcGePoint3d(1, 1, 0)), kLayer);
  AcDbObjectId line = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0), 0, kLayer);
  bool ok = false;
  // Text and point entities are not curves and add nothing, so all three points, at 0, 1 and 2,
  // come from the line between them.
  std::vector<CSamplePoint> pts = Sample({text, line, point}, 1, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(3u, pts.size());
  for (const CSamplePoint& p : pts) EXPECT_EQ(line, p.m_idSource);
  // With no curve at all nothing is laid, and an empty result is reported as false.
  Sample({text, point}, 1, &ok);
  EXPECT_FALSE(ok);

  AcDbObjectIdArray curves;
  curves.append(line);
  CArray<double> angles;
  CArray<CSamplePoint> out;
  // A point placed beforehand shows that the angle mismatch returns before the list is emptied.
  out.Add(CSamplePoint());
  EXPECT_FALSE(SampleBoundaryPoints(curves, angles, out, 1));  // one angle per curve
  EXPECT_EQ(1, out.GetSize());

  for (double s : {0.0, -1.0}) {
    headless::BeginCapture();
    pts = Sample({line}, s, &ok);
    std::string shown = headless::EndCapture();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(pts.empty());
    EXPECT_NE(std::string::npos, shown.find(u8"采样点间距必须大于0")) << shown;
  }
}

// Lines whose points at the typed spacing would be more than a run holds (the
// count was cast to int unchecked: a 1e15 m line gave its ends only) are
// refused whole, with the message, before a point is laid.
TEST(SampleBoundaryPoints, RefusesMoreThanAMillionPoints) {
  kdhost::HostFixture host;
  const struct {
    double length, spacing;
    // One case is too long for its spacing, one has a spacing too fine for its length, and the
    // last is ordinary: 40 regular points from 0 to 39 plus the end make 41.
    bool refused;
  } cases[] = {{1e15, 1, true}, {40, 1e-9, true}, {40, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.spacing));
    AcDbObjectId line = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(c.length, 0, 0), 0, kLayer);
    headless::BeginCapture();
    bool ok = true;
    const std::vector<CSamplePoint> pts = Sample({line}, c.spacing, &ok);
    const std::string shown = headless::EndCapture();
    EXPECT_EQ(c.refused, !ok) << shown;
    // The message must appear exactly when the call is refused, so an accepted run must also stay
    // silent.
    EXPECT_EQ(c.refused, shown.find(u8"采样点间距过小或分析范围过大，采样点多于100万个，程序退出!") != std::string::npos) << shown;
    if (c.refused) EXPECT_TRUE(pts.empty());
    else EXPECT_EQ(41u, pts.size());
  }
}

namespace {
CBuildingRecord Box(double x0, double y0, double x1, double y1, double base, double height) {
  CBuildingRecord r;
  // The fifth corner repeats the first to close the ring.
  AcGePoint3d c[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
  for (const AcGePoint3d& p : c) r.m_outline.append(p);
  r.m_dBase = base, r.m_dHeight = height;
  return r;
}

std::vector<AcGePoint3d> Grid(int kind, double s, std::vector<AcGePoint3d> region,
                              const CBuildingRecordArray& buildings, double plane, bool* ok = nullptr) {
  AcGePoint3dArray r;
  for (const AcGePoint3d& p : region) r.append(p);
  CArray<CSamplePoint> pts;
  bool res = BuildAreaGridPoints(kind, s, r, buildings, pts, plane);
  if (ok) *ok = res;
  std::vector<AcGePoint3d> out;
  for (int i = 0; i < pts.GetSize(); ++i) {
    // Checked for every grid point in every test that uses this helper: no direction and no source
    // curve.
    EXPECT_EQ(0.0, pts[i].m_dDirection);
    EXPECT_TRUE(pts[i].m_idSource.isNull());
    out.push_back(pts[i].m_pt);
  }
  return out;
}
}  // namespace

TEST(BuildAreaGridPoints, GridStart) {
  struct Case {
    double minX, x0;
  } cases[] = {{12.3, 15}, {10, 15}, {-12.3, -10}, {-10, -5}, {-2.5, 0}, {0, 5}};
  // Covers both signs and minimums on and off a multiple of 5. A minimum on a multiple starts one
  // spacing further in, so 10 gives 15 and -10 gives -5.
  CBuildingRecordArray none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minX);
    // The box is 12 wide and 7 high, enough for at least one column and exactly one row, at y = 5.
    std::vector<AcGePoint3d> pts = Grid(4, 5, {{c.minX, 0, 0}, {c.minX + 12, 7, 0}}, none, 0);
    ASSERT_FALSE(pts.empty());
    EXPECT_DOUBLE_EQ(c.x0, pts[0].x);
    EXPECT_DOUBLE_EQ(5, pts[0].y);
  }
}

TEST(BuildAreaGridPoints, RegionsAndBuildings) {
  CBuildingRecordArray none;
  // Rectangle (corners in any order): strictly inside at the maximum sides,
  // never on the minimum sides.
  std::vector<AcGePoint3d> pts = Grid(4, 5, {{10.5, 10.5, 0}, {0, 0, 0}}, none, 0);
  // Nodes come column by column: x is the outer loop and y runs upwards within it.
  std::vector<AcGePoint3d> want = {{5, 5, 0}, {5, 10, 0}, {10, 5, 0}, {10, 10, 0}};
  ASSERT_EQ(want.size(), pts.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(want[i].isEqualTo(pts[i])) << i;
  // Both sides lie on multiples of 5, so 0 and 10 are left out on each axis and only (5, 5)
  // remains.
  EXPECT_TRUE(Grid(4, 5, {{0, 0, 0}, {10, 10, 0}}, none, 0).size() == 1);

  // A triangular ring keeps the points inside it.
  bool ok = false;
  // The six nodes are those with x and y multiples of 5 and a sum below 21: three in the first
  // column, two in the second and one in the third.
  pts = Grid(1, 5, {{0, 0, 0}, {21, 0, 0}, {0, 21, 0}, {0, 0, 0}}, none, 0, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(6u, pts.size());
  for (const AcGePoint3d& p : pts) EXPECT_LT(p.x + p.y, 21);
  // The same triangle without its closing point has only three points and is refused.
  Grid(2, 5, {{0, 0, 0}, {21, 0, 0}, {0, 21, 0}}, none, 0, &ok);
  EXPECT_FALSE(ok);
  // The first node would be at 50, beyond the box. An empty grid still counts as success, unlike a
  // refusal.
  pts = Grid(4, 50, {{0, 0, 0}, {10, 10, 0}}, none, 0, &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(pts.empty());

  // A building spanning the plane (ends included) removes the point (15, 5).
  struct Case {
    double base, height, plane;
    size_t count;
  } cases[] = {{0, 3, 0, 2}, {0, 3, 3, 2}, {0, 3, 1.5, 2}, {0, 3, 3.1, 3}, {1, 3, 0.5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plane);
    CBuildingRecordArray one;
    // The region holds three nodes, at x = 5, 10 and 15 with y = 5. The box surrounds only the
    // last, so the count falls to 2 when the plane lies within its height.
    one.Add(Box(14, 4, 16, 6, c.base, c.height));
    pts = Grid(4, 5, {{0, 0, 0}, {20, 10, 0}}, one, c.plane);
    EXPECT_EQ(c.count, pts.size());
  }
}

TEST(BuildAreaGridPoints, RefusesSpacingOfZeroOrLess) {
  CBuildingRecordArray none;
  for (double s : {0.0, -5.0}) {
    headless::BeginCapture();
    bool ok = true;
    // The region is valid, so the spacing alone causes the refusal.
    EXPECT_TRUE(Grid(4, s, {{0, 0, 0}, {10, 10, 0}}, none, 0, &ok).empty());
    std::string shown = headless::EndCapture();
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string::npos, shown.find(u8"采样点间距必须大于0")) << shown;
  }
}
