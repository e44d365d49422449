// The protected places: window points per floor, the two-ends windows, the
// baseline that drops dark places, and the fast test against the plain
// reference (the whole search, and one building against a scan upwards).
#include "HeightPlaces.h"

#include <gtest/gtest.h>

#include <vector>

#include "HeightTestSite.h"

using namespace height_test;

namespace {

CWindowGroup Group(double x, double y, int floors) {
  CWindowGroup g;
  g.m_nFloorCount = floors;
  g.m_dHeightDiff = 0.3;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 2.0;
  g.m_dAngle = 0;
  g.m_ptInsert.set(x, y, 0);
  return g;
}

void AddInterval(CSamplePoint& p, int start, int end) {
  CMinutePair pair(start, end);
  p.m_litIntervals.Add(pair);
}

std::vector<double> Zs(const CSamplePointArray& points) {
  std::vector<double> out;
  for (INT_PTR i = 0; i < points.GetSize(); ++i) out.push_back(points[i].m_pt.z);
  return out;
}

struct Result {
  std::vector<int> order;
  std::vector<double> heights;
};

Result Search(CHeightPlaces& site) {
  CHeightSearch search(site, (int)site.m_proposedBuildings.size(), {}, site.m_dMaxHeight, 0.1, 33);
  EXPECT_EQ(CHeightSearch::kDone, search.Run());
  return {search.m_decided, search.m_heights};
}

}  // namespace

TEST(HeightPlaces, WindowPointsPerFloor) {
  CArray<CWindowGroup, const CWindowGroup&> groups;
  CWindowGroup g = Group(10, 20, 3);
  CWindowGroupFloor second;
  second.m_nFloor = 2;
  second.m_dFloorHeight = 4.0;
  second.m_dSillHeight = 1.2;
  g.m_floors.Add(second);
  CWindowGroupFloor stray;  // beyond the floor count: ignored
  stray.m_nFloor = 5;
  stray.m_dFloorHeight = 9;
  g.m_floors.Add(stray);
  groups.Add(g);
  CSamplePointArray centre;
  ASSERT_TRUE(CHeightPlaces::BuildWindowPoints(groups, centre, true));
  // The floor index times that floor's own height, plus sill and difference.
  const std::vector<double> want = {0.9 + 0.3, 1 * 4.0 + 1.2 + 0.3, 2 * 3.0 + 0.9 + 0.3};
  std::vector<double> got = Zs(centre);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(want[i], got[i], 1e-12);
  EXPECT_EQ(AcGePoint3d(10, 20, 0), AcGePoint3d(centre[0].m_pt.x, centre[0].m_pt.y, 0));

  // Both ends: half the width to either side of the facing direction.
  CSamplePointArray ends;
  ASSERT_TRUE(CHeightPlaces::BuildWindowPoints(groups, ends, false));
  ASSERT_EQ(6, ends.GetSize());
  EXPECT_NEAR(10, ends[0].m_pt.x, 1e-12);
  EXPECT_NEAR(19, ends[0].m_pt.y, 1e-12);
  EXPECT_NEAR(21, ends[1].m_pt.y, 1e-12);
  EXPECT_NEAR(ends[0].m_pt.z, ends[1].m_pt.z, 1e-12);

  CArray<CWindowGroup, const CWindowGroup&> none;
  CSamplePointArray empty;
  EXPECT_FALSE(CHeightPlaces::BuildWindowPoints(none, empty, true));
}

TEST(HeightPlaces, TwoEndsWindowIsLitOnlyWhileBothEndsAre) {
  CHeightPlaces site;
  site.m_bCumulative = true;
  CSamplePointArray points;
  points.SetSize(2);
  AddInterval(points[0], 480, 720);
  AddInterval(points[1], 600, 900);
  CSamplePointArray windows;
  ASSERT_TRUE(site.PairWindowPoints(points, windows));
  ASSERT_EQ(1, windows.GetSize());
  EXPECT_EQ(120, site.PointMinutes(windows[0]));
  ASSERT_TRUE(site.MergeWindowPairs(points));
  ASSERT_EQ(1, points.GetSize());
  EXPECT_EQ(120, site.PointMinutes(points[0]));
  points.SetSize(3);
  EXPECT_FALSE(site.MergeWindowPairs(points));
  EXPECT_FALSE(site.PairWindowPoints(points, windows));

  // Cumulative sums the intervals, continuous takes the longest.
  CSamplePoint split;
  AddInterval(split, 480, 540);
  AddInterval(split, 600, 690);
  EXPECT_EQ(150, site.PointMinutes(split));
  site.m_bCumulative = false;
  EXPECT_EQ(90, site.PointMinutes(split));
  EXPECT_EQ(0, site.PointMinutes(CSamplePoint()));
  // An index without reference minutes never meets the standard.
  EXPECT_FALSE(site.MeetsStandard(split, 0));
}

TEST(HeightPlaces, BaselineDropsPlacesDarkAllDay) {
  CHeightPlaces site;
  MakeSite(site, 1, 1, 10, "5");
  // Behind the protected block: no sun all day.
  CSamplePoint dark;
  dark.m_pt.set(40, 12.5, 0);
  site.m_existingLinePoints.InsertAt(3, dark);
  site.m_existingLinePointHeights.InsertAt(3, 1.35);
  const INT_PTR places = site.m_existingLinePoints.GetSize();
  ASSERT_TRUE(site.TakeBaseline());
  EXPECT_EQ(places - 1, site.m_existingLinePoints.GetSize());
  EXPECT_EQ(places - 1, site.m_refMinutes.GetSize());
  EXPECT_EQ(places - 1, site.m_testPoints.GetSize());
  for (INT_PTR i = 0; i < site.m_refMinutes.GetSize(); ++i) EXPECT_GT(site.m_refMinutes[i], 0);
  // Nothing built: every place keeps what it had.
  EXPECT_TRUE(site.TestHeights({-1}));

  // Only dark places: nothing left to protect, every building at the maximum.
  CHeightPlaces shaded;
  MakeSite(shaded, 1, 3, 10, "5");
  shaded.m_existingLinePoints.RemoveAll();
  shaded.m_existingLinePointHeights.RemoveAll();
  shaded.m_existingLinePoints.Add(dark);
  shaded.m_existingLinePoints[0].m_pt.set(40, 12.5, 0);
  shaded.m_existingLinePointHeights.Add(1.35);
  const Result all = Search(shaded);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), all.order);
  EXPECT_EQ((std::vector<double>{100, 100, 100}), all.heights);
  EXPECT_EQ(0, shaded.m_refMinutes.GetSize());
}

TEST(HeightPlaces, FastSearchEqualsThePlainReference) {
  CHeightPlaces fast, plain;
  MakeSite(fast, 2, 3, 12, "5");
  MakeSite(plain, 2, 3, 12, "5");
  plain.m_bPlain = true;
  const Result a = Search(fast), b = Search(plain);
  EXPECT_EQ(b.order, a.order);
  ASSERT_EQ(3u, a.heights.size());
  EXPECT_EQ(b.heights, a.heights);
  for (double h : a.heights) {
    EXPECT_GT(h, 0);
    EXPECT_LT(h, 100);
  }
}

TEST(HeightPlaces, OneBuildingEqualsTheScanUpwards) {
  CHeightPlaces fast, plain;
  MakeSite(fast, 1, 1, 10, "5");
  MakeSite(plain, 1, 1, 10, "5");
  plain.m_bPlain = true;
  const Result a = Search(fast);
  ASSERT_EQ(1u, a.heights.size());
  plain.TakeBaseline();
  EXPECT_NEAR(ScanUpwards(plain), a.heights[0], 1e-9);
}
