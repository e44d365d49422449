/*
 * Checks the drawing routines on real entities in a fresh host, and the two that need no drawing
 * on plain values. Output variables often start from recognisable values such as -1 or (7, 8), so
 * a test can tell whether a routine wrote to them. The interval test builds its list of points up
 * step by step, so each expectation depends on the markers added before it.
 */
#include "DrawingRoutines.h"

#include <gtest/gtest.h>

#include "TestDrawing.h"
#include "acedhost.h"
#include "dbapserv.h"
#include "dbdict.h"
#include "dbents.h"
#include "dbgroup.h"
#include "razod60.h"

using namespace engine_test;

namespace {

// Gives -1 when the dictionary cannot be opened, so a failure is not mistaken for an empty
// dictionary.
int GroupCount() {
  AcDbDictionary* dict = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(dict, AcDb::kForRead) !=
      Acad::eOk)
    return -1;
  int n = (int)dict->numEntries();
  dict->close();
  return n;
}

// Stores the lit intervals under key 10001 and the longest run under 10002, both as strings
// (extended data code 1000). A null argument leaves that entry out, so AddPoint(nullptr) is a
// point without interval data.
AcDbObjectId AddPoint(const char* intervals, const char* longest = nullptr) {
  AcDbObjectId id = AddEntity(new AcDbPoint(AcGePoint3d(1, 2, 0)), "0");
  if (intervals) SetXdata(id, "ztamberlux", 10001, 1000, intervals);
  if (longest) SetXdata(id, "ztamberlux", 10002, 1000, longest);
  return id;
}

}  // namespace

TEST(DrawingRoutines, GroupEntities) {
  kdhost::HostFixture host;
  AcDbObjectIdArray ids;
  AcDbObjectId group;
  // An empty list must fail before anything is created: the dictionary stays empty and the id
  // null.
  EXPECT_FALSE(GroupEntities(ids, group));
  EXPECT_EQ(0, GroupCount());
  EXPECT_TRUE(group.isNull());

  AcDbObjectId b = AddLine({0, 0, 0}, {1, 0, 0}, 0, "0");
  AcDbObjectId a = AddLine({0, 1, 0}, {1, 1, 0}, 0, "0");
  ids.append(b);
  ids.append(a);
  ASSERT_TRUE(GroupEntities(ids, group));
  EXPECT_EQ(1, GroupCount());
  AcDbGroup* grp = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(grp, group, AcDb::kForRead));
  AcDbObjectIdArray members;
  grp->allEntityIds(members);
  EXPECT_TRUE(grp->isAnonymous());
  EXPECT_TRUE(grp->isSelectable());
  grp->close();
  ASSERT_EQ(2, members.length());
  EXPECT_EQ(b, members[0]);
  EXPECT_EQ(a, members[1]);
}

TEST(DrawingRoutines, SetEntityPointsZStandsALineUp) {
  kdhost::HostFixture host;
  AcDbObjectIdArray ids;
  // All six coordinates differ, so a swapped or kept one would show: z 3 and 6 vanish, and y 2 and
  // 5 become the new heights.
  ids.append(AddLine({1, 2, 3}, {4, 5, 6}, 0, "0"));
  SetEntityPointsZ(ids, 7);
  AcDbLine* line = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(line, ids[0], AcDb::kForRead));
  EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(1, 7, 2)));
  EXPECT_TRUE(line->endPoint().isEqualTo(AcGePoint3d(4, 7, 5)));
  line->close();
}

TEST(DrawingRoutines, IsNumberChars) {
  // The refusals come from two checks. "1e5", " 1" and the Chinese character hold a character that
  // is not allowed, while "1.2.3", "1-", "+-1", "-" and "." pass that check but do not parse as a
  // whole.
  const struct {
    const char* text;
    bool number;
  } cases[] = {{"", false}, {"12", true}, {"1.2.3", false}, {"-", false}, {"+3", true},
               {"-.5", true}, {"1-", false}, {"+-1", false}, {".", false}, {"1e5", false}, {" 1", false}, {"一", false}};
  for (const auto& c : cases) EXPECT_EQ(c.number, IsNumberChars(c.text)) << c.text;
}

TEST(DrawingRoutines, PointLineDistance) {
  // In the slanted case the wall is the hypotenuse of a 3-4-5 triangle and p its right angle, so
  // the distance is 3 * 4 / 5 = 2.4.
  const struct {
    AcGePoint3d p, a, b;
    bool within;
    double distance;
  } cases[] = {
      {{5, 3, 0}, {0, 0, 0}, {10, 0, 0}, true, 3},     // foot inside
      {{15, -4, 0}, {0, 0, 0}, {10, 0, 0}, false, 4},  // beyond b: distance still given
      {{0, 2, 0}, {0, 0, 0}, {10, 0, 0}, true, 2},     // foot on a
      {{10, 2, 0}, {0, 0, 0}, {10, 0, 0}, true, 2},    // foot on b
      {{1, 1, 0}, {0, 0, 0}, {4, 4, 0}, true, 0},      // p on the line
      {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, true, 2.4},    // slanted
  };
  for (const auto& c : cases) {
    double d = -1;
    EXPECT_EQ(c.within, PointLineDistance(c.p, c.a, c.b, d)) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(c.distance, d, 1e-9) << c.p.x << "," << c.p.y;
  }
  // No line to meet: a equal to b, or a wall at another height.
  double d = -1;
  EXPECT_FALSE(PointLineDistance({1, 1, 0}, {2, 2, 0}, {2, 2, 0}, d));
  EXPECT_FALSE(PointLineDistance({5, 3, 0}, {0, 0, 5}, {10, 0, 5}, d));
  // Neither failing call may touch the distance, so it still has its start value.
  EXPECT_EQ(-1, d);
}

TEST(DrawingRoutines, WindowOnWall) {
  kdhost::HostFixture host;
  // Clockwise rectangle: the wall comes back counter-clockwise.
  AcDbObjectId cw = AddPline({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, true, 0, 0, "0");
  AcGePoint3d s, e;
  // The window is on the closing edge, drawn from (20, 0) to (0, 0), so this covers the edge back
  // to the first vertex as well as the turned direction. The window's height of 3 must not matter.
  ASSERT_TRUE(WindowOnWall(cw, {5, 0, 3}, s, e));
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(e.isEqualTo(AcGePoint3d(20, 0, 0)));
  // A point inside the outline but on no edge has no wall.
  EXPECT_FALSE(WindowOnWall(cw, {5, 5, 0}, s, e));

  // The south wall drawn as two collinear edges is one wall.
  AcDbObjectId split = AddPline({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}, true, 0, 0, "0");
  // The window is on the first half only, yet the wall must run on to (20, 0).
  ASSERT_TRUE(WindowOnWall(split, {4, 0, 0}, s, e));
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(e.isEqualTo(AcGePoint3d(20, 0, 0)));
  // The east wall meets the south wall at a corner but has another direction, so it is not
  // extended.
  ASSERT_TRUE(WindowOnWall(split, {20, 5, 0}, s, e));
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(20, 0, 0)));
  EXPECT_TRUE(e.isEqualTo(AcGePoint3d(20, 10, 0)));

  EXPECT_FALSE(WindowOnWall(AcDbObjectId(), {0, 0, 0}, s, e));
}

TEST(DrawingRoutines, ReadPointIntervals) {
  kdhost::HostFixture host;
  AcDbObjectIdArray points;
  int from = -1, to = -1;
  EXPECT_EQ(0, ReadPointIntervals(points, from, to));
  EXPECT_EQ(0, from);
  EXPECT_EQ(0, to);

  points.append(AddPoint(nullptr));
  points.append(AddPoint("garbage"));
  // Neither point gives an interval, so the start values remain: 1440 minutes is hour 24, and 0 is
  // hour 0.
  EXPECT_EQ(1, ReadPointIntervals(points, from, to));
  EXPECT_EQ(24, from);
  EXPECT_EQ(0, to);

  points.append(AddPoint("(8:10 - 9:30)"));
  points.append(AddPoint("(10:00 - 15:00)"));
  // The earliest start and the latest end come from different points: 8:10 rounds down to 8, and
  // 15:00 is already a full hour.
  EXPECT_EQ(1, ReadPointIntervals(points, from, to));
  EXPECT_EQ(8, from);
  EXPECT_EQ(15, to);

  points.append(AddPoint("(9:00 - 15:01)"));
  EXPECT_EQ(1, ReadPointIntervals(points, from, to));
  // One minute past 15:00 is enough to move the end to 16.
  EXPECT_EQ(16, to);

  // Times beyond the day (hours that overflowed the minutes, or would
  // stretch the table's hour axis without end) count as no intervals.
  for (const char* damaged : {"(0:00-40000000:00)", "(0:00-35791394:00)", "(7:00 - 24:01)", "(5:75 - 9:00)"}) {
    // Each damaged marker is added to a copy of the sound ones, so it is judged alone and must
    // leave the range at 8 to 16. 35791394 hours make 2147483640 minutes, just below the signed
    // 32-bit limit, and 40000000 hours go beyond it.
    AcDbObjectIdArray one = points;
    one.append(AddPoint(damaged));
    EXPECT_EQ(1, ReadPointIntervals(one, from, to)) << damaged;
    EXPECT_EQ(8, from) << damaged;
    EXPECT_EQ(16, to) << damaged;
  }
  // The marker's record is read whole: sound lit intervals beside a longest
  // run the record cannot hold count as none either.
  for (const char* longest : {"(7:00 - 24:01)", "(5:75 - 9:00)"}) {
    AcDbObjectIdArray one = points;
    // If this marker counted, the range would widen to 6 and 20.
    one.append(AddPoint("(6:00 - 20:00)", longest));
    EXPECT_EQ(1, ReadPointIntervals(one, from, to)) << longest;
    EXPECT_EQ(8, from) << longest;
    EXPECT_EQ(16, to) << longest;
  }
}

TEST(DrawingRoutines, FindLongestInterval) {
  CMinutePairArray runs;
  CMinutePair longest(7, 8);
  EXPECT_EQ(0, FindLongestInterval(runs, longest));
  // An empty list leaves the caller's pair as it was.
  EXPECT_EQ(7, longest.m_nStart);

  CMinutePair a(600, 660), b(700, 760), c(800, 805);
  runs.Add(a);
  runs.Add(b);
  runs.Add(c);
  EXPECT_EQ(60, FindLongestInterval(runs, longest));
  // Both a and b are 60 long, and the earlier one wins.
  EXPECT_EQ(600, longest.m_nStart);
  EXPECT_EQ(660, longest.m_nEnd);

  CMinutePairArray empty;
  // Lengths 0 and -10: no run counts, and the pair left from the call before must be overwritten
  // with (0, 0).
  CMinutePair z1(500, 500), z2(600, 590);
  empty.Add(z1);
  empty.Add(z2);
  EXPECT_EQ(0, FindLongestInterval(empty, longest));
  EXPECT_EQ(0, longest.m_nStart);
  EXPECT_EQ(0, longest.m_nEnd);
}
