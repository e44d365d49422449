// Shift points from sample lines and window groups, moving points and
// records, and the crossing test of moved proposed outlines.
#include "ShiftPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShiftSiteSupport.h"
#include "TestDrawing.h"
#include "acedhost.h"
#include "headless.h"

using namespace engine_test;

namespace {
const double kHalfPi = 1.5707963267948966;

CWindowGroup Group(int floors, double x = 10, double y = 20) {
  CWindowGroup g;
  g.m_nFloorCount = floors;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dHeightDiff = 0.45;
  g.m_dWindowWidth = 1.5;
  g.m_dAngle = 0.0;
  g.m_ptInsert = AcGePoint3d(x, y, 5);
  return g;
}

CWindowGroupFloor Override(int floor, double height, double sill) {
  CWindowGroupFloor f;
  f.m_nFloor = floor;
  f.m_dFloorHeight = height;
  f.m_dSillHeight = sill;
  return f;
}

std::vector<double> Heights(const CShiftPointArray& pts) {
  std::vector<double> out;
  for (INT_PTR i = 0; i < pts.GetSize(); ++i) out.push_back(std::round(pts[i].m_dHeight * 100) / 100);
  return out;
}
}  // namespace

TEST(ShiftPoints, SampleLinesGiveTheirPointsOnceWithTheirHeights) {
  kdhost::HostFixture host;
  AcDbObjectIdArray curves;
  curves.append(AddBox(0, 0, 4, 2, 0, 0, "0"));  // closed, 12 m round
  curves.append(AddLine(AcGePoint3d(0, 10, 3), AcGePoint3d(2.5, 10, 3), 0, "0"));
  CArray<double, double> heights;
  heights.Add(1.35);
  heights.Add(4.5);
  CShiftPointArray pts;
  ASSERT_TRUE(MeasureCurvesToShiftPoints(curves, heights, 1.0, pts));
  // 12 points round the box (the closing point dropped), then 0, 1, 2, 2.5.
  ASSERT_EQ(16, pts.GetSize());
  EXPECT_EQ(AcGePoint3d(0, 0, 0), pts[0].m_pt);
  EXPECT_NE(pts[0].m_pt, pts[11].m_pt);
  EXPECT_EQ(AcGePoint3d(2.5, 10, 0), pts[15].m_pt);  // z made 0
  EXPECT_EQ(1.35, pts[11].m_dHeight);
  EXPECT_EQ(4.5, pts[12].m_dHeight);
  for (INT_PTR i = 0; i < pts.GetSize(); ++i) {
    EXPECT_EQ(0, pts[i].m_nBefore);
    EXPECT_EQ(-1, pts[i].m_nLastBuilding);
    EXPECT_EQ(-1, pts[i].m_nLastRoof);
  }
  // Three curves with two heights, or none: no point.
  curves.append(AddLine(AcGePoint3d(0, 20, 0), AcGePoint3d(5, 20, 0), 0, "0"));
  EXPECT_FALSE(MeasureCurvesToShiftPoints(curves, heights, 1.0, pts));
  EXPECT_EQ(0, pts.GetSize());
  EXPECT_FALSE(MeasureCurvesToShiftPoints(AcDbObjectIdArray(), CArray<double, double>(), 1.0, pts));
}

TEST(ShiftPoints, WindowFloorsTakeTheirOwnFloorHeightAndValidOverrides) {
  kdhost::HostFixture host;
  CWindowGroupArray groups;
  groups.Add(Group(5));
  CShiftPointArray pts;
  WindowGroupsToShiftPoints(groups, true, pts);
  EXPECT_EQ((std::vector<double>{1.35, 4.35, 7.35, 10.35, 13.35}), Heights(pts));
  EXPECT_EQ(AcGePoint3d(10, 20, 0), pts[0].m_pt);
  // Floor 3 at 4 m: 2 x 4 + 0.9 + 0.45; overrides outside 1..5 change nothing
  // (floor 0 and below would land before the first floor).
  for (CWindowGroupFloor f : {Override(3, 4.0, 0.9), Override(6, 9.0, 2.0), Override(0, 9.0, 2.0),
                              Override(-1, 9.0, 2.0)})
    groups[0].m_floors.Add(f);
  WindowGroupsToShiftPoints(groups, true, pts);
  EXPECT_EQ((std::vector<double>{1.35, 4.35, 9.35, 10.35, 13.35}), Heights(pts));
}

TEST(ShiftPoints, BothEndsRuleGivesPairsFloorByFloor) {
  kdhost::HostFixture host;
  CWindowGroupArray groups;
  groups.Add(Group(4));
  groups.Add(Group(1, 50, 50));
  CShiftPointArray pts;
  WindowGroupsToShiftPoints(groups, false, pts);
  ASSERT_EQ(10, pts.GetSize());
  for (int k = 0; k < 4; ++k) {
    // angle 0: the -pi/2 end lies south of the insertion point, by half the width.
    EXPECT_NEAR(10, pts[2 * k].m_pt.x, 1e-9);
    EXPECT_NEAR(19.25, pts[2 * k].m_pt.y, 1e-9);
    EXPECT_NEAR(20.75, pts[2 * k + 1].m_pt.y, 1e-9);
    EXPECT_EQ(pts[2 * k].m_dHeight, pts[2 * k + 1].m_dHeight);
  }
  EXPECT_NEAR(1.35 + 9, pts[7].m_dHeight, 1e-9);
  EXPECT_NEAR(49.25, pts[8].m_pt.y, 1e-9);
}

TEST(ShiftPoints, MovingPointsAndRecords) {
  CShiftPointArray pts;
  EXPECT_FALSE(OffsetShiftPoints(pts, 0, 5));
  CShiftPoint p;
  p.m_pt = AcGePoint3d(1, 2, 0);
  p.m_dHeight = 3;
  pts.Add(p);
  ASSERT_TRUE(OffsetShiftPoints(pts, kHalfPi, 5));
  EXPECT_NEAR(1, pts[0].m_pt.x, 1e-9);
  EXPECT_NEAR(7, pts[0].m_pt.y, 1e-9);
  EXPECT_EQ(3, pts[0].m_dHeight);
  EXPECT_EQ(3000, pts[0].TestPoint(1000).z);  // receiving height in drawing units

  CBuildingRecordArray records;
  records.Add(shift_test::Block(0, 0, 10, 4, 20));
  OffsetBuildingRecords(records, 0, 3);
  EXPECT_NEAR(3, records[0].m_outline[0].x, 1e-9);
  EXPECT_NEAR(13, records[0].m_outline[2].x, 1e-9);
  EXPECT_NEAR(8, records[0].m_circle.center().x, 1e-9);
  EXPECT_NEAR(2, records[0].m_circle.center().y, 1e-9);
  EXPECT_EQ(20, records[0].m_dHeight);
}

TEST(ShiftPoints, OnlyCrossingEdgesCountAsOverlap) {
  CBuildingRecordArray existing, proposed, inside, none;
  existing.Add(shift_test::Block(0, 0, 20, 10, 20));
  proposed.Add(shift_test::Block(30, 2, 5, 5, 20));
  inside.Add(shift_test::Block(5, 2, 5, 5, 20));
  struct Case {
    double angle, distance;
    bool crosses;
  } cases[] = {
      {M_PI, 0, false}, {M_PI, 9, false},  // still 1 m apart
      {M_PI, 12, true},                    // the west edge crosses
      {M_PI, 25, false},                   // moved wholly inside: not found
      {M_PI, 36, false},                   // wholly past
      {0, 20, false},                      // moving away
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.crosses, OutlinesIntersect(existing, proposed, c.angle, c.distance)) << c.angle << " " << c.distance;
  // Wholly inside: no edge crosses, not found.
  EXPECT_FALSE(OutlinesIntersect(existing, inside, 0, 0));
  EXPECT_FALSE(OutlinesIntersect(none, proposed, 0, 0));
  EXPECT_FALSE(OutlinesIntersect(existing, none, 0, 0));
}

// Points past the plan limit are named by their number from the first given
// and taken out; a both-ends pair goes whole with either of its points.
TEST(ShiftPoints, PointsPastThePlanLimitAreNamedAndDropped) {
  kdhost::HostFixture host;
  const double far = kMaxPlanCoordinate * 1.0000001;
  const double xs[] = {0, 1, far, 3, 4, 5};
  struct Case {
    bool pairs;
    int first;
    std::vector<double> kept;
    std::vector<int> named;
  };
  const Case cases[] = {{false, 1, {0, 1, 3, 4, 5}, {3}}, {true, 1, {0, 1, 4, 5}, {3}}, {false, 7, {0, 1, 3, 4, 5}, {9}}};
  for (const Case& c : cases) {
    CShiftPointArray pts;
    for (double x : xs) {
      CShiftPoint p;
      p.m_pt = AcGePoint3d(x, 0, 0);
      pts.Add(p);
    }
    headless::BeginCapture();
    EXPECT_EQ((int)c.named.size(), DropShiftPointsBeyondRange(pts, c.pairs, c.first));
    const std::string out = headless::EndCapture();
    ASSERT_EQ((INT_PTR)c.kept.size(), pts.GetSize()) << c.pairs;
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(c.kept[i], pts[(INT_PTR)i].m_pt.x) << i;
    for (int n : c.named)
      EXPECT_NE(std::string::npos, out.find(u8"计算点<" + std::to_string(n) + u8">超出可计算的范围，已跳过！")) << out;
  }
}
