/*
 * Checks a point record and its stack of storeys: what the constructor and Init build, how the
 * storey setters move elevations, whether copies are independent, how an array is sorted by key,
 * and how storey numbers are checked when results are stored. Two helpers collect the elevations
 * and compare them with expected values. Storey numbers passed to the setters start at 1, while
 * the storeys array is indexed from 0.
 */
#include "MlPt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> Elevations(const CMlPt& p) {
  std::vector<double> e;
  for (INT_PTR i = 0; i < p.storeys.GetSize(); ++i) e.push_back(p.storeys[i].elevation);
  return e;
}

void ExpectElevations(const std::vector<double>& want, const CMlPt& p, const char* what) {
  std::vector<double> got = Elevations(p);
  // A size mismatch leaves this helper at once, so the loop cannot index past the end of got; the
  // calling test itself carries on.
  ASSERT_EQ(want.size(), got.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(want[i], got[i], 1e-12) << what << " #" << i;
}

}  // namespace

TEST(MlPt, Construction) {
  CMlPt empty;
  EXPECT_EQ(1, empty.key);
  EXPECT_EQ(0, empty.storeyCount);
  EXPECT_EQ(0, empty.storeys.GetSize());
  EXPECT_EQ(0, empty.facingAngle);
  EXPECT_EQ(0, empty.flag);

  CMlPt p(8, AcGePoint3d(1, 2, 0), 3, 3.0, 0.9, 0.45);
  EXPECT_EQ(8, p.key);
  EXPECT_EQ(3, p.storeyCount);
  EXPECT_TRUE(p.basePoint.isEqualTo(AcGePoint3d(1, 2, 0)));
  EXPECT_EQ(0, p.facingAngle);
  // The first elevation is the sill plus the last argument, 0.9 + 0.45 = 1.35; every further
  // storey adds the storey height of 3.0.
  ExpectElevations({1.35, 4.35, 7.35}, p, "three storeys");
  for (int i = 0; i < 3; ++i) {
    const CMlPtFloor& s = p.storeys[i];
    EXPECT_EQ(i + 1, s.storeyNumber);
    EXPECT_EQ(3.0, s.storeyHeight);
    EXPECT_EQ(0.9, s.sillHeight);
    EXPECT_EQ(0, s.longestMinutes);
    EXPECT_EQ(0, s.totalMinutes);
    EXPECT_EQ(-1, s.reserved1);
    EXPECT_EQ(-1, s.reserved2);
  }
  for (int count : {0, -2}) {
    CMlPt none(3, AcGePoint3d(0, 0, 0), count, 3.0, 0.9, 0.45);
    EXPECT_EQ(0, none.storeys.GetSize()) << count;
  }

  // Init replaces the storeys and keeps the caller's angle and flag.
  p.facingAngle = 2.5;
  p.flag = 1;
  p.Init(4, AcGePoint3d(5, 5, 1), 2, 2.8, 1.0, 0);
  EXPECT_EQ(4, p.key);
  EXPECT_EQ(2.5, p.facingAngle);
  EXPECT_EQ(1, p.flag);
  // The base point has z = 1, yet the first elevation is 1.0 + 0 = 1.0, so the base height is not
  // part of it. The second is 1.0 + 2.8 = 3.8.
  ExpectElevations({1.0, 3.8}, p, "after Init");
  p.Init(4, AcGePoint3d(5, 5, 1), 0, 2.8, 1.0, 0);
  EXPECT_EQ(0, p.storeys.GetSize());
}

TEST(MlPt, StoreySetters) {
  CMlPt p(1, AcGePoint3d(0, 0, 0), 3, 3.0, 0.9, 0.45);
  EXPECT_TRUE(p.SetStoreyHeight(1, 3.3));
  // A storey's height moves only the storeys above it: storey 1 stays at 1.35 and the other two
  // rise by 0.3.
  ExpectElevations({1.35, 4.65, 7.65}, p, "storey 1 at 3.3");
  for (int bad : {0, 4, -1}) {
    EXPECT_FALSE(p.SetStoreyHeight(bad, 5.0)) << bad;
    EXPECT_FALSE(p.SetSillHeight(bad, 0.5)) << bad;
  }
  ExpectElevations({1.35, 4.65, 7.65}, p, "after refused storeys");

  EXPECT_TRUE(p.SetSillHeight(2, 3.0));  // equal to the storey height
  // Storey 2 starts at 3.3, so its elevation is 3.3 + 3.0 + 0.45 = 6.75. A sill moves no other
  // storey.
  ExpectElevations({1.35, 6.75, 7.65}, p, "sill 3.0");
  EXPECT_FALSE(p.SetSillHeight(2, 3.01));
  EXPECT_EQ(3.0, p.storeys[1].sillHeight);
  // The sill check follows a changed storey height.
  EXPECT_TRUE(p.SetStoreyHeight(3, 4.0));
  EXPECT_TRUE(p.SetSillHeight(3, 3.5));
  EXPECT_EQ(3, p.UpdateElevations());
}

TEST(MlPt, CopiesAreDeep) {
  CMlPt a(6, AcGePoint3d(1, 1, 0), 2, 3.0, 0.9, 0);
  a.facingAngle = 1.25;
  a.flag = 1;
  CMinutePair lit(480, 600);
  a.storeys[0].litIntervals.Add(lit);
  a.storeys[0].shadedMinutes.Add(610);
  a.storeys[0].longestText = "(08:00 - 10:00)";
  a.storeys[1].reserved1 = 7;

  CMlPt copy(a);
  CMlPt assigned(1, AcGePoint3d(0, 0, 0), 5, 3, 1, 0);
  // The target starts with five storeys, so the count of two below shows that assignment replaces
  // them.
  assigned = a;
  for (CMlPt* c : {&copy, &assigned}) {
    EXPECT_EQ(6, c->key);
    EXPECT_EQ(1.25, c->facingAngle);
    EXPECT_EQ(1, c->flag);
    ASSERT_EQ(2, c->storeys.GetSize());
    EXPECT_EQ(600, c->storeys[0].litIntervals[0].m_nEnd);
    EXPECT_EQ(610, c->storeys[0].shadedMinutes[0]);
    EXPECT_STREQ("(08:00 - 10:00)", c->storeys[0].longestText);
    EXPECT_EQ(7, c->storeys[1].reserved1);
    // Changed through the copies and compared with a after the loop, where shared storage would
    // show up.
    c->storeys[0].litIntervals[0].m_nEnd = 1;
    c->SetStoreyHeight(1, 9);
  }
  EXPECT_EQ(600, a.storeys[0].litIntervals[0].m_nEnd);
  EXPECT_EQ(3.0, a.storeys[0].storeyHeight);
  assigned = assigned;
  EXPECT_EQ(2, assigned.storeys.GetSize());
}

TEST(MlPt, SortMlPtsByKey) {
  CMlPtArray pts;
  for (int key : {5, 2, 9, 2}) {
    CMlPt p;
    p.key = key;
    pts.Add(p);
  }
  // Both bounds are inclusive indexes, and the duplicate key 2 is kept.
  SortMlPts(pts, 0, 3);
  std::vector<int> keys;
  for (INT_PTR i = 0; i < pts.GetSize(); ++i) keys.push_back(pts[i].key);
  EXPECT_EQ((std::vector<int>{2, 2, 5, 9}), keys);
  SortMlPts(pts, 2, 2);  // a range of one is left alone
  EXPECT_EQ(5, pts[2].key);
}

TEST(MlPt, StoreyResultsCheckTheStoreyNumber) {
  CMlPt p(1, AcGePoint3d(), 2, 3.0, 0.9, 0.3);
  EXPECT_TRUE(p.SetTotalLit(2, 90, "(08:00 - 09:30)"));
  EXPECT_EQ(90, p.storeys[1].totalMinutes);
  EXPECT_FALSE(p.SetLongestRun(0, 1, ""));
  EXPECT_FALSE(p.SetLongestRun(3, 1, ""));
  EXPECT_TRUE(p.SetLongestRun(1, 45, "(09:00 - 09:45)"));
  EXPECT_EQ(45, p.storeys[0].longestMinutes);
}
